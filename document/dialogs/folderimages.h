#pragma once
// The pictures of folder trees (bitmap 107 of the document's resources, the one strip every tree of
// folders uses): 16 x 15 images whose light green background is transparent.
#include <QIcon>
#include <QImage>

#include <vector>

// The images in order: 0 all, 1 the folders' root, 2 a folder, 3 an open folder, 4 families,
// 5 a family, 6 a selected family, 7 a picture.
std::vector<QIcon> FolderImageList();
// The same as one strip (ARGB), for a tree control that cuts it into squares of 16.
QImage FolderImageStrip();
