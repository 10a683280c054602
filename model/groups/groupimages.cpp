/*
 * Lists a group's image ids and stores the image entries one after another, keeping their order.
 */
#include "model/groups/groupimages.h"

#include "model/objectid.h"

namespace {
constexpr const char *GroupImagesFile = "groupimages.cpp";
}

std::vector<CString> CGroupImages::GetImageIDs() const
{
    std::vector<CString> ids;
    ids.reserve(size_t(m_images.size()));
    for (const IMAGE &image : m_images)
        ids.push_back(image.ImageID);
    return ids;
}

void ReadGroupImages(Archive &ar, CGroupImages &images)
{
    // Entries already in the list stay in front of the stored ones, so a caller that wants only
    // the stored ones passes an empty list, as ReadGroup does.
    ar.ReadKnownSchema(1, GroupImagesFile, __LINE__);
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        ar.ReadKnownSchema(1, GroupImagesFile, __LINE__);
        CGroupImages::IMAGE image;
        ReadId(ar, image.ImageID);
        ar.ReadString(image.Description);
        ReadId(ar, image.ReservedID);
        // An entry joins the list only after all its fields are read, so a failure midway leaves
        // whole entries.
        images.Insert(images.GetCount(), image);
    }
}

void WriteGroupImages(Archive &ar, const CGroupImages &images)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(images.GetCount()));
    for (int i = 0; i < images.GetCount(); ++i) {
        ar.WriteSchema(0x0100);
        WriteId(ar, images[i].ImageID);
        ar.WriteString(images[i].Description);
        WriteId(ar, images[i].ReservedID);
    }
}
