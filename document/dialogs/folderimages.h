#pragma once
// The pictures of folder trees (bitmap 107 of the document's resources): a strip of 16 x 15 images
// whose light green background is transparent.
#include <QIcon>

#include <vector>

// The strip's images in order: 1 the job, 2 a folder, 3 a folder holding a group.
std::vector<QIcon> FolderImageList();
