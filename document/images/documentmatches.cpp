// CTheDocument, part: the match queries that dispatch on the object type, and whether a subject
// has been photographed.
#include "document/document.h"

#include <stdexcept>
#include <string>

namespace {

// The type numbers that CObjectID carries; the queries below compare them with object.type and
// build their answers with them.
constexpr DWORD kFolder = 1, kSubject = 2, kMiscellaneous = 3, kFamily = 4, kImage = 6;

// The store operation for the object's type: a folder's, a subject's or a family's. Any other type
// raises std::invalid_argument naming the asking operation.
template <class Operation>
Operation byType(const CObjectID &object, Operation folder, Operation subject, Operation family, const char *asking)
{
    // Miscellaneous objects and images have no operation here, so both end in the default and
    // throw. A caller that accepts one of them must deal with it before asking.
    switch (object.type) {
    case kFolder:
        return folder;
    case kSubject:
        return subject;
    case kFamily:
        return family;
    default:
        throw std::invalid_argument(std::string("Invalid object type in ") + asking + "()");
    }
}

} // namespace

CString CTheDocument::GetImageForObject(const CObjectID &object, const CString &pose)
{
    using Main = CString (CTheDocumentImpl::*)(const CString &);
    using ForPose = CString (CTheDocumentImpl::*)(const CString &, const CString &);
    // This has to come before byType, which would throw for an image. An image is its own answer,
    // whatever the pose.
    if (object.type == kImage)
        return object.id;
    CTheDocumentImpl &impl = store();
    if (pose.IsEmpty())
        return (impl.*byType<Main>(object, &CTheDocumentImpl::GetFolderImage, &CTheDocumentImpl::GetItemImage,
                                   &CTheDocumentImpl::GetFamilyImage, "GetImageForObject"))(object.id);
    return (impl.*byType<ForPose>(object, &CTheDocumentImpl::GetFolderPoseImage, &CTheDocumentImpl::GetItemImageForPose,
                                  &CTheDocumentImpl::GetFamilyPoseImage, "GetImageForObject"))(object.id, pose);
}

IdList CTheDocument::GetObjectImages(const CObjectID &object)
{
    using Images = IdList (CTheDocumentImpl::*)(const CString &);
    // Naming Images fixes the member pointer type, so all three store operations must share one
    // signature.
    return (store().*byType<Images>(object, &CTheDocumentImpl::GetFolderImages, &CTheDocumentImpl::GetItemImages,
                                    &CTheDocumentImpl::GetFamilyImages, "GetObjectImages"))(object.id);
}

IdList CTheDocument::GetMatchesForObject(const CObjectID &object)
{
    using Matches = IdList (CTheDocumentImpl::*)(const CString &);
    return (store().*byType<Matches>(object, &CTheDocumentImpl::GetFolderMatches, &CTheDocumentImpl::GetItemMatches,
                                     &CTheDocumentImpl::GetFamilyMatches, "GetMatchesForObject"))(object.id);
}

// Goes from the image to its match key and from the key to the object. An unmatched image gives a
// default CObjectID, the same answer GetMatchTarget gives for an entry matched to nothing.
CObjectID CTheDocument::GetImageMatchedObject(const CString &imageId)
{
    CTheDocumentImpl &impl = store();
    if (!impl.IsImageMatched(imageId))
        return CObjectID();
    return GetMatchTarget(impl.GetImageMatchKey(imageId));
}

CObjectID CTheDocument::GetMatchTarget(const CString &entry)
{
    CTheDocumentImpl &impl = store();
    // The tests run in the order subject, family, folder, miscellaneous, and the first that holds
    // decides the answer.
    if (impl.IsMatchedToItem(entry))
        return CObjectID(kSubject, impl.GetMatchItem(entry));
    if (impl.IsMatchedToFamily(entry))
        return CObjectID(kFamily, impl.GetMatchFamily(entry));
    if (impl.IsMatchedToFolder(entry))
        return CObjectID(kFolder, impl.GetMatchFolder(entry));
    // A miscellaneous match has no object behind it, so the type comes with an empty id. Callers
    // must look at the type to tell it from no match.
    if (impl.IsMatchedToMiscellaneous(entry))
        return CObjectID(kMiscellaneous, CString());
    return CObjectID();
}

bool CTheDocument::IsItemPhotographed(const CString &subjectId)
{
    CTheDocumentImpl &impl = store();
    // A match alone is not enough: a subject with two entries, neither with an image, is not
    // photographed. One entry with an image settles it, and no entries at all gives false.
    for (const CString &entry : impl.GetItemMatches(subjectId))
        if (impl.MatchHasImage(entry))
            return true;
    return false;
}
