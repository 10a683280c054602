#pragma once
// What the pack page tests share: a job store double that answers queue entries, the pack catalogue
// and the job data the pack page base asks for, over layouts and plates made as template files; and
// a pack page of the base with an identity, a child-page list and a picture answer that records
// what the renderer asked.
#include "packs/packpages/packpagebase.h"
#include "tests/document/storetest.h"
#include "tests/packs/packstest.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace packstest {

class PageStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;

    bool IsOpen() override { return true; }
    bool IsDatabaseJob() override { return database; }
    CQueueEntry GetQueueEntry(const CString &pageKey) override
    {
        const auto found = entries.find(pageKey);
        if (found == entries.end())
            throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
        return found->second;
    }
    CPacks &GetPacks() override
    {
        ++packsAsked;
        return *packs;
    }
    CDesigns *GetDesigns() override
    {
        ++designsAsked;
        return designs;
    }
    // The job's pictures are those of `pictures`; the hook runs on every question.
    bool ImageExists(const CString &imageId) override
    {
        if (onImageExists)
            onImageExists();
        return pictures.count(imageId) != 0;
    }
    IBitmapPtr GetImagePicture(const CString &imageId, int) override
    {
        const auto found = pictures.find(imageId);
        return found == pictures.end() ? IBitmapPtr() : found->second;
    }
    IBitmapPtr GetImageMaskPicture(const CString &, int) override { return {}; }
    bool IsImageBackgroundOn(const CString &) override { return false; }
    int GetImageType(const CString &) override { return 0; }
    CImageCropScale GetImageCropScale(const CString &, const CString &) override { return {}; }
    int GetImageNumber(const CString &imageId) override { return imageId.IsEmpty() ? 0 : 42; }
    ImageFileNames GetImageFileNames(const CString &imageId, bool withExtension) override
    {
        return {withExtension ? imageId + ".jpg" : imageId, CString()};
    }
    CString GetImageFile(const CString &imageId) override { return CString("/pictures/") + imageId + ".jpg"; }
    ColourCorrection GetImageColourCorrection(const CString &) override { return correction; }
    ImageViewSets GetImageViewSets() override { return {}; }
    PictureSize GetImagePictureSize(const CString &imageId, bool) override
    {
        return landscape.count(imageId) ? PictureSize{30, 20} : PictureSize{20, 30};
    }
    IdList GetPreOrderSets() override { return preOrderSets; }
    CString GetPreOrderSetName(const CString &setKey) override { return setNames[setKey]; }
    PreOrderOwners GetPreOrderOwners(const CObjectID &) override { return preOrders; }
    CPreOrders GetPreOrders(const CObjectID &, const CString &customerKey, const CString &setKey) override
    {
        return preOrders[{setKey, customerKey}];
    }
    CPackages &GetPackages() override { return packages; }
    COrder GetOrder(const CString &orderKey) override { return COrder(-1, orderDate, orderKey, CString(), {}); }
    // Order ids are "id:" and the key; each look-up is counted.
    CString FindOrderByKey(const CString &orderKey) override
    {
        ++ordersFound;
        return CString("id:") + orderKey;
    }
    CString GetOrderKey(const CString &orderId) override { return orderId.Mid(3); }
    bool CustomerKeyExists(const CString &customerKey) override { return customerKey == "C-KEY"; }
    CString FindCustomerByKey(const CString &customerKey) override
    {
        return customerKey == "C-KEY" ? CString("c-id") : CString();
    }
    CCustomer GetCustomer(const CString &customerId) override { return customers[customerId]; }
    // The job's own fields: no details, and graphics recorded by the name asked.
    DetailLevels &GetDetailFieldSet() override { return detailLevels; }
    CDetailsValues GetJobDetails() override { return {}; }
    CGraphicFile GetGraphic(const CString &keyOrFileName, bool) override
    {
        graphicsAsked.push_back(keyOrFileName);
        return {};
    }

    // An entry of kind -1 for the layout and plate keys.
    void AddEntry(const CString &key, const CString &layout, const CString &item, const CObjectID &owner = {})
    {
        CQueueEntry entry;
        entry.key = key;
        entry.layout = layout;
        entry.item = item;
        entry.owner = owner;
        entries[key] = entry;
    }

    std::map<CString, CQueueEntry> entries;
    CPacks *packs = nullptr;
    CDesigns *designs = nullptr;
    int packsAsked = 0;
    int designsAsked = 0;
    bool database = false;
    ColourCorrection correction;
    std::set<CString> landscape;
    IdList preOrderSets;
    std::map<CString, CString> setNames;
    PreOrderOwners preOrders;
    CPackages packages;
    DATE orderDate = 0;
    int ordersFound = 0;
    std::map<CString, CCustomer> customers;
    std::function<void()> onImageExists;
    std::map<CString, IBitmapPtr> pictures;
    DetailLevels detailLevels;
    std::vector<CString> graphicsAsked;
};

// A pack page of the base: identity "testpage/" and the base fields, then the page image; its
// pictures come from `pictures` by field name, and in an ids-only pass it notes `noted`.
class TestPackPage : public CPackPage_ {
public:
    TestPackPage(CTheDocument *document, const CString &key, int variant, const CString &image = CString())
        : CPackPage_(document, key, variant)
    {
        ImageID = image;
    }

    void FeedIdentity(DigestFeed &feed) override
    {
        feed.Tag("testpage/");
        FeedBaseFields(feed);
        feed.Text(ImageID);
    }
    std::set<INT32> GetPageTypes() override { return types; }
    std::vector<std::shared_ptr<CPage>> GetChildPages() override { return children; }
    CCutMarks GetChildCutMarks() override { return childMarks; }

    bool GetItemValue(const ItemProperties *, const CString *object, const CString &field, UINT32 flags, VARIANT *value,
                      int kind) override
    {
        if (kind != 1)
            return GetValue(object, field, flags, value, kind);
        requests.push_back({CurrentImage ? CurrentImage->mode : -1, CurrentImage && CurrentImage->idsOnly,
                            CurrentImage && CurrentImage->plateRendering, field.toUtf8()});
        if (raise)
            throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
        if (CurrentImage && CurrentImage->idsOnly) {
            if (!noted.IsEmpty())
                RenderObjectImageAt(*CurrentImage, noted, CString(), CString());
            return false;
        }
        const auto found = pictures.find(field.toUtf8());
        if (found == pictures.end())
            return false;
        *value = Variant(static_cast<IUnknown *>(found->second.get())).detach();
        return true;
    }

    struct Request {
        INT32 mode;
        bool idsOnly;
        bool plate;
        std::string field;
    };
    std::vector<Request> requests;
    std::map<std::string, ComPtr<IImage>> pictures;
    std::set<INT32> types{1};
    std::vector<std::shared_ptr<CPage>> children;
    CCutMarks childMarks;
    CString noted;
    // Every picture request raises.
    bool raise = false;

    using CPackPage_::EntryObjects;
    using CPackPage_::NextChild;
};

// Layouts and plates in the temporary folder, a document over the store double, and pages on it.
class PackPageBaseTest : public PacksTest {
protected:
    void SetUp() override
    {
        PacksTest::SetUp();
        document = std::make_unique<CTheDocument>(2);
        store = static_cast<PageStore *>(document->GetImplementation().data());
        store->designs = designs.get();
    }
    void TearDown() override
    {
        document.reset();
        PacksTest::TearDown();
    }

    // Call once the templates are written.
    void UseTemplates() { store->packs = &Packs(); }

    std::shared_ptr<TestPackPage> Page(const CString &key, int variant = 0, const CString &image = CString())
    {
        return std::make_shared<TestPackPage>(document.get(), key, variant, image);
    }

    ScopedStoreKinds kinds{factoryOf<PageStore>()};
    std::unique_ptr<CTheDocument> document;
    PageStore *store = nullptr;
};

} // namespace packstest
