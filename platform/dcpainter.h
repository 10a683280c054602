#pragma once
// Drawing on a device context with Qt itself, as the image component's items do. Built in dc.cpp,
// beside the context it reaches into.
#include "platform/dc.h"

class QPainter;

// The painter behind a context, set to its logical coordinates and clipping; save and restore its
// state around the drawing. Null for a null context or one that cannot draw now (a printer outside
// StartDoc).
QPainter *GetDCPainter(HDC hdc);
