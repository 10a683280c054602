#pragma once
// The packs layer's start-up: registers what the layers below ask of it. The program calls it once,
// before the application starts.

// Registers the queue statistics command with the document and the packages dialog as the editor of
// offers.
void StartPacks();
