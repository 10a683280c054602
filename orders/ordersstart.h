#pragma once
// The start of the orders layer: the program calls StartOrders once, before the application
// starts, to register the Orders mode's frame, its toolbar 820, its menu and accelerator table 821
// and the layer's texts with the layers below, and the online orders commands (download of orders
// and of poses, the orders export) with the document.
void StartOrders();
