#pragma once
// The component objects the renderer works with: the parse of a whole design stretched onto a
// device rectangle, and the private copy of a design item that takes the item's place before the
// renderer fills it, so that the designs the job holds never change.
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/render.h"
#include "platform/com/unknown.h"

#include <functional>

// The parse of the design (IImage::Render with flags kRenderLayout) with the design's own size as
// the source frame mapped onto the rectangle, each axis scaled on its own so the design fills it
// exactly. Its parts are read with IImageRender::GetCount and Item. A null design raises the COM
// error E_POINTER; a renderer that cannot be made raises CMyException E_NOINTERFACE; a failing
// call raises its COM error.
ComPtr<IImageRender> CreateImageRenderItem(IImage *design, const RECT &rect);
// The same parse into a renderer the caller made.
void ParseDesignInto(IImageRender *renderer, IImage *design, const RECT &rect);

// Gives copy the identity of item (IImageIdentity::SetIdentity) when copy answers IImageIdentity.
void GiveItemIdentity(IImage &copy, IImage &item);
// Puts a copy of item (IImage::Clone) into item's entry of the container and answers the copy;
// with keepIdentity the copy is given the item's identity when it answers IImageIdentity (it
// replaces the item either way). `prepare`, when given, works on the copy before it takes the
// item's place: a copy no design holds tells no design of its edits. Null for a null item. A null
// container raises CMyException E_UNEXPECTED; a failing call (or a raising `prepare`) raises its
// error and leaves the container as it was.
ComPtr<IImage> SetImageItemValues(IImageItems *container, IImage *item, bool keepIdentity,
                                  const std::function<void(IImage *)> &prepare = {});
// The same for the item the container holds at `position` (a zero-based index), which finds the
// entry by its place instead of looking item up by identity.
ComPtr<IImage> SetImageItemValues(IImageItems *container, LONG position, IImage *item, bool keepIdentity,
                                  const std::function<void(IImage *)> &prepare = {});
