#pragma once
// The info sources that fill template text for one folder, subject or family. They belong to the
// rendering layer, which registers their factory at start-up; until it does, the document answers
// for itself, so job fields resolve and the object's own fields give nothing.
#include "document/subjects/infosource.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"

#include <functional>
#include <memory>

// Makes the source of `object` (type 1 folder, 2 subject, 4 family): with `imageId` the source for
// that picture of the object, without one for the object's own picture.
using ObjectInfoSourceFactory = std::function<std::unique_ptr<CInfoSource>(
    CTheDocument &document, const CObjectID &object, const CString *imageId)>;

// Installs the factory (an empty one removes it) and answers the one it replaces, so tests can put
// it back.
ObjectInfoSourceFactory RegisterObjectInfoSourceFactory(ObjectInfoSourceFactory factory);

// The registered factory's source; without a factory, or when it makes none, a source that asks
// the document's own GetValue.
std::unique_ptr<CInfoSource> MakeObjectInfoSource(CTheDocument &document, const CObjectID &object,
                                                  const CString *imageId = nullptr);
