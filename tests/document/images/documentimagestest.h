#pragma once
// Shared set-up of the document's image tests: a new job file in a temporary folder whose store can
// be told to keep the numbers of group images and counts the retouches asked of it, group images
// added with small pictures, and the image order shown as labels with their numbers.
#include "tests/filestore/imagestest.h"

#include <map>
#include <string>
#include <vector>

namespace docimages {

constexpr int kGroup = -1;

// A job file store that keeps group image numbers when told to, and records AddImageRetouch (the job
// file itself keeps no retouches).
class GroupNumbersStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    bool KeepsImageNumbers(int kind) override
    {
        return kind == kGroup ? keepGroupNumbers : CTheDocumentGQV::KeepsImageNumbers(kind);
    }
    void AddImageRetouch(const CString &imageId) override
    {
        retouched.push_back(imageId);
        CTheDocumentGQV::AddImageRetouch(imageId);
    }
    bool keepGroupNumbers = false;
    std::vector<CString> retouched;
};

class DocumentImages : public gqvtest::StoreTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    DocumentImages()
    {
        m_previous = CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) { return std::make_unique<GroupNumbersStore>(owner); }, {}});
        document = std::make_unique<CTheDocument>(2);
        document->Attach(&events);
        EXPECT_TRUE(document->CreateJob(path("images.gqv"), 0, {}, false));
    }
    ~DocumentImages() override
    {
        document.reset();
        CTheDocument::RegisterStoreKind(2, m_previous);
    }

    GroupNumbersStore &numbersStore() { return static_cast<GroupNumbersStore &>(*document->GetImplementation()); }

    // A group image at the end with a 12 x 8 picture, labelled.
    CString addGroupImage(const char *label)
    {
        const CString id = document->InsertImage(kGroup, -1, ImageSource(gqvtest::MakePicture(12, 8).get()));
        labels[id] = label;
        return id;
    }
    // "label:number" of the group images in number order; an unlabelled image shows as "new".
    std::string groupOrder()
    {
        std::map<int, std::string> byNumber;
        for (const CString &id : document->GetImages(kGroup)) {
            const auto label = labels.find(id);
            byNumber[document->GetImageNumber(id)] = label == labels.end() ? "new" : label->second;
        }
        std::string order;
        for (const auto &[number, label] : byNumber)
            order += (order.empty() ? "" : " ") + label + ":" + std::to_string(number);
        return order;
    }

    std::map<CString, std::string> labels;

private:
    CTheDocument::StoreKind m_previous;
};

} // namespace docimages
