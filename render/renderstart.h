#pragma once
// The rendering layer's start-up: registers what the layers below ask of it. The program calls it
// once, before the application starts.

// Registers the info-source factory with the document: subject, family and folder sources for
// object templates (types 2, 4, 1) and the image source for image labels (type 6); and the
// colour-management sheet with the main frame's command 32826.
void StartRender();
