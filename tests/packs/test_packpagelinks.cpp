// The group and composite pages a subject's pack page places: one page per reference, the page
// kinds, and the child cut marks against a Python reference of the mapping.
#include "tests/packs/packpageitemtest.h"

#include "filestore/documentgqv.h"
#include "groups/page/grouppage.h"
#include "tests/document/storetest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace packpagetest;

constexpr int kGroupTemplate = 4;
constexpr int kCompositeTemplate = 5;

// A job file store whose subjects have the group and composite pages a test lists by sub-type
// (the job file keeps no such link of its own).
class LinkingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    IdList FindSubjectGroupPages(const CString &subjectId, const CString &subType) override
    {
        return groups[{subjectId, subType}];
    }
    IdList FindSubjectCompositePages(const CString &subjectId, const CString &subType) override
    {
        return composites[{subjectId, subType}];
    }
    static inline std::map<std::pair<CString, CString>, IdList> groups;
    static inline std::map<std::pair<CString, CString>, IdList> composites;
};

class PackPageLinks : public PackPageTest {
protected:
    void SetUp() override
    {
        document->Detach(&events);
        document = std::make_unique<CTheDocument>(2);
        document->Attach(&events);
        PackPageTest::SetUp();
        room = folder("Room 1");
        ann = subject("Ann", "Lee", room);
    }
    void TearDown() override
    {
        PackPageTest::TearDown();
        LinkingStore::groups.clear();
        LinkingStore::composites.clear();
    }

    // A group of the room on the design "<key>" (landscape size given, portrait turned) with a
    // further version "Spring"; linked to Ann under the sub-type.
    CString LinkedGroup(const char *design, const PageSize &landscape, const char *subType,
                        const CCutMarks &marks = CCutMarks())
    {
        MakeTemplate(design, kGroupTemplate, landscape, {}, true, marks);
        CGroupVersions versions;
        versions.base.PageLayout = CString(design);
        CGroupVersion spring;
        spring.PageLayout = CString(design);
        spring.Code = CString(u"Spring");
        versions.AddVersion(spring);
        const CString key =
            document->CreateGroupPage(room, {CString(u"Class"), CString()}, versions, CGroupCopies(), CGroupImages());
        LinkingStore::groups[{ann, CString(subType)}].push_back(key);
        return key;
    }

    // A composite of the room on the page design "<key>"; linked to Ann under the sub-type.
    CString LinkedComposite(const char *design, const char *subType)
    {
        MakeTemplate(design, kCompositeTemplate, {kInches, 8, 10, 0}, {});
        CItemsSet objects;
        objects.includedFolders.push_back(room);
        CCompositeVersions versions;
        versions.First.Designs.PageLayout = CString(design);
        const CString key = document->CreateCompositePage({CString(u"Class"), CString()}, objects, versions);
        LinkingStore::composites[{ann, CString(subType)}].push_back(key);
        return key;
    }

    std::unique_ptr<CPackPageItem> Page(const char *layout)
    {
        return std::make_unique<CPackPageItem>(document.get(), Entry({2, ann}, layout), 0);
    }

    static HoleRecipe Area(int kind, const char *subType, const THvzFrame &frame,
                           std::vector<std::pair<const char16_t *, Variant>> options = {}, LONG fit = 0)
    {
        HoleRecipe hole;
        hole.fillMode = fit;
        hole.frame = frame;
        hole.pageKind = kind;
        hole.label = CString(subType);
        hole.properties = std::move(options);
        return hole;
    }

    ScopedStoreKinds kinds{factoryOf<LinkingStore>()};
    CString room, ann;
};

TEST_F(PackPageLinks, OnePagePerReferenceAndAnotherVersionMakesASecond)
{
    LinkedGroup("G", {kInches, 6, 4, 0}, "class");
    LinkedComposite("C", "class");
    MakeTemplate("L", kLayoutTemplate, {kInches, 10, 8, 0},
                 {Area(1, "class", {kInches, 5, 4, 2, 2, 0}), Area(2, "class", {kInches, 3, 2, 4, 3, 0}),
                  Area(2, "class", {kInches, 7, 2, 4, 3, 0}),
                  Area(2, "class", {kInches, 3, 6, 4, 3, 0}, {{u"version", Variant(CString(u"Spring"))}}),
                  Area(2, "club", {kInches, 7, 6, 4, 3, 0})});
    const auto page = Page("L");
    std::vector<std::shared_ptr<CPage>> children = page->GetChildPages();
    ASSERT_EQ(children.size(), 3u);
    std::vector<CPackPageItem::Placement> placements = page->GetPlacements();
    ASSERT_EQ(placements.size(), 5u);
    const std::shared_ptr<CPage> composite = placements[0].page;
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->GetPageTypes(), std::set<INT32>{2});
    placements.erase(placements.begin());
    EXPECT_EQ(placements[0].page, placements[1].page);
    EXPECT_NE(placements[2].page, placements[0].page);
    EXPECT_FALSE(placements[3].page); // no "club" page: cached as none
    // The cache's order: the composite (kind 1) first, then the option text "..." before
    // "...|version=Spring|".
    EXPECT_EQ(children[0], composite);
    EXPECT_EQ(children[1], placements[0].page);
    EXPECT_EQ(children[2], placements[2].page);
    children.erase(children.begin());
    EXPECT_EQ(page->GetPageTypes(), (std::set<INT32>{1, 2, 3})) << "1, a composite (2) and a group page (3)";
    // The pages are the group's versions, made for the subject.
    EXPECT_NE(children[0]->GetDigest(), children[1]->GetDigest());
    EXPECT_EQ(children[0]->GetOwnerID(), children[1]->GetOwnerID());
    // Asked again, the same pages.
    EXPECT_EQ(page->GetChildPages().size(), 3u);
    EXPECT_EQ(page->GetChildPages()[1], children[0]);
}

TEST_F(PackPageLinks, ChildCutMarksMapTheLinkedPagesMarksOntoTheirPlacements)
{
    CCutMarks marks;
    marks.Horizontal = true;
    marks.Units = kInches;
    marks.Marks = {{1.5, true, false}, {4.5, false, false}};
    LinkedGroup("G", {kInches, 6, 4, 0}, "class", marks);
    const std::vector<std::pair<THvzFrame, int>> placed = {
        {{kInches, 3, 2, 4, 4, 0}, 1},    // fit: 4 x 2.667, centred
        {{kInches, 5, 5, 3, 3, 0}, 2},    // fill: 4.5 x 3
        {{kInches, 4, 7, 6, 4, 0}, 0},    // as placed, at the page's own size
        {{kInches, 8, 7, 2, 2, 0.25}, 1}, // turned: no marks
    };
    std::vector<HoleRecipe> holes;
    for (const auto &[frame, fit] : placed)
        holes.push_back(Area(2, "class", frame, {}, fit));
    holes.push_back(Area(2, "class", {kInches, 8, 2, 2, 2, 0}, {{u"ignore-cutmarks", Short(1)}}));
    MakeTemplate("L", kLayoutTemplate, {kInches, 10, 8, 0}, holes);

    const auto page = Page("L");
    const auto &placements = page->GetPlacements();
    ASSERT_EQ(placements.size(), placed.size() + 1);
    QJsonArray cases;
    for (size_t i = 0; i < placed.size(); ++i) {
        const THvzFrame &f = placed[i].first;
        cases.append(
            QJsonObject{{"frame", QJsonArray{f.cx, f.cy, f.w, f.h, f.rotation}}, {"fit", placements[i].fitMode}});
    }
    // The reference: the page's own size (6 x 4, landscape design of a page without a photograph is
    // its portrait picture: 4 x 6), fitted or filled into the frame, the marks scaled onto it.
    const QString script = R"(
import json, sys
cases = json.loads(sys.argv[1])
size_w, size_h = 4.0, 6.0
marks = [1.5, 4.5]
out = []
for c in cases:
    cx, cy, w, h, rot = c["frame"]
    if rot != 0:
        continue
    if c["fit"] in (1, 2):
        scale = (min if c["fit"] == 1 else max)(w / size_w, h / size_h)
        w, h = size_w * scale, size_h * scale
    left = cx - w / 2
    out.append(left)
    out += [left + w * p / size_w for p in marks]
    out.append(left + w)
print(json.dumps(out))
)";
    const QByteArray reference =
        RunProgram("/usr/bin/python3", {"-c", script, QJsonDocument(cases).toJson(QJsonDocument::Compact)});
    const QJsonArray expected = QJsonDocument::fromJson(reference).array();
    const CCutMarks children = page->GetChildCutMarks();
    ASSERT_EQ(int(children.Marks.size()), expected.size()) << reference.toStdString();
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(children.Marks[size_t(i)].Offset, expected[i].toDouble(), 1e-9) << i;
        EXPECT_TRUE(children.Marks[size_t(i)].Hard) << i;
    }
    // The page's marks: the layout's (none) and the children's, sorted.
    const CCutMarks all = page->GetCutMarks();
    ASSERT_EQ(all.Marks.size(), children.Marks.size());
    EXPECT_TRUE(std::is_sorted(all.Marks.begin(), all.Marks.end(),
                               [](const CCutMark &a, const CCutMark &b) { return a.Offset < b.Offset; }));
}

TEST_F(PackPageLinks, APageWithAProblemHasNoChildren)
{
    LinkedGroup("G", {kInches, 6, 4, 0}, "class");
    MakeTemplate("L", kLayoutTemplate, {kInches, 10, 8, 0}, {Area(2, "class", {kInches, 3, 2, 4, 3, 0})});
    // The plate is unknown: the page is invalid and its children are none, without asking for it.
    CPackPageItem page(document.get(), Entry({2, ann}, "L", "No such plate"), 0);
    EXPECT_FALSE(page.IsValid());
    EXPECT_TRUE(page.GetChildPages().empty());
    EXPECT_TRUE(page.GetChildCutMarks().Marks.empty());
    EXPECT_EQ(page.GetPageTypes(), std::set<INT32>{1});
}

} // namespace
