#pragma once
// The groups layer's start: what it registers with the layers below before the application starts.

// The group names export command with the document, and the images, names and form pages modes
// with the main frame.
void StartGroups();
