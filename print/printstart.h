#pragma once
// The printing layer's start-up: registers what the layers below ask of it. The program calls it
// once, before the application starts.
void StartPrint();
