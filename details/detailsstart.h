#pragma once
// The start of the details layer: the program calls StartDetails once, before the application
// starts, to register details mode's frame, its toolbar 507, its menu and accelerator table 510,
// the detail fields sheet and the layer's texts with the layers below.
void StartDetails();
