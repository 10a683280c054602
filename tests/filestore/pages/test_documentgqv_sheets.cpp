// Item sheets in a job file: the events of each operation in order, unknown keys, and the "#Sheet"
// storage (written also when empty, read back whole, an unknown version read as no sheets).
#include "tests/filestore/gqvtest.h"

#include "foundation/errors/myexception.h"
#include "tests/model/packs/sheettesting.h"

#include <QJsonArray>

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// Names the sheet events: "AddSheet", "SheetChanged", "SheetName", "SheetItems:<first folder>".
class SheetEvents : public EventSink {
public:
    // Takes the first type that fits and adds its name; an event of another type leaves no trace.
    // The items event also records its first folder, or nothing after the colon when the set names
    // none.
    int OnEvent(EventSource *, Event &e) override
    {
        if (dynamic_cast<AddSheetEvent *>(&e))
            names.push_back("AddSheet");
        else if (dynamic_cast<RemoveSheetEvent *>(&e))
            names.push_back("RemoveSheet");
        else if (dynamic_cast<SheetChangedEvent *>(&e))
            names.push_back("SheetChanged");
        else if (dynamic_cast<SheetNameChangedEvent *>(&e))
            names.push_back("SheetName");
        else if (auto *i = dynamic_cast<SheetItemsChangedEvent *>(&e))
            names.push_back("SheetItems:" + (i->items->includedFolders.empty()
                                                 ? std::string()
                                                 : i->items->includedFolders[0].toUtf8()));
        return 0;
    }
    Names names;
};

// Each test starts from a saved-to path with one folder and one subject in it. The sink is
// attached before the job is made, so tests clear the names before the step they look at.
class Sheets : public StoreTest {
protected:
    Sheets()
    {
        document->Attach(&sheetEvents);
        // EXPECT and not ASSERT, since a constructor cannot return early the way ASSERT does.
        EXPECT_TRUE(store().CreateJob(path("sheets.gqv"), 0, {}, false));
        home = store().AddFolder(CString(), CString("Class 1"), CDetailsValues());
        ann = store().AddItem(home, CString("Ann"), CDetailsValues());
        // Giving the home folder to AddItem and making the subject a member of that folder are two
        // separate steps.
        store().AddItemToFolder(ann, home);
    }
    // Chooses subjects through their folder and not by id, so a sheet made with it finds Ann by
    // her membership.
    CItemsSet folderObjects() const
    {
        CItemsSet objects;
        objects.includedFolders = {home};
        return objects;
    }
    // The names and the 3 across differ from the defaults, so a value lost on the way shows up.
    CString addSheet(const char *description)
    {
        CSheetDesigns layout;
        layout.Design.FormNoAcross = 3;
        return store().AddItemSheet(ItemSheetNames{CString(description), CString("P"), CString("V")}, folderObjects(),
                                    layout, CItemsSort());
    }

    SheetEvents sheetEvents;
    CString home, ann;
};

// Follows a sheet from adding through renaming to removal and clears the events before each step,
// so each list belongs to one call.
TEST_F(Sheets, OperationsRaiseTheirEventsInOrder)
{
    sheetEvents.names.clear();
    const CString first = addSheet("Proofs");
    // Adding reports the new sheet, then its objects as a pair of SheetChanged and SheetItems,
    // then two more plain changes. No SheetName is raised, so a listener must read the names of a
    // new sheet on AddSheet.
    EXPECT_EQ(sheetEvents.names,
              (Names{"AddSheet", "SheetChanged", "SheetItems:" + home.toUtf8(), "SheetChanged", "SheetChanged"}));
    EXPECT_TRUE(store().IsModified());
    const CString second = addSheet("Class");
    EXPECT_EQ(first.GetLength(), 22);
    EXPECT_NE(first, second);
    EXPECT_EQ(store().GetItemSheets().size(), 2);
    EXPECT_EQ(store().GetItemSheet(first).Design.FormNoAcross, 3);
    EXPECT_EQ(store().GetItemSheetNames(first).imageView, CString("V"));

    sheetEvents.names.clear();
    // The three names are replaced together: the empty ones given here clear "P" and "V".
    store().SetItemSheetNames(first, ItemSheetNames{CString("Renamed"), CString(), CString()});
    EXPECT_EQ(sheetEvents.names, (Names{"SheetChanged", "SheetName"}));
    EXPECT_EQ(store().GetItemSheetNames(first).description, CString("Renamed"));

    // The sheet names just the folder; the lookup resolves it to the subjects in it.
    const ItemSelection chosen = store().GetItemSheetSubjects(first);
    EXPECT_EQ(chosen.selected.count(ann), 1u);

    sheetEvents.names.clear();
    store().RemoveItemSheet(first);
    EXPECT_EQ(sheetEvents.names, Names{"RemoveSheet"});
    EXPECT_EQ(store().GetItemSheets(), IdList{second});
}

TEST_F(Sheets, UnknownKeysFailAndChangeNothing)
{
    const CString sheet = addSheet("Proofs");
    // Saving clears the modified mark, so that IsModified below tells whether a failed call
    // changed anything.
    ASSERT_TRUE(store().SaveJob());
    sheetEvents.names.clear();
    const CString unknown("none");
    // Each call is wrapped so that all five run through the same check. They capture by reference
    // and are run within this test.
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"remove", [&] { store().RemoveItemSheet(unknown); }},
        {"names", [&] { store().SetItemSheetNames(unknown, ItemSheetNames()); }},
        {"objects", [&] { store().SetItemSheetObjects(unknown, CItemsSet()); }},
        {"sort", [&] { store().SetItemSheetSort(unknown, CItemsSort()); }},
        {"layout", [&] { store().GetItemSheet(unknown); }},
    };
    for (const auto &[what, run] : cases) {
        SCOPED_TRACE(what);
        try {
            run();
            // Reached when the call returns normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
    }
    EXPECT_TRUE(sheetEvents.names.empty());
    EXPECT_FALSE(store().IsModified());
    EXPECT_EQ(store().GetItemSheets(), IdList{sheet});
    // This lookup is the exception: an unknown sheet gives an empty selection and no error.
    EXPECT_TRUE(store().GetItemSheetSubjects(unknown).selected.empty());
}

// Checks the bytes of an empty list, then of a list with one sheet, reads that back, and last
// opens a file whose store word is not known.
TEST_F(Sheets, TheSheetStorageIsWrittenEvenEmptyAndReadsBack)
{
    ASSERT_TRUE(store().SaveJob());
    // After the store word, the list: its schema word and a count of 0.
    EXPECT_EQ(DecodeSales(path("sheets.gqv"))["sheets"].toString(), "000100000000");

    const CString sheet = addSheet("Proofs");
    ASSERT_TRUE(store().SaveJob());
    // What the python writer makes of the values set: the sort replaced, the other settings default.
    CSheet expected;
    expected.Description = CString("Proofs");
    expected.ImagePose = CString("P");
    expected.ImageView = CString("V");
    expected.Items = folderObjects();
    expected.Designs.Design.FormNoAcross = 3;
    expected.Settings.Sort = CItemsSort();
    // The two sides are compared as hex, so a field written in another order or width fails even
    // if the store could read it back.
    EXPECT_EQ(DecodeSales(path("sheets.gqv"))["sheets"].toString(),
              RunPacksRecords("sheetslist", QJsonObject{{"sheets", QJsonArray{SheetJson(sheet, expected)}}})["hex"]
                  .toString());
    // Reopening reads the sheets from the file, so the checks below do not see the values left in
    // memory.
    ASSERT_TRUE(store().ReopenJob(0));
    ASSERT_EQ(store().GetItemSheets(), IdList{sheet});
    EXPECT_EQ(store().GetItemSheetNames(sheet).description, CString("Proofs"));
    EXPECT_EQ(store().GetItemSheetObjects(sheet).includedFolders, std::vector<CString>{home});
    EXPECT_EQ(store().GetItemSheet(sheet).Design.FormNoAcross, 3);

    // A store word of another version reads as no sheets, without failing the open.
    ASSERT_TRUE(store().CloseJob());
    // Replaces the store word at offset 0 by 00 02, or 0x0200, and leaves the list behind it as it
    // was. The job is closed first so that the tool works on a file not in use.
    RunJobFileTool({QStringLiteral("patch"), path("sheets.gqv").qstring(), QStringLiteral("#Sheet/@List"),
                    QStringLiteral("0"), QStringLiteral("0002")});
    ASSERT_TRUE(store().OpenJob(path("sheets.gqv"), 0));
    EXPECT_TRUE(store().GetItemSheets().isEmpty());
}

} // namespace
