#pragma once
// The upper halves of the AVX registers. Qt's AVX2 fills (QImage::fill, a painter's solid rectangles)
// return without clearing them, and while they are marked in use every SSE instruction after them
// waits on them: the pixel loops of a thread that has just painted ran at a third of their speed.

namespace imaging {

// Marks the upper halves of the vector registers unused (vzeroupper) on processors that have them;
// nothing elsewhere. Called before a long SSE loop on a thread that may have painted.
void releaseUpperVectorState();

} // namespace imaging
