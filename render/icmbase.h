#pragma once
// Colour-management basics: profile files (render/colorprofile.h) and colour spaces
// (render/colorspace.h).
#include "render/colorprofile.h"
#include "render/colorspace.h"
