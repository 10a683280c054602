#pragma once
// What the images mode tests share: the images view fixture (a job file in a temporary folder with
// pictures made through the document) with folders and groups made through the document, a folder
// tree that records its owner's choices, and the drag data of images written by an independent
// python script.
#include "groups/images/groupimagesfoldersview.h"
#include "groups/images/groupimagesview.h"
#include "tests/foundation/python.h"
#include "tests/images/view/imagesviewtest.h"

#include <QJsonArray>
#include <QJsonObject>

#include <map>
#include <string>
#include <vector>

namespace groupimagestest {

// The choices the tree tells its owner, as texts ("all", "unallocated", "root", "folder:<id>").
class RecordingOwner : public CGroupImagesFoldersViewOwner {
public:
    void OnAllImages() override { choices.push_back("all"); }
    void OnFoldersRoot() override { choices.push_back("root"); }
    void OnUnallocatedImages() override { choices.push_back("unallocated"); }
    void OnFolder(const CString &folderId) override { choices.push_back("folder:" + folderId.toUtf8()); }
    std::vector<std::string> choices;
};

// The drag data of images: the source group and the ids as bare ids (schema word 0x0100, a
// one-byte length, the text) around a 32-bit little-endian count, packed by python's struct.
inline QByteArray DropBytes(const CString &source, const std::vector<CString> &ids)
{
    QJsonArray list;
    for (const CString &id : ids)
        list.append(id.qstring());
    const QJsonObject input{{"source", source.qstring()}, {"ids", list}};
    return RunPython(QStringLiteral(R"(
import json, struct, sys
d = json.load(sys.stdin)
def bare(text):
    b = text.encode('ascii')
    return struct.pack('<HB', 0x0100, len(b)) + b
sys.stdout.buffer.write(bare(d['source']) + struct.pack('<I', len(d['ids'])) + b''.join(bare(i) for i in d['ids']))
)"),
                     QJsonDocument(input).toJson());
}

class GroupImagesTest : public imagesviewtest::ImagesViewTest {
protected:
    // `count` new images, in number order.
    std::vector<CString> addImages(int count)
    {
        std::vector<CString> ids;
        for (int i = 0; i < count; ++i) {
            const std::string name = "i" + std::to_string(labels.size());
            ids.push_back(groupImage((name + ".jpg").c_str()));
            labels[ids.back()] = name;
        }
        return ids;
    }
    // The images' names ("i0", "i1" ... in the order they were made), for readable comparisons.
    template <class List> std::vector<std::string> named(const List &ids)
    {
        std::vector<std::string> names;
        for (const CString &id : ids)
            names.push_back(labels.count(id) ? labels[id] : "?" + id.toUtf8());
        return names;
    }
    CString addFolder(const char *name, const CString &parent = CString())
    {
        return document->AddFolder(parent, CString(name), CDetailsValues());
    }
    static CGroupImages listFor(const std::vector<CString> &imageIds)
    {
        CGroupImages images;
        for (const CString &id : imageIds) {
            CGroupImages::IMAGE entry;
            entry.ImageID = id;
            images.Insert(images.GetCount(), entry);
        }
        return images;
    }
    // A group for the folder holding the images in that order.
    CString addGroup(const CString &folderId, const std::vector<CString> &imageIds)
    {
        return document->CreateGroupPage(folderId, DescriptionPair(), CGroupVersions(), CGroupCopies(),
                                         listFor(imageIds));
    }
    // The group's images in list order, read through the document, by name.
    std::vector<std::string> listOf(const CString &groupId)
    {
        const CGroupImages images = document->GetGroupPageImages(groupId);
        std::vector<CString> ids;
        for (int i = 0; i < images.GetCount(); ++i)
            ids.push_back(images[i].ImageID);
        return named(ids);
    }

    std::map<CString, std::string> labels;
};

} // namespace groupimagestest
