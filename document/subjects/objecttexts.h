#pragma once
// Pieces the document's folder, subject and family texts share: the templates of the detail tags,
// their expansion for one object, the sort key of a sort text, and the field a "reference%value"
// text names.
#include "model/details/detailsfields.h"
#include "model/details/detailstags.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"
#include "platform/com/variant.h"

class CTheDocument;

// The tags slots of folders and subjects.
constexpr int kLabelSlot = 1;
constexpr int kCaptionSlot = 2;
constexpr int kSortSlot = 3;

// The template of a tags slot (1 label or identifying, 2 caption or matching, 3 sort); empty when
// the slot is marked use-default.
CString TagTemplate(const CDetailsTags &tags, int slot);

// The template expanded through the object's info source (for `imageId` when not empty).
CString ExpandObjectTemplate(CTheDocument &document, const CObjectID &object, const CString &templateText,
                             const CString &imageId = CString());

// The sort key of an object: with `withKey` of the sort text, the name and the key; else of the
// sort text (the name when it is empty) with two empty texts.
CString ObjectSortKey(const CString &sortText, const CString &name, const CString &key, bool withKey);

// The field a reference names: by name without regard to case, else by 1-based position; null for
// an empty reference or neither.
const CDetailsField *FindFieldReference(const CDetailsFields &fields, const CString &reference);

// A "reference%value" text split at its first "%" (no "%": all reference, empty value).
struct ReferenceText {
    CString reference;
    CString value;
};
ReferenceText SplitReferenceText(const CString &text);
