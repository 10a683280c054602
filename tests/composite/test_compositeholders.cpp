// The composite page's subject holders: the shared holder items of the block design copies, the
// reduced pictures of the progressive fill with their identities, and the fill steps.
#include "compositetest.h"

#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/include/hvz/holders.h"
#include "platform/com/connectionpoints.h"
#include "render/devices/renderbitmap.h"
#include "tests/filestore/noisepicture.h"
#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonObject>

namespace compositetest {
namespace {

using PoseViewPair = CCompositePage::PoseViewPair;

// The picture a holder made by LoadSubjectPicture shows.
ComPtr<IBitmap> heldPicture(const ComPtr<IImage> &holder)
{
    const auto imageHolder = As<IImageHolder>(holder);
    EXPECT_TRUE(imageHolder);
    ComPtr<IBitmap> picture;
    EXPECT_EQ(imageHolder->GetImage(picture.put()), S_OK);
    return picture;
}

ComPtr<IImage> shownBy(const ComPtr<IHoleItem> &holder)
{
    ComPtr<IImage> picture;
    EXPECT_TRUE(SUCCEEDED(holder->GetPicture(picture.put())));
    return picture;
}

// The access-event sinks connected to a holder item.
int connectedSinks(const ComPtr<IImage> &holder)
{
    const auto container = As<IConnectionPointContainer>(holder);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(IID_IImageAccessEvents, point.put()), S_OK);
    int sinks = 0;
    dynamic_cast<ConnectionPoint &>(*point).forEachSink<IImageAccessEvents>([&](IImageAccessEvents *) {
        ++sinks;
        return S_OK;
    });
    return sinks;
}

// While it lives every new hole item is one and the same, so the page's second binding of a subject's
// holders finds that holder bound already and fails part-way.
class OneHoleForAll {
public:
    OneHoleForAll()
    {
        s_hole = Make<IImage>(CLSID_HoleItem);
        RegisterComClass(CLSID_HoleItem, [](REFIID riid, void **ppv) { return s_hole->QueryInterface(riid, ppv); });
    }
    ~OneHoleForAll()
    {
        RegisterImagingClasses();
        s_hole = nullptr;
    }
    OneHoleForAll(const OneHoleForAll &) = delete;
    OneHoleForAll &operator=(const OneHoleForAll &) = delete;
    const ComPtr<IImage> &hole() const { return s_hole; }

private:
    static inline ComPtr<IImage> s_hole;
};

class CompositeHolders : public CompositeTest {
protected:
    void SetUp() override
    {
        CompositeTest::SetUp();
        room = folder("Room");
        DesignRecipe page;
        page.items = {{{4, 100, 50, 180, 80, 0}, {}, {{u"area-kind", CString("block")}}, false, &CLSID_CompositeArea}};
        MakeDesign("page", page);
        // Two holders for the same pose (no view: the default view) and one with neither.
        DesignRecipe block{kBlockTemplate, {4, 20, 30, 0}, {}};
        block.items = {{{4, 10, 10, 10, 10, 0}, {}, {{u"poses", CString("Portrait")}}},
                       {{4, 10, 20, 10, 10, 0}, {}, {{u"poses", CString("Portrait")}}},
                       {{4, 10, 25, 5, 5, 0}, {}, {}}};
        MakeDesign("block", block);
        version.Designs.PageLayout = CString("page");
        version.Designs.BlockLayout = CString("block");
    }
    std::unique_ptr<CCompositePage> shown()
    {
        return std::make_unique<CCompositePage>(
            document.get(), std::make_pair(composite("Class", room, version), CString()), CString());
    }
    // A noise picture of that size stored at the number and matched to the subject.
    CString photo(int number, const CString &subjectId, int width, int height, const char *pose = nullptr)
    {
        ImageSource source;
        source.picture = gqvtest::MakeNoisePicture(width, height);
        const CString id = document->StoreImageAt(-2, number, source, 0, {});
        document->MatchImageToItem(number, subjectId);
        if (pose)
            document->SetImagePose(id, CString(pose));
        return id;
    }

    CString room;
    CCompositeVersion version;
};

TEST_F(CompositeHolders, ReducedPicturesKeepTheBudgetAndAreIdentifiedByIt)
{
    const CString ann = subject("Ann", "Able", room);
    const CString id = photo(1, ann, 96, 64);
    const auto page = shown();
    const struct {
        bool reduced;
        INT32 budget;
    } cases[] = {{true, 1000}, {true, 4096}, {false, -1}, {true, -1}};
    QJsonArray input;
    std::vector<QByteArray> identities;
    for (const auto &c : cases) {
        const ComPtr<IImage> holder = page->LoadSubjectPicture(id, {}, c.reduced, c.budget);
        ASSERT_TRUE(holder);
        const ComPtr<IBitmap> picture = heldPicture(holder);
        LONG width = 0, height = 0;
        ASSERT_EQ(picture->GetWidth(&width), S_OK);
        ASSERT_EQ(picture->GetHeight(&height), S_OK);
        if (c.budget != -1) {
            EXPECT_LE(width * height, c.budget);
        }
        EXPECT_GT(width * height, 0);
        identities.push_back(identityHex(holder));
        input.append(QJsonArray{id.qstring(), c.reduced, c.budget});
    }
    const QJsonArray expected = RunPythonJson(R"(
import hashlib, json, struct, sys
out = []
for key, reduced, budget in json.load(sys.stdin):
    data = b"image/draft/\0" + key.encode("utf-16-le") + struct.pack("<ii", int(reduced), budget)
    out.append(hashlib.md5(data).hexdigest())
json.dump(out, sys.stdout)
)",
                                              QJsonDocument(input))
                                    .array();
    ASSERT_EQ(size_t(expected.size()), identities.size());
    for (size_t i = 0; i < identities.size(); ++i)
        EXPECT_EQ(identities[i].toStdString(), expected[int(i)].toString().toStdString()) << i;
    EXPECT_FALSE(page->LoadSubjectPicture(image(2), {}, true, 1000)); // no picture
}

TEST_F(CompositeHolders, HoldersOfOnePoseAndViewAreShared)
{
    version.ImagePose = CString("Fun");
    version.ImageView = CString("Close");
    const CString ann = subject("Ann", "Able", room);
    const auto page = shown();
    CompositionState &state = page->GetModeState(0);
    const CCompositePage::SubjectHolders &holders = page->GetSubjectHolders(state, ann, {});
    const PoseViewPair portrait(CString("Portrait"), CString("Close"));
    const PoseViewPair fun(CString("Fun"), CString("Close"));
    ASSERT_EQ(holders.area.size(), 2u);
    ASSERT_TRUE(holders.area.count(portrait) && holders.area.count(fun));
    // The copy's holders show the shared holder items; the design itself is left as it was.
    const auto items = As<IImageItems>(holders.block);
    ASSERT_TRUE(items);
    std::vector<IImage *> shownPictures;
    for (int32_t k = 0; k < 3; ++k) {
        ComPtr<IImage> item;
        ASSERT_EQ(items->Item(Variant(k), item.put()), S_OK);
        shownPictures.push_back(shownBy(As<IHoleItem>(item)).get());
    }
    EXPECT_EQ(shownPictures[0], As<IImage>(holders.area.at(portrait)).get());
    EXPECT_EQ(shownPictures[1], shownPictures[0]);
    EXPECT_EQ(shownPictures[2], As<IImage>(holders.area.at(fun)).get());
    // The design's own holders show nothing.
    const auto design = As<IImageItems>(page->GetBlockDesign(false));
    for (int32_t k = 0; k < 3; ++k) {
        ComPtr<IImage> item;
        ASSERT_EQ(design->Item(Variant(k), item.put()), S_OK);
        EXPECT_FALSE(shownBy(As<IHoleItem>(item)));
    }
    // Made once per page mode.
    EXPECT_EQ(&page->GetSubjectHolders(state, ann, {}), &holders);
    EXPECT_EQ(u8(CCompositePage::MakeBitmapHolderName(CString("Portrait"), CString("Close"))),
              "bitmap(Portrait,Close)");
}

TEST_F(CompositeHolders, SharedHoldersAndCopiesAreIdentifiedByWhatTheyShow)
{
    version.ImageView = CString("Close");
    const CString ann = subject("Ann", "Able", room);
    const CString key = composite("Class", room, version);
    CCompositePage page(document.get(), {key, CString()}, CString());
    const CCompositePage::SubjectHolders &holders = page.GetSubjectHolders(page.GetModeState(0), ann, {});
    const auto copies = As<IImageItems>(holders.block);
    QJsonArray ours;
    for (const auto &[pair, holder] : holders.area)
        ours.append(QString::fromLatin1(identityHex(As<IImage>(holder))));
    for (int32_t k = 0; k < 3; ++k) {
        ComPtr<IImage> item;
        ASSERT_EQ(copies->Item(Variant(k), item.put()), S_OK);
        ours.append(QString::fromLatin1(identityHex(item)));
    }
    // The job has no final-image modes: the page state is a zero count. The shared holders are
    // nobody's: no picture, four zero bytes.
    const QJsonArray expected =
        RunPythonJson(R"(
import hashlib, json, struct, sys
key, subject, pairs = json.load(sys.stdin)
w = lambda text: text.encode("utf-16-le")
page = hashlib.md5(b"compositepage/\0" + w(key) + b",,," + struct.pack("<i", -1) + b",").digest()
state = struct.pack("<i", 0)
out = [hashlib.md5(page + b"bitmap-holder/" + b"/" + w(pose) + b"," + w(view) + b"/" + state + struct.pack("<i", 0))
       .hexdigest() for pose, view in pairs]
out += [hashlib.md5(page + w(subject) + b"/area-block/" + state).hexdigest()] * 3
json.dump(out, sys.stdout)
)",
                      QJsonDocument(QJsonArray{key.qstring(), ann.qstring(),
                                               QJsonArray{QJsonArray{"", "Close"}, QJsonArray{"Portrait", "Close"}}}))
            .array();
    EXPECT_EQ(ours, expected);
}

// The text of each detail field with its value, in field order, as the details digest reads them.
QJsonArray detailPairs(const CDetailsFields &fields, const CDetailsValues &values)
{
    QJsonArray pairs;
    for (int i = 0; i < fields.GetCount(); ++i) {
        Variant value(values.Get(fields.GetAt(i).id));
        if (value.vt != VT_BSTR)
            value.changeType(VT_BSTR);
        pairs.append(
            QJsonArray{fields.GetAt(i).name.qstring(), value.bstrVal ? CString(value.bstrVal).qstring() : QString()});
    }
    return pairs;
}

TEST_F(CompositeHolders, PartHoldersAreIdentifiedByTheSubjectItsFoldersAndThePair)
{
    // A text value, a value fed as its text, and a subject without detail values.
    const std::vector<CString> subjects{subject("Ann", "Able", room, {{"Colour", Variant(CString("red"))}}),
                                        subject("Bob", "Baker", room, {{"Colour", Variant(int32_t(7))}}),
                                        document->AddItem(room, CString("Nobody"), CDetailsValues())};
    ASSERT_TRUE(document->GetItemDetails(subjects.back()).IsEmpty());
    const CString key = composite("Class", room, version);
    CCompositePage page(document.get(), {key, CString()}, CString());
    const CCompositePage::PoseViewSet pairs{{CString("Portrait"), CString("Close")}, {CString(), CString()}};
    for (const CString &id : subjects) {
        SCOPED_TRACE(u8(id));
        const CCompositePage::HolderMap holders = page.CreatePartHolders(id, "main-bitmap", pairs);
        ASSERT_EQ(holders.size(), 2u);
        QJsonArray ours, keys, folders;
        for (const auto &[pair, holder] : holders) {
            ours.append(QString::fromLatin1(identityHex(As<IImage>(holder))));
            keys.append(QJsonArray{pair.first.qstring(), pair.second.qstring()});
        }
        for (const CString &folderId : document->GetItemFolderIds(id))
            folders.append(
                QJsonArray{folderId.qstring(), document->GetFolderRecord(folderId).name.qstring(),
                           detailPairs(*document->GetFolderDetailFields(), document->GetFolderDetails(folderId))});
        ASSERT_FALSE(folders.isEmpty());
        // The job has no final-image modes (a zero count) and the subject no image (four zero bytes).
        const QJsonArray expected =
            RunPythonJson(R"(
import hashlib, json, struct, sys
request = json.load(sys.stdin)
w = lambda text: text.encode("utf-16-le")
details = lambda pairs: b"".join(w(name) + b"," + w(value) + b";" for name, value in pairs)
page = hashlib.md5(b"compositepage/\0" + w(request["key"]) + b",,," + struct.pack("<i", -1) + b",").digest()
head = page + details(request["details"])
for folder, name, pairs in request["folders"]:
    head += w(folder) + w(name) + b"," + details(pairs)
subject = w(request["subject"])
out = [hashlib.md5(head + b"main-bitmap-holder/" + subject + b"/" + w(pose) + b"," + w(view) + b"/"
                   + struct.pack("<i", 0) + struct.pack("<i", 0)).hexdigest() for pose, view in request["pairs"]]
json.dump(out, sys.stdout)
)",
                          QJsonDocument(QJsonObject{
                              {"key", key.qstring()},
                              {"subject", id.qstring()},
                              {"details", detailPairs(*document->GetItemDetailFields(), document->GetItemDetails(id))},
                              {"folders", folders},
                              {"pairs", keys}}))
                .array();
        EXPECT_EQ(ours, expected);
    }
}

// A subject's picture whose mask leaves nothing of it over a green background: the reduced picture
// shows the background, unless the version says no image background (then the page's white).
TEST_F(CompositeHolders, NoImageBackgroundLeavesTheBackgroundOut)
{
    constexpr QRgb kGreen = qRgb(0, 200, 0);
    const CString ann = subject("Ann", "Able", room);
    const CString id = photo(1, ann, 16, 16);
    CTheDocumentImpl &store = *document->GetImplementation();
    const CString mask = store.AddMask(gqvtest::MakeSolidPicture(16, 16, qRgb(255, 255, 255)).get(), CString(u"all"));
    const CString background =
        document->AddBackground(gqvtest::MakeSolidPicture(16, 16, kGreen).get(), CString(u"sky"));
    document->SetImageMask(id, mask);
    document->SetImageMaskOn(id, true);
    document->SetImageBackground(id, background);
    document->SetImageBackgroundOn(id, true);
    for (const bool none : {false, true}) {
        SCOPED_TRACE(none);
        version.Designs.DesignFlags = none ? DWORD(CCompositeDesigns::NoImageBackground) : 0;
        const auto page = shown();
        const ComPtr<IImage> holder = page->LoadSubjectPicture(id, {}, true, 4096);
        ASSERT_TRUE(holder);
        const ComPtr<IBitmap> drawn = RenderPageToDevice(document.get(), holder.get(), 32, 32);
        ASSERT_TRUE(drawn);
        const QString path = templates.filePath(none ? "none.png" : "background.png");
        ASSERT_EQ(drawn->SaveFile(path.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
        const QImage pixels(path);
        EXPECT_EQ(QColor(pixels.pixel(16, 16)), none ? QColor(Qt::white) : QColor(kGreen));
    }
}

TEST_F(CompositeHolders, PrintModeBindsTheAreaHoldersAtOnce)
{
    const CString ann = subject("Ann", "Able", room);
    const CString id = photo(1, ann, 32, 32, "Portrait");
    const auto page = shown();
    page->GetSubjectHolders(page->GetModeState(0), ann, {});
    EXPECT_TRUE(page->GetInfoSourceImages().empty()); // the screen fills them step by step
    page->GetSubjectHolders(page->GetModeState(2), ann, {});
    EXPECT_EQ(page->GetInfoSourceImages(), ImageKeySet{id});
}

TEST_F(CompositeHolders, PageHoldersAreBoundUntilReleased)
{
    const CString ann = subject("Ann", "Able", room);
    const CString id = photo(1, ann, 16, 16, "Portrait");
    const auto page = shown();
    CompositionState &state = page->GetModeState(0);
    const PoseViewPair portrait(CString("Portrait"), CString());
    state.pagePairs = {portrait};
    const ComPtr<IImage> holder = As<IImage>(page->GetSubjectHolders(state, ann, {}).page.at(portrait));
    EXPECT_EQ(page->GetInfoSourceImages(), ImageKeySet{id});
    const auto bind = [&] { page->SetImageFromHolderWithCrop(holder.get(), 0, {id, CString()}, {}, 0); };
    EXPECT_THROW(bind(), std::exception); // bound already
    page->ReleaseSubjectHolders(state);
    EXPECT_TRUE(state.subjectHolders.empty());
    EXPECT_NO_THROW(bind());
    page->ReleaseImageEvents(holder.get());
}

TEST_F(CompositeHolders, AFailedBindingLeavesNoHolderBound)
{
    const CString ann = subject("Ann", "Able", room);
    photo(1, ann, 16, 16, "Portrait");
    photo(2, ann, 16, 16, "Fun");
    const PoseViewPair portrait(CString("Portrait"), CString()), fun(CString("Fun"), CString());
    const struct {
        const char *what;
        INT32 mode;
        CCompositePage::PoseViewSet pagePairs;
    } cases[] = {
        {"the second page holder fails", 0, {portrait, fun}},
        {"the area holders fail after the page holder", 2, {portrait}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto page = shown();
        CompositionState &state = page->GetModeState(c.mode);
        state.pagePairs = c.pagePairs;
        {
            const OneHoleForAll one;
            try {
                page->GetSubjectHolders(state, ann, {});
                ADD_FAILURE() << "no exception";
            } catch (const CMyException &e) {
                EXPECT_EQ(e.GetResult(), E_UNEXPECTED);
            }
            EXPECT_TRUE(state.subjectHolders.empty());
            EXPECT_EQ(connectedSinks(one.hole()), 0);
            LONG answer = 7;
            ASSERT_EQ(page->GetImageAccessEvents()->OnRequestPicture(As<IHoleItem>(one.hole()).get(), &answer), S_OK);
            EXPECT_EQ(answer, 0) << "the page still answers for the holder";
        }
        // With holder items of their own the subject's holders bind whole.
        const CCompositePage::SubjectHolders &holders = page->GetSubjectHolders(state, ann, {});
        ASSERT_EQ(holders.page.size(), c.pagePairs.size());
        for (const auto &[pair, holder] : holders.page)
            EXPECT_EQ(connectedSinks(As<IImage>(holder)), 1);
        for (const auto &[pair, holder] : holders.area)
            EXPECT_EQ(connectedSinks(As<IImage>(holder)), c.mode == 2 ? 1 : 0);
        const CCompositePage::HolderMap bound[] = {holders.page, holders.area};
        page->ReleaseSubjectHolders(state);
        for (const CCompositePage::HolderMap &map : bound)
            for (const auto &[pair, holder] : map)
                EXPECT_EQ(connectedSinks(As<IImage>(holder)), 0);
    }
}

TEST_F(CompositeHolders, AFailedBuildKeepsNoneOfTheRecordsItMade)
{
    // One picture holder per subject. Ann's record is made before the build; in the build Bob's
    // holder binds and Cy's, the same item, fails.
    DesignRecipe single{kBlockTemplate, {4, 20, 30, 0}, {}};
    single.items = {{{4, 10, 15, 10, 10, 0}, {}, {}}};
    MakeDesign("single", single);
    version.Designs.BlockLayout = CString("single");
    const CString ann = subject("Ann", "Able", room);
    const CString bob = subject("Bob", "Baker", room);
    const CString cy = subject("Cy", "Cole", room);
    photo(1, ann, 16, 16);
    photo(2, bob, 16, 16);
    photo(3, cy, 16, 16);
    const auto page = shown();
    ASSERT_TRUE(page->PrepareLayout(false));
    page->WaitForArrangements();
    CompositionState &print = page->GetModeState(2);
    const CCompositePage::HolderMap kept = page->GetSubjectHolders(print, ann, {}).area;
    ASSERT_EQ(kept.size(), 1u);
    {
        const OneHoleForAll one;
        try {
            page->GetComposition(2);
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_UNEXPECTED);
        }
    }
    EXPECT_EQ(print.buildState, CompositionState::Failed);
    ASSERT_EQ(print.subjectHolders.size(), 1u);
    EXPECT_EQ(print.subjectHolders.count(ann), 1u);
    EXPECT_EQ(connectedSinks(As<IImage>(kept.begin()->second)), 1);
}

// The holders of a subject's block copy as a build binds them and as a lone request does: the copies
// of the same items, nested ones too, with the same identities, each showing the subject's shared
// holder of its pair, identified alike.
TEST_F(CompositeHolders, ABuildFindsEveryHolderOfEachCopyAsALoneRequestDoes)
{
    // A holder asking for a pose and one inside a group.
    DesignRecipe block{kBlockTemplate, {4, 20, 30, 0}, {}};
    block.items = {{{4, 10, 10, 10, 10, 0}, {}, {{u"poses", CString("Portrait")}}}};
    MakeDesign("grouped", block, [](const ComPtr<IImageItems> &items) {
        const auto group = Make<IImageItems>(CLSID_ImageDocument);
        const PageSize size{4, 10, 10, 0};
        ASSERT_EQ(As<IImage>(group)->SetSize(&size), S_OK);
        const THvzFrame inner{4, 5, 5, 4, 4, 0};
        ASSERT_EQ(group->Add(Variant(CString("inner")), u"inner", &inner, nullptr, Make<IImage>(CLSID_HoleItem).get()),
                  S_OK);
        const THvzFrame frame{4, 10, 20, 10, 10, 0};
        ASSERT_EQ(items->Add(Variant(CString("group")), u"group", &frame, nullptr, As<IImage>(group).get()), S_OK);
    });
    version.Designs.BlockLayout = CString("grouped");
    const CString ann = subject("Ann", "Able", room);
    const CString bob = subject("Bob", "Baker", room);
    photo(1, ann, 16, 16);
    photo(2, bob, 16, 16);
    const CString key = composite("Class", room, version);
    CCompositePage built(document.get(), {key, CString()}, CString());
    ASSERT_TRUE(built.GetComposition(0));
    // The lone request prepares the composition as the build did, so that it makes the subjects'
    // holders of the same pairs; its holders digest the details and folders the build kept.
    CCompositePage alone(document.get(), {key, CString()}, CString());
    alone.PrepareComposition(alone.GetModeState(0), &alone, CCompositePage::PlainBuild);
    // The top holder, else the group's.
    const auto holderAt = [](const ComPtr<IImage> &copy, bool nested) {
        ComPtr<IImage> item;
        EXPECT_EQ(As<IImageItems>(copy)->Item(Variant(CString(nested ? "group" : "item0")), item.put()), S_OK);
        if (nested) {
            ComPtr<IImage> inner;
            EXPECT_EQ(As<IImageItems>(item)->Item(Variant(int32_t(0)), inner.put()), S_OK);
            item = inner;
        }
        return item;
    };
    for (const CString &subjectId : {ann, bob}) {
        const CCompositePage::SubjectHolders &ours = built.GetModeState(0).subjectHolders.at(subjectId);
        const CCompositePage::SubjectHolders &theirs = alone.GetSubjectHolders(alone.GetModeState(0), subjectId, {});
        for (const bool nested : {false, true}) {
            SCOPED_TRACE(nested ? "nested" : "top");
            const ComPtr<IImage> mine = holderAt(ours.block, nested);
            EXPECT_EQ(identityHex(mine), identityHex(holderAt(theirs.block, nested)));
            const ComPtr<IImage> shown = shownBy(As<IHoleItem>(mine));
            EXPECT_EQ(identityHex(shown), identityHex(shownBy(As<IHoleItem>(holderAt(theirs.block, nested)))));
            const auto pair = std::find_if(ours.area.begin(), ours.area.end(), [&](const auto &entry) {
                return As<IImage>(entry.second).get() == shown.get();
            });
            ASSERT_NE(pair, ours.area.end());
            EXPECT_EQ(u8(pair->first.first), nested ? "" : "Portrait");
        }
    }
    // The design's own holders stay empty.
    ComPtr<IImage> designHolder;
    ASSERT_EQ(As<IImageItems>(built.GetBlockDesign(false))->Item(Variant(int32_t(0)), designHolder.put()), S_OK);
    EXPECT_FALSE(shownBy(As<IHoleItem>(designHolder)));
}

TEST_F(CompositeHolders, RelativePlacementsScaleByTheSubjectsHeights)
{
    CDetailsFields fields = *document->GetItemDetailFields();
    CDetailsField height;
    height.id = CString("height");
    height.name = CString("Height");
    fields.Add(height);
    document->SetItemDetailFields(fields);
    const CString tall = subject("Ann", "Able", room);
    const CString small = subject("Bob", "Baker", room);
    const CString tallImage = photo(1, tall, 16, 16, "Portrait");
    const CString smallImage = photo(2, small, 16, 16, "Portrait");
    ASSERT_TRUE(document->SetItemHeight(tall, CString("150")));
    ASSERT_TRUE(document->SetItemHeight(small, CString("100")));
    CImageMarks marks;
    marks.head = 0.8;
    marks.feet = 0.1;
    for (const CString &id : {tallImage, smallImage})
        document->SetImageMarks(id, marks);
    version.Designs.PlaceHead = 0.1; // the cell spans 0.9 down to 0.3
    version.Designs.PlaceFeet = 0.3;
    const auto page = shown();
    const PoseViewPair portrait(CString("Portrait"), CString());
    // The tallest subject's marks span the cell; the crop keeps two decimals.
    const double tallZoom = 0.6 / 0.7;
    const double smallZoom = 100.0 / 150.0 * 0.6 / 0.7;
    constexpr double kCropStep = 0.005;
    EXPECT_NEAR(page->GetSubjectPlacement(tallImage, portrait).zoom, tallZoom, kCropStep);
    EXPECT_NEAR(page->GetSubjectPlacement(smallImage, portrait).zoom, smallZoom, kCropStep);
    // The feet stay on the cell's bottom: (0.5 - 0.3) - (0.5 - 0.1) x zoom.
    EXPECT_NEAR(page->GetSubjectPlacement(smallImage, portrait).offsetY, 0.2 - 0.4 * smallZoom, kCropStep);
}

TEST_F(CompositeHolders, AMissingBlockDesignStoresNoRecord)
{
    version.Designs.BlockLayout = CString("later");
    const CString ann = subject("Ann", "Able", room);
    const auto page = shown();
    CompositionState &state = page->GetModeState(0);
    try {
        page->GetSubjectHolders(state, ann, {});
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_FAIL);
    }
    EXPECT_TRUE(state.subjectHolders.empty());
}

TEST_F(CompositeHolders, FillStepsFillOneSubjectEachAndPassOverTheRest)
{
    const CString a = subject("Ann", "Able", room);
    const CString b = subject("Bob", "Baker", room);
    const CString c = subject("Cy", "Cole", room);
    const IdList order = document->SortItemIds(CIdSet{a, b, c}, CItemsSort());
    // The first has an image without a picture, the second a photo, the third no image at all.
    // Its crop asks for a trim, which a missing picture is never given.
    const CString bare = image(1);
    document->MatchImageToItem(1, order[0]);
    CImageCropScale trimmed;
    trimmed.aspect = true;
    trimmed.aspectX = 4;
    trimmed.aspectY = 5;
    document->SetImageCropScale(bare, trimmed);
    const CString id = photo(2, order[1], 64, 64);
    const auto page = shown();
    ASSERT_TRUE(page->PrepareLayout(false));
    ASSERT_EQ(page->GetFeaturedSubjects(), std::vector<CString>(order.begin(), order.end()));
    INT32 progress = -5;
    ASSERT_TRUE(page->FillStep(&progress));
    EXPECT_EQ(progress, 0);
    EXPECT_TRUE(page->GetModeState(0).subjectHolders.empty()); // the first call fills nothing
    ASSERT_TRUE(page->FillStep(&progress));
    EXPECT_EQ(progress, 1);
    // The picture-less image shows nothing and counts as filled: the fill moves on.
    for (const auto &[pair, holder] : page->GetModeState(0).subjectHolders.at(order[0]).area)
        EXPECT_FALSE(shownBy(holder));
    ASSERT_TRUE(page->FillStep(&progress));
    EXPECT_EQ(progress, 2);
    const CCompositePage::SubjectHolders &filled = page->GetModeState(0).subjectHolders.at(order[1]);
    for (const auto &[pair, holder] : filled.area) {
        const ComPtr<IImage> picture = shownBy(holder);
        ASSERT_TRUE(picture);
        EXPECT_EQ(identityHex(picture), identityHex(page->LoadSubjectPicture(id, {}, true, 524288)));
    }
    // The third subject has nothing to fill: the steps end.
    EXPECT_FALSE(page->FillStep(&progress));
    EXPECT_FALSE(page->FillStep(&progress));
    EXPECT_EQ(progress, 2);
    (void)bare;
}

TEST_F(CompositeHolders, SubjectsAlreadyFilledArePassedOver)
{
    const CString a = subject("Ann", "Able", room);
    const CString b = subject("Bob", "Baker", room);
    const IdList order = document->SortItemIds(CIdSet{a, b}, CItemsSort());
    photo(1, order[0], 16, 16);
    photo(2, order[1], 16, 16);
    const auto page = shown();
    ASSERT_TRUE(page->PrepareLayout(false));
    ASSERT_TRUE(page->FillSubjectHolders(order[0], page->GetPictureBudget()));
    EXPECT_FALSE(page->FillSubjectHolders(order[0], page->GetPictureBudget()));
    INT32 progress = -1;
    ASSERT_TRUE(page->FillStep(&progress));
    ASSERT_TRUE(page->FillStep(&progress));
    EXPECT_EQ(progress, 2); // the first subject was passed over in the same call
    EXPECT_FALSE(page->FillStep(&progress));
}

// While it lives, loading the one image's picture raises: the store asks it for the chroma key of
// every image without a key of its own as it loads the picture.
class FailingKeyProvider : public ChromaKeyProvider {
public:
    FailingKeyProvider(CTheDocumentImpl &store, const CString &imageId) : m_store(store), m_imageId(imageId)
    {
        m_store.SetChromaKeyProvider(this);
    }
    ~FailingKeyProvider() override { m_store.SetChromaKeyProvider(nullptr); }
    FailingKeyProvider(const FailingKeyProvider &) = delete;
    FailingKeyProvider &operator=(const FailingKeyProvider &) = delete;
    ChromaKeyParameters GetChromaKey(const CString &imageId) override
    {
        if (imageId == m_imageId) {
            ++failures;
            throw CMyException(E_FAIL, "E_FAIL", "keyprovider", 1);
        }
        return {};
    }
    int failures = 0;

private:
    CTheDocumentImpl &m_store;
    CString m_imageId;
};

TEST_F(CompositeHolders, ASubjectWhoseFillRaisesIsPassedOver)
{
    const CString a = subject("Ann", "Able", room);
    const CString b = subject("Bob", "Baker", room);
    const CString c = subject("Cy", "Cole", room);
    const IdList order = document->SortItemIds(CIdSet{a, b, c}, CItemsSort());
    photo(1, order[0], 16, 16);
    FailingKeyProvider provider(store(), photo(2, order[1], 16, 16));
    photo(3, order[2], 16, 16);
    const auto page = shown();
    ASSERT_TRUE(page->PrepareLayout(false));
    const auto shows = [&](const CString &subject) {
        const auto record = page->GetModeState(0).subjectHolders.find(subject);
        bool any = false;
        if (record != page->GetModeState(0).subjectHolders.end())
            for (const auto &[pair, holder] : record->second.area)
                any = any || shownBy(holder);
        return any;
    };
    INT32 progress = -1;
    ASSERT_TRUE(page->FillStep(&progress)); // starts
    ASSERT_TRUE(page->FillStep(&progress));
    EXPECT_EQ(progress, 1);
    EXPECT_TRUE(shows(order[0]));
    // The second subject raises: the same step goes on to the third and fills it.
    ASSERT_TRUE(page->FillStep(&progress));
    EXPECT_EQ(progress, 3);
    EXPECT_EQ(provider.failures, 1);
    EXPECT_FALSE(shows(order[1]));
    EXPECT_TRUE(shows(order[2]));
    // Its holders stay for the renderer, which asks for the pictures when it draws them.
    EXPECT_EQ(page->GetModeState(0).subjectHolders.count(order[1]), 1u);
    // The steps end and do not try the failed subject again.
    EXPECT_FALSE(page->FillStep(&progress));
    EXPECT_FALSE(page->FillStep(&progress));
    EXPECT_EQ(progress, 3);
    EXPECT_EQ(provider.failures, 1);
}

} // namespace
} // namespace compositetest
