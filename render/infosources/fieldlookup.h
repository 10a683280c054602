#pragma once
// What the info sources of subjects, families, folders, images and collages share: field names
// compared without regard to case, text answers, the detail chain's steps (an object's details,
// its folder and the folder's parents, the job) and the fields every object computes from its
// picture and its orders. Internal to the info sources.
#include "model/objectid.h"
#include "model/details/details.h"
#include "model/details/detailstext.h"
#include "platform/text/cstring.h"
#include "platform/com/variant.h"

#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

class CTheDocument;

namespace infosource {

// The name is the given (ASCII) name, compared without regard to case.
inline bool NameIs(const CString &name, std::string_view candidate)
{
    return size_t(name.GetLength()) == candidate.size() && SameLengthNameIs(name, candidate);
}

// The name is one of the given (ASCII) names, compared without regard to case. The names' lengths
// are known where they are written, so that names of another length are passed over at no cost: a
// lookup tries some thirty names.
template <size_t... N> bool NameIs(const CString &name, const char (&...names)[N])
{
    const int length = name.GetLength();
    return ((length == int(N - 1) && SameLengthNameIs(name, std::string_view(names, N - 1))) || ...);
}

// Replaces the value by the text (VT_BSTR).
void PutText(VARIANT *value, const CString &text);

// The job's field definitions with its values; a folder's with the folder's values (none for a
// folder the job does not have).
CDetails JobDetails(CTheDocument &document);
CDetails FolderDetails(CTheDocument &document, const CString &folderId);

// The document's detail lookup on `details`; true, with the value, only when the field is found
// with a value other than VT_EMPTY. Otherwise the value is left as it was.
bool FindDetailValue(CTheDocument &document, const CDetails &details, const CString &field, UINT32 flags,
                     VARIANT *value, int kind);

// The details of a folder and of its parents up to a top folder: the folder's own as the source
// read them, its parents' read on the first search and kept. A parent met a second time ends the
// chain, so a cycle of parents in a damaged job ends too.
class FolderChain {
public:
    FolderChain() = default;
    FolderChain(const CString &folderId, const CDetails &details);
    // The first folder of the chain whose details have the field with a value, as FindDetailValue.
    bool Find(CTheDocument &document, const CString &field, UINT32 flags, VARIANT *value, int kind);

private:
    CString m_start;
    bool m_read = false;
    std::vector<CDetails> m_folders;
};

// The end of every detail chain: each details in turn (FindDetailValue), then the document's own
// GetValue for the field, whose answer is the answer.
bool FindInJobOrDocument(CTheDocument &document, std::initializer_list<const CDetails *> details, const CString &field,
                         UINT32 flags, VARIANT *value, int kind);

// The file-name part of a path: after the last "/", ":" or "\".
CString FileNamePart(const CString &path);

// The picture number with leading zeros up to the digits of `imageCount` (the job's individual
// pictures); a count of 0 or less gives the number as it is.
CString PaddedImageNumber(int number, int imageCount);

// The fields every subject, family and folder computes (kind 0): from its picture ("imageno",
// "imageno0", "imagetag", "imagefilename", "imagepathfilename", "pose"; empty without a picture)
// and from its orders and retouch requests. True when the field is one of them, with its text,
// which may be empty. `imageId` gives the object's picture (empty: none); it is asked only for a
// picture field, as finding the picture costs more than most fields.
bool ObjectComputedText(CTheDocument &document, const CObjectID &object, const std::function<CString()> &imageId,
                        const CString &field, CString &text);

} // namespace infosource
