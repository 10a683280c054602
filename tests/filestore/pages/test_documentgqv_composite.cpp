// Composite pages in the job file: their events, the subjects a page covers, and the holder frames
// of their versions kept as tweaks in "@Tweaks".
#include "tests/filestore/pages/pagestest.h"

#include "model/graphics/graphicvalue.h"

namespace gqvtest {
namespace {

using CompositeTest = PagesTest;

TEST_F(CompositeTest, CreatingRaisesTheSettersEventsInOrder)
{
    const CString page =
        store().CreateCompositePage({CString("Class"), CString("t")}, CItemsSet(true), CCompositeVersions());
    const std::string id = Text(page);
    // Seven events: AddComposite once, then for name, items and versions a general
    // CompositeChanged followed by the particular one, 1 + 3 x 2. Listeners may rely on the
    // general event coming first in each pair.
    EXPECT_EQ(pageEvents.names,
              (std::vector<std::string>{"AddComposite:" + id, "CompositeChanged:" + id, "CompositeNameChanged:" + id,
                                        "CompositeChanged:" + id, "CompositeItemsChanged:" + id,
                                        "CompositeChanged:" + id, "CompositeVersionsChanged:" + id}));
    EXPECT_EQ(Text(store().GetCompositePageDescription(page).second), "t");
    EXPECT_TRUE(store().IsModified());
}

TEST_F(CompositeTest, KeysFollowTheRecord)
{
    const CString page = store().CreateCompositePage({}, CItemsSet(), CCompositeVersions());
    ASSERT_TRUE(store().SaveJob());
    // Together with the save above this clears what creating the page left behind, so the checks
    // below see the key calls alone.
    pageEvents.names.clear();
    // Giving a page its key raises no event but marks the job as modified, as the key has to reach
    // the file. Asking for it afterwards returns the same key.
    const CString quiet = store().EnsureCompositePageKey(page);
    EXPECT_TRUE(pageEvents.names.empty());
    EXPECT_TRUE(store().IsModified());
    EXPECT_EQ(store().GetCompositePageKey(page), quiet);
    const CString renewed = store().RenewCompositePageKey(page);
    EXPECT_EQ(store().FindCompositePageByKey(renewed), page);
    // A renewed key replaces the old one: the page is found by the new key alone.
    EXPECT_TRUE(store().FindCompositePageByKey(quiet).IsEmpty());
    // An id that belongs to no page gives an empty arrangement and no failure.
    EXPECT_TRUE(store().GetCompositeArrangement(CString("any")).IsEmpty());
}

TEST_F(CompositeTest, SubjectsOfAPage)
{
    // F1 holds s1 and s2, F2 holds s3, and s4 lies in no folder.
    const CString f1 = store().AddFolder(CString(), CString("F1"), CDetailsValues());
    const CString f2 = store().AddFolder(CString(), CString("F2"), CDetailsValues());
    const CString gone = store().AddFolder(CString(), CString("Gone"), CDetailsValues());
    const CString s1 = store().AddItem(f1, CString("s1"), CDetailsValues());
    const CString s2 = store().AddItem(f1, CString("s2"), CDetailsValues());
    const CString s3 = store().AddItem(f2, CString("s3"), CDetailsValues());
    const CString s4 = store().AddItem(CString(), CString("s4"), CDetailsValues());
    // The id stays in use below, among the included and the excluded folders, to show that a
    // folder that no longer exists adds and removes nothing.
    store().DeleteFolder(gone);
    // Only s1 and s3 have images, so withoutImage is what remains of a page's subjects without
    // these two.
    pages().withImages = {s1, s3};
    struct Case {
        const char *what;
        std::vector<CString> inFolders, inSubjects, outFolders, outSubjects;
        CIdSet folderOverrides, subjectOverrides;
        CIdSet all, withoutImage, overridden;
    };
    // The empty folder id covers the whole job, s4 included. In the second case F1 gives s1 and
    // s2, and s4 is named itself; the override on F1 reaches s1 and s2, while the one on s3 counts
    // for nothing as s3 is not on the page. In the third, leaving out F2 removes s3.
    const Case cases[] = {
        {"every subject but one", {CString()}, {}, {}, {s2}, {}, {}, {s1, s3, s4}, {s4}, {}},
        {"a folder and a subject",
         {f1, gone},
         {s4, CString("unknown")},
         {},
         {},
         {f1},
         {s3},
         {s1, s2, s4},
         {s2, s4},
         {s1, s2}},
        {"excluding a folder", {CString()}, {}, {f2, gone}, {}, {}, {s4}, {s1, s2, s4}, {s2, s4}, {s4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CItemsSet objects;
        objects.includedFolders = c.inFolders;
        objects.includedSubjects = c.inSubjects;
        objects.excludedFolders = c.outFolders;
        objects.excludedSubjects = c.outSubjects;
        // firstIds takes the folders with overrides and secondIds the subjects; swapped, neither
        // would match an id of its kind.
        objects.firstIds = c.folderOverrides;
        objects.secondIds = c.subjectOverrides;
        // A page of its own for each case, so no case sees the subjects of another.
        const CString page = store().CreateCompositePage({}, objects, CCompositeVersions());
        const CompositeMembers members = store().GetCompositeSubjects(page);
        EXPECT_EQ(members.all, c.all);
        EXPECT_EQ(members.withoutImage, c.withoutImage);
        EXPECT_EQ(members.overridden, c.overridden);
    }
}

// A design of named image holders at the frames' centres x.
ComPtr<IImageItems> designOf(std::initializer_list<std::pair<const wchar_t *, double>> items)
{
    const auto design = CreateImagingObject<IImageItems>(CLSID_ImageDocument);
    for (const auto &[name, cx] : items) {
        hvzImage::THvzFrame frame;
        frame.units = 4;
        frame.cx = cx;
        // A third of most values has no exact binary or short decimal form, so the checks after
        // saving notice any loss of precision.
        frame.cy = cx / 3;
        frame.w = 0.1;
        frame.h = 1e-9;
        frame.rotation = 0.3;
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(design->Add(Variant(), reinterpret_cast<LPCWSTR>(name), &frame, nullptr,
                              CreateImagingObject<IImage>(CLSID_ImageHolder).get()),
                  S_OK);
    }
    return design;
}

// Items are counted from 0 in the order designOf added them.
double centreOf(IImageItems *design, int index)
{
    hvzImage::THvzFrame frame;
    EXPECT_EQ(design->GetItemFrame(Variant{int32_t(index)}, &frame), S_OK);
    return frame.cx;
}

TEST_F(CompositeTest, TweaksOfTwoVersionsStayApartAcrossSaving)
{
    const CString page = store().CreateCompositePage({}, CItemsSet(), CCompositeVersions());
    // The two versions differ only in case and must not fall together.
    const CompositeTweakKey first(page, CString("v1")), second(page, CString("V1"));
    // The third argument is the static design and the fifth the rotated one; a null design leaves
    // what is stored for it alone. After the next call "v1" has 1.5 static, as set here, and 3.5
    // rotated in place of 2.5.
    store().SetCompositePageTweaks(first, nullptr, designOf({{L"h", 1.5}}).get(), nullptr,
                                   designOf({{L"h", 2.5}}).get());
    // Only the rotated design given: the static frames stay as they were.
    store().SetCompositePageTweaks(first, nullptr, nullptr, nullptr, designOf({{L"h", 3.5}}).get());
    store().SetCompositePageTweaks(second, nullptr, designOf({{L"h", 7.25}, {L"k", 0.1}}).get(), nullptr, nullptr);
    saveAndReopen();

    const QJsonObject composite = decodePages().value("#Composite").toObject();
    const QJsonObject tweaks = composite.value("@Tweaks").toObject();
    EXPECT_EQ(tweaks.value("store_word").toInt(), 0x0100);
    EXPECT_EQ(tweaks.value("rest").toInt(), 0);
    const QJsonArray entries = tweaks.value("entries").toArray();
    ASSERT_EQ(entries.size(), 2);
    // Version keys in case-sensitive order: "V1" before "v1".
    EXPECT_EQ(Text(entries.at(0).toObject().value("version")), "V1");
    // The array follows the frame: units at 0, cx at 1, cy at 2, h at 4 and rotation at 5. The
    // comparisons are exact, so the doubles must come through the file unrounded.
    const QJsonArray k = entries.at(0).toObject().value("static").toObject().value("k").toArray();
    EXPECT_EQ(k.at(0).toInt(), 4);
    EXPECT_EQ(k.at(1).toDouble(), 0.1);
    EXPECT_EQ(k.at(2).toDouble(), 0.1 / 3);
    EXPECT_EQ(k.at(4).toDouble(), 1e-9);
    EXPECT_EQ(k.at(5).toDouble(), 0.3);
    const QJsonObject v1 = entries.at(1).toObject();
    EXPECT_EQ(v1.value("static").toObject().value("h").toArray().at(1).toDouble(), 1.5);
    EXPECT_EQ(v1.value("rotated").toObject().value("h").toArray().at(1).toDouble(), 3.5);

    // Fresh designs with every centre at 0, so a centre that moves can only have come from the
    // tweaks.
    const auto staticDesign = designOf({{L"h", 0}, {L"k", 0}});
    const auto rotatedDesign = designOf({{L"h", 0}});
    pageEvents.names.clear();
    store().ApplyCompositeTweaks(first, staticDesign.get(), rotatedDesign.get());
    EXPECT_EQ(centreOf(staticDesign.get(), 0), 1.5);
    // Frames are matched by item name within one version: "k" has a tweak in "V1" but none in
    // "v1", so it stays at 0.
    EXPECT_EQ(centreOf(staticDesign.get(), 1), 0);
    EXPECT_EQ(centreOf(rotatedDesign.get(), 0), 3.5);
    // Applying tweaks changes the designs passed in and not the job, so no page event is raised.
    EXPECT_TRUE(pageEvents.names.empty());
    EXPECT_TRUE(store().HasCompositePageTweaks(second));
    // The key without a version is an entry of its own and does not stand for the versions of the
    // page.
    EXPECT_FALSE(store().HasCompositePageTweaks(CompositeTweakKey(page)));
}

TEST_F(CompositeTest, TweaksStreamGoesWithTheLastTweaks)
{
    const CString page = store().CreateCompositePage({}, CItemsSet(), CCompositeVersions());
    store().SetCompositePageTweaks(CompositeTweakKey(page), nullptr, designOf({{L"h", 1}}).get(), nullptr, nullptr);
    ASSERT_TRUE(store().SaveJob());
    EXPECT_TRUE(decodePages().value("#Composite").toObject().contains("@Tweaks"));

    pageEvents.names.clear();
    // There is nothing under this version, so the call does nothing: no event, and the job stays
    // unmodified.
    store().DeleteCompositePageTweaks(CompositeTweakKey(page, CString("none")));
    EXPECT_TRUE(pageEvents.names.empty());
    EXPECT_FALSE(store().IsModified());
    store().DeleteCompositePageTweaks(CompositeTweakKey(page));
    EXPECT_EQ(pageEvents.names, std::vector<std::string>{"CompositeChanged:" + Text(page)});
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject composite = decodePages().value("#Composite").toObject();
    // With the last tweaks gone the stream itself is removed and not left behind empty.
    EXPECT_EQ(composite.value("elements").toArray(), QJsonArray{"@List"});
}

TEST_F(CompositeTest, TweaksWithoutTheListAreNotRead)
{
    const CString page = store().CreateCompositePage({}, CItemsSet(), CCompositeVersions());
    store().SetCompositePageTweaks(CompositeTweakKey(page), nullptr, designOf({{L"h", 1}}).get(), nullptr, nullptr);
    ASSERT_TRUE(store().SaveJob());
    // Closed first, so that the tool works on a finished file which the store no longer holds
    // open.
    ASSERT_TRUE(store().CloseJob());
    const QString without = dir.filePath("without.gqv");
    // Builds a second job file from the first; null for "#Composite/@List" leaves that stream out.
    RunJobFileTool({"rebuild", without, jobPath().qstring()},
                   QJsonDocument(QJsonObject{{"#Composite/@List", QJsonValue::Null}}).toJson());
    ASSERT_TRUE(store().OpenJob(CString(without), 0));
    EXPECT_TRUE(store().GetCompositePages().isEmpty());
    // The key still names the page that had tweaks when saved. Without the list there is no such
    // page, and its tweaks are not taken up either.
    EXPECT_FALSE(store().HasCompositePageTweaks(CompositeTweakKey(page)));
}

} // namespace
} // namespace gqvtest
