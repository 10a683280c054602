#pragma once
// The cropped thumbnail of a group's image, as the group windows show one: the picture placed in
// the job's guide proportions as the image's own crop says, inside a sunken 3-D frame.
#include "platform/text/cstring.h"
#include "platform/graphics/rect.h"

class CDC;
class CTheDocument;

// The background of a picture cell: grey, raised by a 3-D frame on its edge (light at the top and
// left).
void DrawRaisedCell(CDC &dc, const CRect &cell);

// The largest rectangle of the guide's proportions for the picture that fits in `target`, centred.
// Drawn into it: the picture (size class 4) covering it, moved by the crop's offsets times its own
// size and scaled about its centre, clipped to it; then the frame just outside it, dark at the top
// and left. Nothing is drawn when the image has no picture. Errors of the document pass on.
void DrawCroppedThumbnail(CDC &dc, CTheDocument &document, const CString &imageId, const CRect &target);
