#pragma once
// The orders layer's start-up: registers what the layers below ask of it. The program calls it once,
// before the application starts.

// Registers the online orders commands (download of orders and of poses, the orders export) with the
// document.
void StartOrders();
