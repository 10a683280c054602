// The pack page proxy of queue entries and the image page: the inner page of each entry kind and
// object type with the failures of the others, every operation handed on to a recording inner page,
// the download decision, the image captions and page sizes, and the image page drawn against the
// picture ImageMagick made.
#include "tests/packs/packpageitemtest.h"

#include "controls/options/options.h"
#include "packs/packpages/imagepage.h"
#include "packs/packpages/packpage.h"
#include "render/devices/renderdevice.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace packpagetest;

// An inner page that notes each operation that reaches it with its arguments and answers with
// values of its own.
class RecordingPage : public CPage {
public:
    using CPage::CPage;

    PageDigest GetDigest() override
    {
        note("GetDigest");
        return {7};
    }
    // The comma operator notes the call first and then yields the answer, which keeps these
    // overrides to one line. The same form is used for the other fixed answers below.
    std::set<INT32> GetPageTypes() override { return note("GetPageTypes"), std::set<INT32>{9}; }
    CObjectID GetOwnerID() override { return note("GetOwnerID"), CObjectID{5, CString("owner")}; }
    CObjectID GetObjectID() override { return note("GetObjectID"), CObjectID{2, CString("object")}; }
    // Each text getter answers with its own name and "!", for example "GetDescription!", so a
    // proxy that hands a call to the wrong getter is caught by the answer as well as by the list
    // of calls.
    CString GetDescription() override { return text("GetDescription"); }
    CString GetErrorText() override { return text("GetErrorText"); }
    CString GetObjectNumber() override { return text("GetObjectNumber"); }
    CString GetObjectTag() override { return text("GetObjectTag"); }
    CString GetUniqueName() override { return text("GetUniqueName"); }
    CString GetColorCorrections() override { return text("GetColorCorrections"); }
    CString GetDesignKey() override { return text("GetDesignKey"); }
    CString GetDesignName() override { return text("GetDesignName"); }
    CString GetPackTextA() override { return text("GetPackTextA"); }
    CString GetPackTextB() override { return text("GetPackTextB"); }
    CString GetProductCode() override { return text("GetProductCode"); }
    CString GetProductKey() override { return text("GetProductKey"); }
    bool ShowsOwner() override { return note("ShowsOwner"), true; }
    bool HasSelectedVariant() override { return note("HasSelectedVariant"), true; }
    // The numeric answers differ from one another, 11, 12 and 13 for these getters and 14 for the
    // fill progress, so that two mixed-up operations can't pass for each other.
    INT32 GetVariantCount() override { return note("GetVariantCount"), 11; }
    INT32 GetVariantIndex() override { return note("GetVariantIndex"), 12; }
    void SelectVariant(INT32 index) override { note("SelectVariant " + std::to_string(index)); }
    void SelectVariantFor(const CObjectID &object) override
    {
        // The object's type and id go into the note, as in "SelectVariantFor 2 ann", since a void
        // operation has no answer that could show what arrived.
        note("SelectVariantFor " + std::to_string(object.type) + " " + object.id.toUtf8());
    }
    void ClearContextObject() override { note("ClearContextObject"); }
    // The proxy is expected to keep this call to itself. It is noted here so that handing it on
    // would add an entry the expected list doesn't have.
    void SetContextObject(const CObjectID &) override { note("SetContextObject"); }
    INT32 GetRepeatCount() override { return note("GetRepeatCount"), 13; }
    // This is the one yes-or-no answer that is false, so a proxy that simply returned true would
    // be noticed.
    bool IsValid() override { return note("IsValid"), false; }
    hvzImage::THvzSize GetPageSize() override { return note("GetPageSize"), hvzImage::THvzSize{3, 4, 5, 0}; }
    // The answer is null in each mode, so only the noted mode shows that the argument came
    // through.
    ComPtr<IImage> GetComposition(INT32 mode) override
    {
        note("GetComposition " + std::to_string(mode));
        return nullptr;
    }
    bool NeedsPreparation() override { return note("NeedsPreparation"), true; }
    void StartPreparation() override { note("StartPreparation"); }
    bool HasPendingFill() override { return note("HasPendingFill"), true; }
    bool IsPrepared() override { return note("IsPrepared"), true; }
    // The progress pointer is written without a check, so the caller must pass a valid one.
    bool FillStep(INT32 *progress) override
    {
        note("FillStep");
        *progress = 14;
        return true;
    }
    void FinishPreparation() override { note("FinishPreparation"); }
    CCutMarks GetCutMarks() override { return note("GetCutMarks"), marks; }
    bool GetPrintJobFlag() override { return note("GetPrintJobFlag"), true; }
    INT32 GetPackDesignType() override { return note("GetPackDesignType"), 2; }
    void DrawBackground(RenderDevice &, INT32 mode, const DrawingRecord *, const hvzImage::THvzFrame *frame,
                        const hvzImage::THvzRegion *, INT32 flags, INT32 subjectNumber) override
    {
        // std::to_string prints a floating-point width with six decimals, so a frame 2 wide is
        // noted as "2.000000". The frame is dereferenced unchecked and must not be null, whereas
        // the record and the region are ignored and may be.
        note("DrawBackground " + std::to_string(mode) + " " + std::to_string(frame->w) + " " + std::to_string(flags) +
             " " + std::to_string(subjectNumber));
    }
    ImageKeySet GetInfoSourceImages() override { return note("GetInfoSourceImages"), ImageKeySet{CString("seen")}; }
    void CollectUsedImages(ImageKeySet &images, VisitedPages &) override
    {
        note("CollectUsedImages");
        // The key is added to the caller's set and nothing is removed from it, so what other pages
        // collected there is kept.
        images.insert(CString("used"));
    }
    void AddInfoSource(std::shared_ptr<CInfoSource> source) override
    {
        note("AddInfoSource");
        // The pointer itself is kept, so the test can check that the very same source arrived and
        // not a copy.
        added = std::move(source);
    }
    bool GetItemValue(const ItemProperties *, const CString *object, const CString &field, UINT32 flags, VARIANT *value,
                      int kind) override
    {
        // A null object is noted as "-" to tell it apart from a named one. The answer is detached
        // from its Variant, which passes the string's ownership to the caller; otherwise the
        // temporary would free it at the end of the statement.
        note("GetItemValue " + (object ? object->toUtf8() : std::string("-")) + " " + field.toUtf8() + " " +
             std::to_string(flags) + " " + std::to_string(kind));
        *value = Variant(CString("item")).detach();
        return true;
    }
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override
    {
        // Same form of note as GetItemValue but a different answer, "value" in place of "item", so
        // the two lookups can't be exchanged unnoticed.
        note("GetValue " + (object ? object->toUtf8() : std::string("-")) + " " + field.toUtf8() + " " +
             std::to_string(flags) + " " + std::to_string(kind));
        *value = Variant(CString("value")).detach();
        return true;
    }
    bool IsMultiple() override { return note("IsMultiple"), true; }
    void Rewind() override { note("Rewind"); }
    bool NextRecord() override { return note("NextRecord"), true; }
    void EndRecords() override { note("EndRecords"); }

    // The notes are kept in the order the calls arrive, so comparing the whole list checks order
    // and number as well as names.
    std::vector<std::string> calls;
    std::shared_ptr<CInfoSource> added;
    CCutMarks marks;

private:
    void note(const std::string &call) { calls.push_back(call); }
    // Used by the text getters: it notes the call and builds the answer from the same name, so the
    // two can't drift apart.
    CString text(const char *call)
    {
        note(call);
        return CString(call) + "!";
    }
};

// A device nothing is drawn on.
class NoDevice : public RenderDevice {
public:
    // DrawBackground takes its device by reference, so the test has to supply an object even
    // though the recording page draws nothing on it.
    NoDevice() : RenderDevice(nullptr, false, false) {}
    CString GetProfileName() override { return {}; }
};

// A field source answering one name.
class StudioField : public CInfoSource {
public:
    StudioField() : CInfoSource(nullptr) {}
    bool GetValue(const CString *, const CString &field, UINT32, VARIANT *value, int) override
    {
        // The name is compared without case. For other fields the value is left untouched and
        // false is returned, which tells the caller that this source has no answer.
        if (field.CompareNoCase(CString("studio")) != 0)
            return false;
        *value = Variant(CString("North")).detach();
        return true;
    }
};

// Gives "?" for a value that isn't a string, so a wrong type fails the comparison and the string
// member of the union isn't read for it.
std::string TextOf(const Variant &value)
{
    return value.vt == VT_BSTR ? CString(value.bstrVal).toUtf8() : "?";
}

class PackPageProxy : public PackPageTest {
protected:
    void SetUp() override
    {
        // The base class must be set up first, because the folder and the subject are created
        // through it.
        PackPageTest::SetUp();
        room = folder("Room 1");
        ann = subject("Ann", "Lee", room);
        // The options are shared by the whole program, so the full record is saved here and put
        // back in TearDown. The view size of 10 x 12 gives the image entries a known page side:
        // half the smaller number, 5.
        saved = GetOptions().record;
        GetOptions().record.ViewSizeWidth = 10;
        GetOptions().record.ViewSizeHeight = 12;
    }
    void TearDown() override
    {
        // The options are restored before the base class takes its part down, in the reverse order
        // of SetUp.
        GetOptions().record = saved;
        PackPageTest::TearDown();
    }

    // A queue entry of the kind for the object; its key.
    CString KindEntry(LONG kind, const CObjectID &object, LONG outputKind = 0, LONG size1 = 0, LONG size2 = 0,
                      LONG dpi = 0)
    {
        CQueueEntry entry;
        // The entry is put under the first of the document's queue keys. The parameters left out
        // stay 0, so a test names only the fields that matter to it.
        entry.queueKey = document->GetQueueKeys().value(0);
        entry.kind = kind;
        entry.object = object;
        entry.outputKind = outputKind;
        entry.size1 = size1;
        entry.size2 = size2;
        entry.dpi = dpi;
        entry.copies = 1;
        return document->AddQueueEntry(entry);
    }

    // A job image of two halves, red then blue, `width` x `height` pixels; its file in `file`.
    CString HalvesPicture(int number, int width, int height, QString &file)
    {
        file = dir.filePath(QString("halves-%1.png").arg(number));
        // Each half gets half the width: a 60 x 40 picture is made of two pieces of 30x40 that
        // +append sets side by side. The width has to be even, since 61 would give two pieces of
        // 30 and a picture only 60 wide.
        const QString half = QString("%1x%2").arg(width / 2).arg(height);
        // The PNG24 prefix makes ImageMagick write plain RGB; with just two colours it could
        // otherwise choose a palette.
        EXPECT_EQ(QProcess::execute("convert",
                                    {"-size", half, "xc:red", "-size", half, "xc:blue", "+append", "PNG24:" + file}),
                  0);
        const auto bitmap = Make<IBitmap>(CLSID_Bitmap);
        EXPECT_EQ(bitmap->LoadFile(file.toStdU16String().c_str(), 24), S_OK);
        // The number is part of the file name and also the place the image is stored under.
        // Pictures within one test therefore need different numbers, and it is the number
        // MatchImageToItem is given later.
        return document->GetImplementation()->StoreImageAt(-2, number, ImageSource(bitmap.get()), 0, {});
    }

    CString room, ann;
    COptions::Record saved;
};

TEST_F(PackPageProxy, EntriesOfUnknownKindsAndObjectTypesFailWithTheirTexts)
{
    struct Case {
        LONG kind;
        DWORD type;
        const char *text;
    };
    // With kind -1 the object's type decides, and types 3, 5 and 7 have no page, so the message
    // speaks of the object type. With kinds 0, 1 and 7 the object is a subject of type 2, and it
    // is the kind that is refused with the pack type message.
    for (const Case &c : {Case{-1, 3, "Invalid object type in CPackPage::CPackPage()"},
                          Case{-1, 5, "Invalid object type in CPackPage::CPackPage()"},
                          Case{-1, 7, "Invalid object type in CPackPage::CPackPage()"},
                          Case{0, 2, "Invalid pack type in CPackPage::CPackPage()"},
                          Case{1, 2, "Invalid pack type in CPackPage::CPackPage()"},
                          Case{7, 2, "Invalid pack type in CPackPage::CPackPage()"}}) {
        const CString key = KindEntry(c.kind, {c.type, ann});
        try {
            CPackPage page(document.get(), key, 0);
            // Reaching this line means that the constructor accepted the entry. An exception of
            // another type isn't caught here and fails the test by itself.
            ADD_FAILURE() << "kind " << c.kind << " type " << c.type;
        } catch (const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), c.text) << "kind " << c.kind << " type " << c.type;
        }
    }
}

// The proxy is compared with a pack page item built directly from the same entry. Equal
// descriptions and digests show that it chose that page for a subject's entry of the default kind
// and handed on the same document, key and number.
TEST_F(PackPageProxy, PerObjectEntriesBuildTheirPackPages)
{
    MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {HoleRecipe{}});
    const CString key = Entry({2, ann}, "L");
    CPackPage proxy(document.get(), key, 0);
    CPackPageItem direct(document.get(), key, 0);
    EXPECT_EQ(proxy.GetDescription(), direct.GetDescription());
    EXPECT_EQ(proxy.GetDigest(), direct.GetDigest());
    EXPECT_EQ(proxy.GetDesignKey(), CString("L"));
    EXPECT_TRUE(proxy.IsValid());
    EXPECT_TRUE(proxy.GetObjectIDs().empty());
}

TEST_F(PackPageProxy, EveryOperationReachesTheInnerPageAndItsAnswerComesBack)
{
    // The page is shared with the proxy, so the test can go on reading its notes and change its
    // answers while the proxy uses it.
    const auto inner = std::make_shared<RecordingPage>(document.get());
    // A mark is added so that the cut marks which come back differ from an empty set the proxy
    // might have made itself.
    inner->marks.Marks.push_back({2.5, true, false});
    CPackPage proxy(document.get(), inner);
    EXPECT_EQ(proxy.GetDigest(), PageDigest{7});
    EXPECT_EQ(proxy.GetPageTypes(), std::set<INT32>{9});
    EXPECT_EQ(proxy.GetOwnerID(), (CObjectID{5, CString("owner")}));
    EXPECT_EQ(proxy.GetObjectID(), (CObjectID{2, CString("object")}));
    EXPECT_EQ(proxy.GetDescription(), CString("GetDescription!"));
    EXPECT_EQ(proxy.GetErrorText(), CString("GetErrorText!"));
    EXPECT_EQ(proxy.GetObjectNumber(), CString("GetObjectNumber!"));
    EXPECT_EQ(proxy.GetObjectTag(), CString("GetObjectTag!"));
    EXPECT_EQ(proxy.GetUniqueName(), CString("GetUniqueName!"));
    EXPECT_EQ(proxy.GetColorCorrections(), CString("GetColorCorrections!"));
    EXPECT_EQ(proxy.GetDesignKey(), CString("GetDesignKey!"));
    EXPECT_EQ(proxy.GetDesignName(), CString("GetDesignName!"));
    EXPECT_EQ(proxy.GetPackTextA(), CString("GetPackTextA!"));
    EXPECT_EQ(proxy.GetPackTextB(), CString("GetPackTextB!"));
    EXPECT_EQ(proxy.GetProductCode(), CString("GetProductCode!"));
    EXPECT_EQ(proxy.GetProductKey(), CString("GetProductKey!"));
    EXPECT_TRUE(proxy.ShowsOwner());
    EXPECT_TRUE(proxy.HasSelectedVariant());
    EXPECT_EQ(proxy.GetVariantCount(), 11);
    EXPECT_EQ(proxy.GetVariantIndex(), 12);
    proxy.SelectVariant(3);
    proxy.SelectVariantFor({2, CString("ann")});
    proxy.ClearContextObject();
    EXPECT_EQ(proxy.GetRepeatCount(), 13);
    EXPECT_FALSE(proxy.IsValid());
    const hvzImage::THvzSize size = proxy.GetPageSize();
    EXPECT_EQ(size.w, 4);
    EXPECT_EQ(size.h, 5);
    EXPECT_FALSE(proxy.GetComposition(2));
    EXPECT_TRUE(proxy.NeedsPreparation());
    proxy.StartPreparation();
    EXPECT_TRUE(proxy.HasPendingFill());
    EXPECT_TRUE(proxy.IsPrepared());
    // Progress starts at 0, so the 14 checked below can only have been written by the inner page.
    INT32 progress = 0;
    EXPECT_TRUE(proxy.FillStep(&progress));
    EXPECT_EQ(progress, 14);
    proxy.FinishPreparation();
    EXPECT_EQ(proxy.GetCutMarks(), inner->marks);
    EXPECT_TRUE(proxy.GetPrintJobFlag());
    EXPECT_EQ(proxy.GetPackDesignType(), 2);
    // The fourth number is the width, 2, which is the part of the frame the recording page notes.
    const hvzImage::THvzFrame frame{3, 1, 1, 2, 2, 0};
    NoDevice device;
    proxy.DrawBackground(device, 1, nullptr, &frame, nullptr, 4, 6);
    EXPECT_EQ(proxy.GetInfoSourceImages(), ImageKeySet{CString("seen")});
    // The recording page doesn't override GetUsedImages. The call arrives there as
    // CollectUsedImages, and that is the name the expected list contains.
    EXPECT_EQ(proxy.GetUsedImages(), ImageKeySet{CString("used")});
    const auto source = std::make_shared<StudioField>();
    proxy.AddInfoSource(source);
    EXPECT_EQ(inner->added, source);
    const CString folderName("folder");
    // Two separate Variants receive the answers, since each lookup hands over a string its
    // receiver has to free, and writing over the first would lose it.
    Variant value;
    // This lookup names an object and the one through GetValue passes null, so both forms are
    // checked: "folder" and "-" in the notes.
    EXPECT_TRUE(proxy.GetItemValue(nullptr, &folderName, CString("name"), 2, &value, 0));
    EXPECT_EQ(TextOf(value), "item");
    Variant other;
    EXPECT_TRUE(proxy.GetValue(nullptr, CString("no"), 1, &other, 1));
    EXPECT_EQ(TextOf(other), "value");
    EXPECT_TRUE(proxy.IsMultiple());
    proxy.Rewind();
    EXPECT_TRUE(proxy.NextRecord());
    proxy.EndRecords();
    // The proxy's own answers leave the inner page alone.
    proxy.SetContextObject({2, CString("ann")});
    EXPECT_FALSE(proxy.IsCacheable());
    EXPECT_EQ(proxy.GetEmbeddedPage(1, CString("x"), nullptr), nullptr);

    // The list has to match exactly, so an operation reached twice, in another order or as a side
    // effect of another one fails the test just as a missing one does.
    const std::vector<std::string> expected = {"GetDigest",
                                               "GetPageTypes",
                                               "GetOwnerID",
                                               "GetObjectID",
                                               "GetDescription",
                                               "GetErrorText",
                                               "GetObjectNumber",
                                               "GetObjectTag",
                                               "GetUniqueName",
                                               "GetColorCorrections",
                                               "GetDesignKey",
                                               "GetDesignName",
                                               "GetPackTextA",
                                               "GetPackTextB",
                                               "GetProductCode",
                                               "GetProductKey",
                                               "ShowsOwner",
                                               "HasSelectedVariant",
                                               "GetVariantCount",
                                               "GetVariantIndex",
                                               "SelectVariant 3",
                                               "SelectVariantFor 2 ann",
                                               "ClearContextObject",
                                               "GetRepeatCount",
                                               "IsValid",
                                               "GetPageSize",
                                               "GetComposition 2",
                                               "NeedsPreparation",
                                               "StartPreparation",
                                               "HasPendingFill",
                                               "IsPrepared",
                                               "FillStep",
                                               "FinishPreparation",
                                               "GetCutMarks",
                                               "GetPrintJobFlag",
                                               "GetPackDesignType",
                                               "DrawBackground 1 2.000000 4 6",
                                               "GetInfoSourceImages",
                                               "CollectUsedImages",
                                               "AddInfoSource",
                                               "GetItemValue folder name 2 0",
                                               "GetValue - no 1 1",
                                               "IsMultiple",
                                               "Rewind",
                                               "NextRecord",
                                               "EndRecords"};
    EXPECT_EQ(inner->calls, expected);

    // A copy shares the inner page.
    CPackPage copy(proxy);
    // The notes are cleared so that what follows comes from the copy alone. They are still read
    // through the original pointer, which shows that no second page was made.
    inner->calls.clear();
    EXPECT_EQ(copy.GetDescription(), CString("GetDescription!"));
    EXPECT_EQ(inner->calls, std::vector<std::string>{"GetDescription"});
}

TEST_F(PackPageProxy, AProxyWithoutAnInnerPageRaisesOnEveryHandedOnOperation)
{
    // A null page is accepted by the constructor; the failure comes later, when an operation needs
    // the page.
    CPackPage proxy(document.get(), std::shared_ptr<CPage>());
    // True only for a runtime_error with exactly this text. A call that returns normally gives
    // false, and so does a runtime_error with another message.
    const auto raises = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const std::runtime_error &error) {
            return std::string(error.what()) == "CPackPage is invalid";
        }
        return false;
    };
    Variant value;
    ImageKeySet images;
    CPage::VisitedPages visited;
    INT32 progress = 0;
    // The calls are a selection across the kinds of operation: plain getters, one with an output
    // argument, selection, image collection, sources, lookups and records.
    for (const auto &call : std::vector<std::function<void()>>{
             [&] { proxy.GetDigest(); },
             [&] { proxy.GetDescription(); },
             [&] { proxy.IsValid(); },
             [&] { proxy.GetPageSize(); },
             [&] { proxy.GetComposition(0); },
             [&] { proxy.FillStep(&progress); },
             [&] {
                 proxy.SelectVariantFor({2, CString("a")});
             },
             [&] { proxy.CollectUsedImages(images, visited); },
             [&] { proxy.AddInfoSource(std::make_shared<StudioField>()); },
             [&] { proxy.GetValue(nullptr, CString("studio"), 0, &value, 0); },
             [&] { proxy.NextRecord(); },
         })
        EXPECT_TRUE(raises(call));
    // These two are answered by the proxy itself, so they work without an inner page.
    EXPECT_TRUE(proxy.GetObjectIDs().empty());
    EXPECT_FALSE(proxy.IsCacheable());
}

// The decision is a static function of four numbers, so the table needs neither a queue entry nor
// a page.
TEST_F(PackPageProxy, TheDownloadDecision)
{
    struct Case {
        LONG outputKind, dpi, size1, size2;
        bool download;
    };
    // For output kind 2 the sizes decide: -1 and -1 give a download, as do 4 and 5, but -1 with 5
    // or 4 with 0 doesn't. For kind 1 a dpi of 300 is enough without sizes, and sizes 3 and 2 are
    // enough without a dpi. For kind 0 the cases give true with both present and false with
    // neither; for kinds 1 and 0 a pair of -1 doesn't count.
    for (const Case &c :
         {Case{2, 0, -1, -1, true}, Case{2, 0, -1, 5, false}, Case{2, 0, 4, 5, true}, Case{2, 0, 4, 0, false},
          Case{1, 300, 0, 0, true}, Case{1, 0, 0, 0, false}, Case{1, 0, 3, 2, true}, Case{1, 0, -1, -1, false},
          Case{0, 0, 0, 0, false}, Case{0, 300, 3, 2, true}, Case{0, 0, -1, -1, false}})
        EXPECT_EQ(CPackPage::IsDownload(c.outputKind, c.dpi, c.size1, c.size2), c.download)
            << c.outputKind << " " << c.dpi << " " << c.size1 << " " << c.size2;
}

TEST_F(PackPageProxy, ImageEntriesAreCaptionedAndSizedFromTheViewSize)
{
    QString file;
    const CString image = HalvesPicture(1, 60, 40, file);
    // The entry below names only the subject. This match links image number 1 to it, which is how
    // the page can find its picture.
    document->MatchImageToItem(1, ann);
    struct Case {
        LONG size1, size2;
        const char *caption;
    };
    // Sizes of -1 leave the caption plain, while other sizes are appended to it. They change
    // nothing but the caption: the page size checked below is the same for both cases.
    for (const Case &c : {Case{-1, -1, "Image"}, Case{1200, 1800, "Image 1200:1800"}}) {
        CPackPage page(document.get(), KindEntry(CQueueEntry::KindImagePage, {2, ann}, 0, c.size1, c.size2), 0);
        EXPECT_EQ(page.GetDescription(), CString(c.caption));
        // The page reports the image, type 6 with the image's key, although the entry was made for
        // the subject.
        EXPECT_EQ(page.GetObjectID(), (CObjectID{6, image}));
        // Half the smaller view size (10 of 10 x 12) is the side the 3 : 2 picture is fitted into.
        const hvzImage::THvzSize size = page.GetPageSize();
        EXPECT_EQ(size.units, kInches);
        EXPECT_NEAR(size.w, 5.0, 1e-9);
        // The picture is 60 x 40, so its longer side takes the full 5 inches and the height
        // becomes 5 * 40 / 60, about 3.33.
        EXPECT_NEAR(size.h, 5.0 * 2 / 3, 1e-9);
        EXPECT_TRUE(page.GetObjectIDs().empty());
    }
}

TEST_F(PackPageProxy, InfoSourcesAddedToTheProxyAnswerLookupsOnIt)
{
    QString file;
    HalvesPicture(1, 60, 40, file);
    document->MatchImageToItem(1, ann);
    CPackPage page(document.get(), KindEntry(CQueueEntry::KindImagePage, {2, ann}, 0, -1, -1), 0);
    Variant before;
    // The lookup is tried before the source is added and has to fail, which proves that the later
    // answer comes from that source.
    EXPECT_FALSE(page.GetValue(nullptr, CString("studio"), 0, &before, 0));
    // The source is added to the proxy but has to end up with the inner page, because GetValue is
    // answered there.
    page.AddInfoSource(std::make_shared<StudioField>());
    Variant value;
    ASSERT_TRUE(page.GetValue(nullptr, CString("studio"), 0, &value, 0));
    EXPECT_EQ(TextOf(value), "North");
}

TEST_F(PackPageProxy, ACollageEntryWithoutALayoutIsInvalid)
{
    // Building the proxy must succeed for this entry. Unlike an unknown kind, a missing layout is
    // reported through IsValid and a null composition and not by an exception.
    CPackPage page(document.get(), KindEntry(CQueueEntry::KindCollage, {2, ann}), 0);
    EXPECT_FALSE(page.IsValid());
    EXPECT_EQ(page.GetPageTypes(), std::set<INT32>{1});
    EXPECT_FALSE(page.GetComposition(0));
    EXPECT_TRUE(page.GetObjectIDs().empty());
}

TEST_F(PackPageProxy, TheImagePageFitsThePictureIntoTheSquare)
{
    struct Case {
        int width, height;
        double side, w, h;
        int units;
    };
    int number = 1;
    // The longer side gets the full 5 inches, the width for 60 x 40 and the height for 40 x 60,
    // and the other side follows in proportion. A side of 0 gives no size to fit into, so the page
    // stays at 1 x 1 in units 2.
    for (const Case &c : {Case{60, 40, 5, 5, 5.0 * 2 / 3, kInches}, Case{40, 60, 5, 5.0 * 2 / 3, 5, kInches},
                          Case{60, 40, 0, 1, 1, 2}}) {
        QString file;
        // The number goes up with each case, so every picture has its own file and its own place
        // in the document.
        const CString image = HalvesPicture(number++, c.width, c.height, file);
        CImagePage page(document.get(), image, CString(), {2, ann}, CString("shown"), c.side);
        const hvzImage::THvzSize size = page.GetPageSize();
        EXPECT_EQ(size.units, c.units);
        EXPECT_NEAR(size.w, c.w, 1e-9);
        EXPECT_NEAR(size.h, c.h, 1e-9);
        // The picture counts as used in all three cases, also when the page has no size in inches.
        EXPECT_EQ(page.GetUsedImages(), ImageKeySet{image});
    }
    // No picture: the relative page stays, and every mode answers null for good.
    CImagePage missing(document.get(), CString("nothing"), CString(), {}, CString(), 5);
    EXPECT_EQ(missing.GetPageSize().units, 2);
    EXPECT_EQ(missing.GetPageSize().w, 1);
    // Asked twice on purpose: the second call must cope with whatever the first, failed one left
    // behind.
    EXPECT_FALSE(missing.GetComposition(0));
    EXPECT_FALSE(missing.GetComposition(0));
    CImagePage empty(document.get(), CString(), CString(), {}, CString(), 0);
    EXPECT_TRUE(empty.GetUsedImages().empty());
}

TEST_F(PackPageProxy, TheImagePageHasOnePicturePerModeAndDrawsThePicture)
{
    QString file;
    const CString image = HalvesPicture(1, 60, 40, file);
    CImagePage page(document.get(), image, CString(), {2, ann}, CString("shown"), 5);
    EXPECT_EQ(page.GetOwnerID(), (CObjectID{2, ann}));
    EXPECT_EQ(page.GetObjectID(), (CObjectID{6, image}));
    EXPECT_EQ(page.GetDescription(), CString("shown"));
    const ComPtr<IImage> display = page.GetComposition(0);
    ASSERT_TRUE(display);
    // A second request for the same mode must return the same object, so the composition is built
    // once and kept.
    EXPECT_EQ(page.GetComposition(0).get(), display.get());
    const ComPtr<IImage> preview = page.GetComposition(1);
    ASSERT_TRUE(preview);
    // The other mode has an object of its own, so a change to the preview can't alter the
    // displayed picture.
    EXPECT_NE(preview.get(), display.get());
    const auto items = As<IImageItems>(display);
    LONG count = 0;
    ASSERT_EQ(items->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1);

    // The page is drawn at 60 x 40, the pixel size of the source file, so that the two pictures
    // can be compared without scaling.
    const QString drawn = Draw(page, 1, 60, 40);
    // The metric is printed as an absolute number followed by the normalised one in parentheses,
    // and "null:" discards the difference picture. From "655.35 (0.01)" the parentheses are found
    // at 7 and 12, so mid(8, 4) yields "0.01".
    const QByteArray rmse = RunProgram("compare", {"-metric", "RMSE", drawn, file, "null:"}, true);
    const int open = rmse.indexOf('('), close = rmse.indexOf(')');
    // Without parentheses both positions are -1 and this check stops the test, showing the
    // program's output in place of a number.
    ASSERT_GT(close, open) << rmse.toStdString();
    EXPECT_LT(rmse.mid(open + 1, close - open - 1).toDouble(), 0.01) << rmse.toStdString();
    // One point lies in each half, x 10 in the red one and x 50 in the blue one, which starts at
    // 30. Both are away from the seam and the edges, where smoothing could blend colours.
    EXPECT_EQ(Probe(drawn, {{10, 20}, {50, 20}}), (std::vector<std::string>{"255 0 0", "0 0 255"}));
}

} // namespace
