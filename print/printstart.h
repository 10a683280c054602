#pragma once
// The printing layer's start-up: registers what the layers below ask of it. The program calls it
// once, before the application starts.

// Registers the print settings with the renderer, the file-send settings with the options pages, and
// the print, print setup, send-to-lab and report commands with the document.
void StartPrint();
