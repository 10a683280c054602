#pragma once
// The content digest of a design: an MD5 stream fed with everything the design draws into a target
// frame where a view frame is visible, so that two designs that feed the same bytes draw the same
// picture. The print paths key their caches on it.
#include "foundation/text/md5.h"
#include "imaging/include/hvz/image.h"

// Feeds into context, item by item of the design's direct children (nested compositions are fed in
// turn, after their own entry): a composition as "composite/" with its placement frame and clip; a
// hole showing a picture as "holder/" with frame, clip, placement, the picture's identity and its
// filter's parameters; any other item as "item/" with frame, clip and identity. Tags go with their
// terminating zero byte; numbers little-endian. Items whose bounding box, placed in the design's
// units, lies outside the view's, and empty holes, feed nothing. A null design or a part the parse cannot give raises
// the COM error E_POINTER; a renderer that cannot be made raises CMyException E_NOINTERFACE; a turned view throws
// hvzImage::IllegalMappingParameter; failing calls raise their COM error.
void HashDesignContent(IImage *design, const hvzImage::THvzFrame &target, const hvzImage::THvzFrame &view,
                       MD5_CTX *context);
