// Editing the data pages through the grid's real in-place editor over a job file, read back through
// the document: every editable column of each page as a table (tags split as typed, the
// relationship label of a related subject, the sort order only with a family shown, detail values
// of each type, an emptied cell removing its value), the new-entry rows making their objects, the
// graphic cells through a dialog double, and text a field cannot read, typed or pasted, refused
// with the stored value shown again and the job left unmodified.
#include "details/data/detailsdatafamiliespage.h"
#include "details/data/detailsdatafolderspage.h"
#include "details/data/detailstext.h"
#include "foundation/text/datetext.h"
#include "tests/details/detailseditingtest.h"

#include <QDate>
#include <QImage>

#include <optional>
#include <tuple>

namespace {

using namespace detailseditingtest;

// A small job that the tests edit: Ann lives in Room and is the only member of the family Cole,
// while Ben lives in Hall and is also related to Room. Room therefore lists both subjects, and
// Cole lists Ann alone. The fixture does not reset anything between the cases of one test, so
// values stored by one case are still there for the next.
class PageEditing : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        room = folder("Room");
        hall = folder("Hall");
        ann = subject("Ann", room);
        ben = subject("Ben", hall);
        // Ben needs a second folder besides his home: the relationship label belongs to the pair
        // of subject and folder, and the label case expects an edit under Room to change that pair
        // and leave his own label as Ben.
        document->SetItemRelatedFolder(ben, room);
        cole = family("Cole", room);
        document->AddFamilyMember(cole, ann);
        // Saving last clears the modified flag raised by building the job, so a later check of
        // IsModified sees the edits of the test alone.
        saveJob();
    }

    // These hold the ids the document uses for its calls, not the labels; the labels change during
    // the tests while the ids stay.
    CString room, hall, ann, ben, cole;
};

// Runs one table of edits against one job. Each case shows a source, types into one cell through
// the grid's editor and asks the document, not the cell, whether the value arrived, first in
// memory and then from the reopened file.
TEST_F(PageEditing, EachEditableColumnStoresThroughTheDocument)
{
    CDetailsDataPage &subjectsPage = subjects();
    // Row and column are functions because they can only be worked out once show() has filled the
    // page: FindRow(ben) has an answer only while a source that lists Ben is shown.
    struct Case {
        const char *name;
        std::function<void()> show;
        CDetailsDataPage *page;
        std::function<int()> row;
        std::function<int()> column;
        QString typed;
        std::function<bool()> stored;
    };
    // Wrapping the stored value in a Variant lets each case name the type it expects: an int32_t
    // for S2, a double for S3, and plain text for the currency field S5, where 12.50 keeps its
    // trailing zero.
    const auto detail = [this](const CString &id, const char *field) {
        return Variant(document->GetItemDetails(id).Get(CString(field)));
    };
    // The date to type comes from the grid's own formatter, so the case does not depend on how
    // dates are written here. Day 45000 is 15 March 2023, and the case expects exactly that day
    // number back.
    const CString shotText = GridTextFromValue(GVT_DATE, 0, Variant::fromDate(45000), nullptr, CString());
    // A column key that begins with a tab is a built-in column such as name or tags; the others
    // are ids of detail fields. Order matters: the last case empties S1 and proves something only
    // because the text case stored hello there before it, and the three tag cases overwrite one
    // another.
    const Case cases[] = {
        {"family name", [&] { families().ShowAll(); }, &families(), [] { return 1; }, [&] { return col(families(), u"\tname"); },
         "Coles", [&] { return document->GetFamilyName(cole) == "Coles"; }},
        {"family tags, a repeated tag once", [&] { families().ShowAll(); }, &families(), [] { return 1; },
         [&] { return col(families(), u"\ttags"); }, "a;b;a",
         [&] { return document->GetFamilyTags(cole) == TagSet{CString("a"), CString("b")}; }},
        {"family tags, a quoted tag holding a semicolon", [&] { families().ShowAll(); }, &families(), [] { return 1; },
         [&] { return col(families(), u"\ttags"); }, "\"x;y\";z",
         [&] { return document->GetFamilyTags(cole) == TagSet{CString("x;y"), CString("z")}; }},
        {"family tags, an empty tag", [&] { families().ShowAll(); }, &families(), [] { return 1; },
         [&] { return col(families(), u"\ttags"); }, "p;;q",
         [&] { return document->GetFamilyTags(cole) == TagSet{CString("p"), CString(), CString("q")}; }},
        {"family label", [&] { families().ShowAll(); }, &families(), [] { return 1; }, [&] { return col(families(), u"\tlabel"); },
         "The Coles", [&] { return document->GetFamilyLabel(cole) == "The Coles"; }},
        {"family detail", [&] { families().ShowAll(); }, &families(), [] { return 1; }, [&] { return col(families(), "G2"); }, "3",
         [&] { return Variant(document->GetFamilyDetails(cole).Get(CString("G2"))) == Variant(int32_t(3)); }},
        {"folder name", [&] { folders().ShowUnallocated(); }, &folders(), [&] { return folders().FindRow(room); }, [&] { return col(folders(), u"\tname"); },
         "Room 1", [&] { return document->GetFolderName(room) == "Room 1"; }},
        {"folder tags", [&] { folders().ShowUnallocated(); }, &folders(), [&] { return folders().FindRow(room); }, [&] { return col(folders(), u"\ttags"); },
         "t1;t2", [&] { return document->GetFolderTags(room) == TagSet{CString("t1"), CString("t2")}; }},
        {"folder detail", [&] { folders().ShowUnallocated(); }, &folders(), [&] { return folders().FindRow(room); }, [&] { return col(folders(), "H1"); },
         "R-1", [&] { return Variant(document->GetFolderDetails(room).Get(CString("H1"))) == Variant(CString("R-1")); }},
        {"subject label", [&] { subjectsPage.ShowAll(); }, &subjectsPage, [] { return 1; },
         [&] { return col(subjectsPage, u"\tlabel"); }, "Annie", [&] { return document->GetItemLabel(ann) == "Annie"; }},
        {"label of a subject related to the shown folder", [&] { subjectsPage.ShowFolder(room); }, &subjectsPage, [&] { return subjectsPage.FindRow(ben); },
         [&] { return col(subjectsPage, u"\tlabel"); }, "Guest",
         [&] { return document->GetItemFolderRelationship(ben, room) == "Guest" && document->GetItemLabel(ben) == "Ben"; }},
        {"sort order with a family shown", [&] { subjectsPage.ShowFamily(cole); }, &subjectsPage, [] { return 1; },
         [&] { return col(subjectsPage, u"\tsort-order"); }, "2",
         [&] { return document->GetFamilyMember(cole, ann).sortOrder == "2"; }},
        {"text", [&] { subjectsPage.ShowAll(); }, &subjectsPage, [] { return 1; }, [&] { return col(subjectsPage, "S1"); }, "hello",
         [&] { return detail(ann, "S1") == Variant(CString("hello")); }},
        {"whole number", [&] { subjectsPage.ShowAll(); }, &subjectsPage, [] { return 1; }, [&] { return col(subjectsPage, "S2"); },
         "-42", [&] { return detail(ann, "S2") == Variant(int32_t(-42)); }},
        {"decimal number", [&] { subjectsPage.ShowAll(); }, &subjectsPage, [] { return 1; }, [&] { return col(subjectsPage, "S3"); },
         "1.5", [&] { return detail(ann, "S3") == Variant(1.5); }},
        {"date", [&] { subjectsPage.ShowAll(); }, &subjectsPage, [] { return 1; }, [&] { return col(subjectsPage, "S4"); },
         shotText.qstring(), [&] { return detail(ann, "S4") == Variant::fromDate(45000); }},
        {"currency as typed", [&] { subjectsPage.ShowAll(); }, &subjectsPage, [] { return 1; },
         [&] { return col(subjectsPage, "S5"); }, "12.50", [&] { return detail(ann, "S5") == Variant(CString("12.50")); }},
        {"yes/no as typed", [&] { subjectsPage.ShowAll(); }, &subjectsPage, [] { return 1; }, [&] { return col(subjectsPage, "S6"); },
         "yes", [&] { return detail(ann, "S6") == Variant(CString("yes")); }},
        {"an emptied text removes the value", [&] { subjectsPage.ShowAll(); }, &subjectsPage, [] { return 1; },
         [&] { return col(subjectsPage, "S1"); }, "",
         [&] { return !document->GetItemDetails(ann).Contains(CString("S1")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        // The job is saved after the source is shown and before typing, so the modified flag
        // checked below can come only from this edit.
        saveJob();
        const int row = c.row();
        type(*c.page, row, c.column(), c.typed);
        EXPECT_TRUE(c.stored());
        EXPECT_TRUE(document->IsModified()) << "the edit makes the saved job modified";
        // Once the value is in the document the cell must not keep its own modified mark. The
        // subjects page's sort-order column is exempt from this check.
        EXPECT_FALSE(c.page->Grid().IsModified(row, c.column()) && c.column() != col(subjectsPage, u"\tsort-order"));
        saveJob();
        // Reading again from the file shows that the value was written and not merely held in
        // memory. The page references taken at the start are used again in the next case, so the
        // pages must outlive a reopen.
        reopen();
        EXPECT_TRUE(c.stored()) << "after save and reopen";
    }
    // The tags show as the set they are.
    families().ShowAll();
    // The last tag case typed p;;q, so the cell must show that set, including its empty tag, in
    // the form JoinTagText gives it rather than as it was typed.
    EXPECT_EQ(text(families(), 1, col(families(), u"\ttags")), JoinTagText(document->GetFamilyTags(cole)));
}

// A sort order belongs to a membership, so with a folder shown there is nothing to store it in.
// Ann is a member of Cole all the same, and a value that slipped through would be found in that
// membership.
TEST_F(PageEditing, SortOrderWithAFolderShownAndEscapeStoreNothing)
{
    // The closed column takes no editor; a paste into it stores nothing.
    subjects().ShowFolder(room);
    paste(subjects(), 1, col(subjects(), u"\tsort-order"), "5");
    EXPECT_EQ(document->GetFamilyMember(cole, ann).sortOrder, CString());
    EXPECT_FALSE(document->IsModified());
    // The text does reach the editor here; closing with Escape is what drops it, so neither the
    // detail value nor the modified flag may change.
    type(subjects(), 1, col(subjects(), "S1"), "never", Qt::Key_Escape);
    EXPECT_FALSE(document->GetItemDetails(ann).Contains(CString("S1")));
    EXPECT_FALSE(document->IsModified());
}

// Typing into the empty last row has to create an object, put it in the source that is shown and
// then store the typed value in it. Each part reads the result back by row, since the id is not
// known beforehand.
TEST_F(PageEditing, TheNewEntryRowMakesItsObjectFirst)
{
    // A named family in the shown folder.
    families().ShowFolder(hall);
    type(families(), newRow(families()), col(families(), u"\tname"), "Dunn");
    // With false the count takes in header row 0 and the data rows but not the new-entry row. Two
    // therefore means one family, and row 2 is the new-entry row, whose object id is still empty.
    ASSERT_EQ(families().Grid().GetRowCount(false), 2) << "one data row and a fresh new-entry row";
    const CString dunn = families().GetRowObject(1);
    EXPECT_EQ(document->GetFamilyName(dunn), CString("Dunn"));
    EXPECT_EQ(document->GetFamilyHomeFolder(dunn), hall);
    EXPECT_EQ(document->GetFamilySet(dunn), CString());
    // The user typed no key; the document gave one, and the row must show it at once, like its
    // number in column 0.
    EXPECT_EQ(text(families(), 1, col(families(), u"\tkey")), document->GetFamilyKey(dunn));
    EXPECT_EQ(text(families(), 1, 0), CString("1"));
    EXPECT_TRUE(families().GetRowObject(2).IsEmpty());

    // A detail typed first makes a family without a name; Tab moves on into the next cell.
    type(families(), newRow(families()), col(families(), "G1"), "555", Qt::Key_Tab);
    // Row 2 was the empty new-entry row a moment ago and now belongs to the second family, so the
    // count rises to 3 and the new-entry row moves down.
    const CString second = families().GetRowObject(2);
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_EQ(document->GetFamilyName(second), CString());
    EXPECT_EQ(Variant(document->GetFamilyDetails(second).Get(CString("G1"))), Variant(CString("555")));
    EXPECT_EQ(families().Grid().GetRowCount(false), 3);

    // Tags typed into the folders page's new-entry row are stored, not wiped by the new row's fill.
    folders().ShowFolder(room);
    type(folders(), newRow(folders()), col(folders(), u"\ttags"), "x;y");
    const CString sub = folders().GetRowObject(1);
    EXPECT_EQ(document->GetFolderParent(sub), room);
    EXPECT_EQ(document->GetFolderTags(sub), (TagSet{CString("x"), CString("y")}));

    // A subject typed while a family shows joins it and takes the family's home folder.
    subjects().ShowFolder(hall);
    // Hall was shown just before and differs from Cole's home, Room. A page that still used its
    // earlier folder would file the new subject under Hall and be caught below.
    subjects().ShowFamily(cole);
    type(subjects(), newRow(subjects()), col(subjects(), "S1"), "new");
    // Ann holds row 1 as the family's first member, so the subject made from the new-entry row is
    // found in row 2.
    const CString added = subjects().GetRowObject(2);
    ASSERT_FALSE(added.IsEmpty());
    EXPECT_TRUE(document->GetFamilyMembers(cole).contains(added));
    EXPECT_EQ(document->GetItemHomeFolder(added), room) << "the family's home, not the folder shown before";
    EXPECT_EQ(Variant(document->GetItemDetails(added).Get(CString("S1"))), Variant(CString("new")));
    // The new membership is also announced by the document, and that event adds rows for changes
    // made elsewhere. Two rows show that the page's own add and the event gave one row together.
    EXPECT_EQ(rows(subjects()).size(), 2u) << "the page's own add is not listed twice";
    saveJob();
    reopen();
    EXPECT_TRUE(document->GetFamilyMembers(cole).contains(added));
}

// The dialog double is steered by its fields: ok says whether it was confirmed, empty whether no
// picture was chosen, and path which file. The stages build on each other, as the last one removes
// the picture added before it.
TEST_F(PageEditing, GraphicCellsGoThroughTheDialog)
{
    subjects().ShowAll();
    view->SelectTab(0);
    const int logo = col(subjects(), "S7");
    CGridCtrl &grid = subjects().Grid();
    // Focus comes first and then the left-button edit call, in the order a mouse click gives them;
    // for a graphic column this runs the dialog instead of a text editor.
    const auto click = [&] {
        grid.SetFocusCell(1, logo);
        grid.OnEditCell(1, logo, VK_LBUTTON);
    };
    // No picture for an empty cell, and a cancel: nothing changes.
    dialog.empty = true;
    click();
    dialog.ok = false;
    click();
    // Two runs prove that both clicks reached the dialog. Without this check an unmodified job
    // could also mean that the dialog was not opened.
    EXPECT_EQ(dialog.runs, 2);
    EXPECT_FALSE(document->IsModified());

    // A picture from a file: added, its key stored, the file shown short.
    dialog.ok = true;
    dialog.empty = false;
    dialog.path = path("logo.png");
    // The path must lead to a real picture, so a 20 by 10 image is written there before the click.
    QImage file(20, 10, QImage::Format_RGB888);
    file.fill(Qt::darkCyan);
    ASSERT_TRUE(file.save(dialog.path.qstring()));
    click();
    EXPECT_TRUE(document->IsModified());
    // The field holds a key and not the path; GetGraphicFileName leads from the key to the
    // picture's file. The key is kept here to check it after the reopen and again after the
    // removal.
    const Variant key = Variant(document->GetItemDetails(ann).Get(CString("S7")));
    ASSERT_FALSE(key.isEmpty());
    EXPECT_FALSE(document->GetGraphicFileName(key.toText()).IsEmpty());
    EXPECT_EQ(text(subjects(), 1, logo), CString("...\\logo.png"));
    EXPECT_FALSE(grid.IsModified(1, logo));
    saveJob();
    // The click helper goes on using the grid reference taken at the top, so this too relies on
    // the page surviving the reload.
    reopen();
    subjects().ShowAll();
    EXPECT_EQ(Variant(document->GetItemDetails(ann).Get(CString("S7"))), key);
    EXPECT_EQ(u8(text(subjects(), 1, logo)), "...\\logo.png") << "the reloaded cell shows the file";

    // No picture for a cell with one removes it from the job and empties the field.
    dialog.empty = true;
    click();
    // Removal has two halves: the field loses its value altogether, and the old key no longer
    // leads to a file in the job.
    EXPECT_FALSE(document->GetItemDetails(ann).Contains(CString("S7")));
    EXPECT_TRUE(document->GetGraphicFileName(key.toText()).IsEmpty());
    EXPECT_EQ(text(subjects(), 1, logo), CString());
}

TEST_F(PageEditing, DetailColumnsAreTheFieldColumnsInKeyOrder)
{
    std::vector<int> expected;
    // Collecting the numbers in the order S1 to S7 and comparing whole vectors checks the order
    // and also that no built-in column is among them. The position of each column is looked up, so
    // moving columns does not break the test.
    for (const char *field : {"S1", "S2", "S3", "S4", "S5", "S6", "S7"})
        expected.push_back(col(subjects(), field));
    EXPECT_EQ(subjects().GetDetailColumns(), expected);
    EXPECT_EQ(folders().GetDetailColumns(), std::vector<int>{col(folders(), "H1")});
}

// The text after the last separator is kept, whether that is a backslash or a slash, and is put
// behind dots and a backslash. A bare file name stays as it is, and an empty path gives the dots
// alone.
TEST(GraphicDisplayText, FolderPartShortened)
{
    EXPECT_EQ(CDetailsDataPage::GraphicDisplayText(CString()), CString("..."));
    EXPECT_EQ(CDetailsDataPage::GraphicDisplayText(CString("C:\\art\\logo.png")), CString("...\\logo.png"));
    EXPECT_EQ(CDetailsDataPage::GraphicDisplayText(CString("/home/a/b.jpg")), CString("...\\b.jpg"));
    EXPECT_EQ(CDetailsDataPage::GraphicDisplayText(CString("logo.png")), CString("logo.png"));
}

TEST_F(PageEditing, TextAFieldCannotReadIsRefusedTypedOrPasted)
{
    subjects().ShowAll();
    // A number and a date are stored first, so a refusal has an earlier value to fall back to;
    // with empty cells a wiped value would look the same as a restored one.
    type(subjects(), 1, col(subjects(), "S2"), "7");
    const CString shot = GridTextFromValue(GVT_DATE, 0, Variant::fromDate(45000), nullptr, CString());
    type(subjects(), 1, col(subjects(), "S4"), shot.qstring());
    saveJob();
    struct Case {
        const char *text;
        const char *field;
        bool typed;
    };
    // 2024-02-30 has the shape of a date but is no day of the calendar. 12abc must not be read as
    // 12, nor 1.5 cut to 1. The number texts are only pasted here because the editor itself stops
    // letters, as checked further down.
    for (const Case &c : {Case{"2024-02-30", "S4", true}, Case{"abc", "S2", false}, Case{"12abc", "S2", false},
                          Case{"1.5", "S2", false}, Case{"2024-02-30", "S4", false}}) {
        SCOPED_TRACE(std::string(c.text) + (c.typed ? " typed" : " pasted"));
        prompter.boxes.clear();
        const int column = col(subjects(), c.field);
        const CString before = text(subjects(), 1, column);
        if (c.typed)
            type(subjects(), 1, column, c.text);
        else
            paste(subjects(), 1, column, c.text);
        // One refusal gives exactly one message. This is an assertion because the next line reads
        // the first box.
        ASSERT_EQ(prompter.boxes.size(), 1u);
        const QString message = prompter.boxes[0].text.qstring();
        // The message must call the field by its display name, Count or Shot, and not by the id S2
        // or S4.
        const QString name = c.field == std::string("S2") ? "Count" : "Shot";
        EXPECT_TRUE(message.contains(c.text) && message.contains(name)) << message.toStdString();
        if (name == "Shot") {
            // The date's refusal shows the form wanted by an example that reads as the date it is.
            const QString example = message.section(QStringLiteral("such as "), 1).chopped(1);
            // The example is read with ParseDateText, so the form offered to the user is proved to
            // be one that parses.
            const std::optional<DATE> read = ParseDateText(CString(example));
            ASSERT_TRUE(read) << message.toStdString();
            SYSTEMTIME day{};
            VariantTimeToSystemTime(*read, &day);
            // The example is 31 December of the current year. As 31 cannot be a month, an example
            // with day and month swapped could not pass.
            EXPECT_EQ(std::tuple(int(day.wYear), int(day.wMonth), int(day.wDay)),
                      std::tuple(QDate::currentDate().year(), 12, 31))
                << message.toStdString();
        }
        EXPECT_EQ(text(subjects(), 1, column), before) << "the stored value shows again";
        EXPECT_FALSE(document->IsModified());
    }
    // After all five refusals both values are still there in their own types, not only as the same
    // text in the cells.
    EXPECT_EQ(Variant(document->GetItemDetails(ann).Get(CString("S2"))), Variant(int32_t(7)));
    EXPECT_EQ(Variant(document->GetItemDetails(ann).Get(CString("S4"))), Variant::fromDate(45000));

    // The whole-number editor takes no letters: they beep and never reach the job.
    prompter.beeps = 0;
    prompter.boxes.clear();
    type(subjects(), 1, col(subjects(), "S2"), "abc");
    // Three letters give three beeps and no message: they are stopped key by key, so the editor
    // closes over the unchanged 7 and there is nothing to refuse.
    EXPECT_EQ(prompter.beeps, 3);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(Variant(document->GetItemDetails(ann).Get(CString("S2"))), Variant(int32_t(7)));

    // Refused text in the new-entry row makes no object.
    prompter.boxes.clear();
    paste(subjects(), newRow(subjects()), col(subjects(), "S2"), "x1");
    // Unlike the whole-number editor's letters, the second decimal point gets into this editor and
    // is refused when it closes. That gives the second of the two boxes counted below.
    type(subjects(), newRow(subjects()), col(subjects(), "S3"), "1.5.5");
    EXPECT_EQ(prompter.boxes.size(), 2u);
    // Ann and Ben are still the only subjects, so the text was checked before an object was made
    // for it.
    EXPECT_EQ(document->GetItems().size(), 2);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(subjects().Grid().GetRowCount(false), 3) << "the header, two subjects and one new-entry row";
    EXPECT_TRUE(subjects().Grid().IsNewRowShown());
}

} // namespace
