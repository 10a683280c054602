#pragma once
// The stored design form ("HVZD") of a design item and everything it refers to, little-endian:
//   "HVZD", uint16 version 1, uint32 object count, then the top object.
//   object      uint16 class code (StoredClass, storedbody.h), uint32 length n, then n bytes:
//               uint32 r, r references, then the class's data (StoredBodyWriter).
//   reference   uint16 0: none; uint16 0xFFFF + uint32 index: an object written before; any other
//               code: an object written here in full.
// Objects are numbered from 0 in the order they are first referred to (the top object is 0), each is
// written once and referred back to after, so what the design shares stays shared; a reference back
// to an object not yet complete would be a loop, which is never written. Because every object lists
// its references before its data, a reader follows the references of a class it does not know; such
// an object is kept whole (OpaqueItem) and written back with its data unchanged. Equal designs give
// equal bytes: fixed order, raw IEEE doubles, no time stamps.
#include "imaging/include/hvz/image.h"
#include "imaging/src/designs/storedbody.h"

#include <QByteArray>

#include <unordered_map>

namespace imaging {

class DesignItem;
// The design items one load made, by the IImage each answers as, so that the caller reaches them
// without a dynamic_cast each (designItemOf costs thousands of instructions in our class tree).
using LoadedItems = std::unordered_map<const IImage *, DesignItem *>;

// The form's bytes of item and all it refers to, its image holders' pictures written as
// holderPictures says. Fails with E_UNEXPECTED when the design loops back on itself or nests deeper
// than a reader follows, with E_INVALIDARG when it holds an object or value of another
// implementation.
QByteArray designBytes(IImage *item, HolderPictures holderPictures = HolderPictures::Kept);
// Writes designBytes at the stream's position.
void saveDesign(IStream *stream, IImage *item);

// Reads one stored design from the stream's position, leaving the stream just after it, and gives its
// top object. Every count, length and reference is checked against the bytes: a damaged design fails
// with HR_ERROR_INVALID_DATA, a newer version with STG_E_OLDDLL, and nothing read is handed out. When
// given made, adds the design items of known classes it made.
ComPtr<IImage> loadDesign(IStream *stream, LoadedItems *made = nullptr);

} // namespace imaging
