// The other-details grid over a job file: the rows of the job, a folder and a family; the Key row
// read-only and the Online row for folders only; tags as tag text both ways; values stored, cleared
// and refused when the field's type cannot read them; its two dialogs answered by doubles; a freeze
// or a print storing an open edit; and every edit of details mode making a saved job modified and
// coming back after save and reopen.
#include "controls/grid/gridctrl.h"
#include "controls/widgets/mytreectrl.h"
#include "details/data/detailstext.h"
#include "imaging/include/hvz/imaging.h"
#include "model/subjects/folderslist.h"
#include "platform/ui/window/keys.h"
#include "tests/details/detailsmodetest.h"
#include "tests/filestore/noisepicture.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItem>

namespace {

using namespace detailsmodetest;

// Drives the other-details grid by the notifications an editor would send and checks what reaches
// the document. The two dialogs the grid can open are replaced by a double that registers itself
// while the fixture lives, answers at once from its public fields and records what it was shown.
// The fixture defines the fields, announces them and saves the job, so tests start from an
// unmodified document. Values are found by row in the grid but by id in the document. The last
// test runs a chain of edits, with a save and a reopen after each.
class FakeDialogs : public COtherDetailsDialogs {
public:
    FakeDialogs() : m_previous(SetOtherDetailsDialogs(this)) {}
    ~FakeDialogs() override { SetOtherDetailsDialogs(m_previous); }

    bool EditFolderExcludeOnline(QWidget *, DWORD &shown) override
    {
        ++runs;
        // Taken before the answer overwrites the same variable.
        shownFlags = shown;
        // Stands for Cancel: the caller gets false and its flags are left untouched.
        if (!ok)
            return false;
        shown = flags;
        return true;
    }
    bool EditGraphic(QWidget *, const CGraphicFile &graphic, bool &isEmpty, CGraphicValue &value,
                     CString &chosen) override
    {
        ++runs;
        shownKind = graphic.value.GetKind();
        if (!ok)
            return false;
        // An emptied graphic is told by this flag alone; value is then left as it came in, while
        // the path is still handed over.
        isEmpty = empty;
        if (!empty)
            value = CGraphicValue(gqvtest::MakeNoisePicture(20, 10).get(), CGraphicValue::Key{});
        chosen = path;
        return true;
    }

    // By default a dialog is answered with OK. Tests change these fields between calls, and each
    // answer uses what they hold at that moment.
    bool ok = true;
    DWORD flags = 0;
    DWORD shownFlags = 0;
    bool empty = false;
    CString path;
    int runs = 0;
    // Stays -1 until the graphic dialog has been asked for, so that no run can be told from any
    // kind.
    int shownKind = -1;

private:
    COtherDetailsDialogs *m_previous;
};

// Ids are numbered from F1 in the order of the list, so they follow position and not name. For the
// folder fields below, Count is F1, Note is F3 and Logo is F7. Each list counts afresh: F1 is
// Season in the job and Phone in a family.
CDetailsFields fieldsOf(std::initializer_list<std::pair<const char *, int>> defs)
{
    CDetailsFields fields;
    int n = 0;
    for (const auto &[name, type] : defs) {
        CDetailsField field;
        field.id = CString(QString("F%1").arg(++n));
        field.name = CString(name);
        field.type = type;
        fields.Add(field);
    }
    return fields;
}

class OtherDetailsTest : public DetailsModeTest {
protected:
    // The picture the graphic dialog double gives needs the image holders the program registers.
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    void SetUp() override
    {
        makeFrame();
        document->SetFileDetailFields(fieldsOf({{"Season", DetailText}}));
        // The order matters: tests address these fields by index for the row and by id for the
        // value. The last field has the type number 9, and its row is expected to be a plain text
        // cell.
        document->SetFolderDetailFields(fieldsOf({{"Count", DetailInteger},
                                                  {"Shot", DetailDate},
                                                  {"Note", DetailText},
                                                  {"Rate", DetailReal},
                                                  {"Fee", DetailCurrency},
                                                  {"Done", DetailYesNo},
                                                  {"Logo", DetailGraphic},
                                                  {"Odd", 9}}));
        document->SetFamilyDetailFields(fieldsOf({{"Phone", DetailText}}));
        // Whoever stores definitions announces them, as the edit-detail-fields operation does.
        document->RaiseEvent(DetailFileFieldsChangedEvent());
        document->RaiseEvent(DetailFoldersFieldsChangedEvent());
        document->RaiseEvent(DetailFamiliesFieldsChangedEvent());
        document->RaiseEvent(DetailFieldsChangedEvent());
        room = document->AddFolder(CString(), CString("Room"), CDetailsValues());
        family = document->AddFamily(CString(), CString(), CString("Cole"), CDetailsValues());
        // Gives the job a file, which reopen() needs, and clears the modified state that the setup
        // caused.
        ASSERT_TRUE(document->SaveJob());
    }

    COtherDetailsView &view() { return frame->OtherView(); }
    CGridCtrl &grid() { return view().Grid(); }
    // The index counts from zero in the order of the definitions, one less than the number in the
    // id: fieldRow(2) is the row of F3.
    int fieldRow(int index) { return view().FirstFieldRow() + index; }
    // Types `text` into the value cell of `row` as an editor that closes does.
    void edit(int row, const char *text)
    {
        // The text and the modified mark are put in the cell before the message goes out, so that
        // whoever handles the end of the edit finds both in place.
        grid().SetItemText(row, COtherDetailsView::kValueColumn, CString(text));
        grid().SetModified(true, row, COtherDetailsView::kValueColumn);
        grid().SendMessageToParent(row, COtherDetailsView::kValueColumn, GVN_ENDLABELEDIT);
    }
    QStringList labels()
    {
        // Row 0 is the header, so the labels start at row 1.
        QStringList list;
        for (int row = 1; row < grid().GetRowCount(); ++row)
            list << grid().GetItemText(row, COtherDetailsView::kLabelColumn).qstring();
        return list;
    }
    void reopen()
    {
        // The path is copied before closing, since it is needed to open the same file afterwards.
        const CString file = document->GetJobPath();
        ASSERT_TRUE(document->CloseJob());
        ASSERT_TRUE(document->OpenJob(file, 0));
    }

    // These ids are used again after the job has been reopened, so the tests count on ids
    // surviving a save and a load.
    CString room, family;
    FakeDialogs dialogs;
};

TEST_F(OtherDetailsTest, RowsOfTheJobAFolderAndAFamily)
{
    // Nothing has been selected yet, so this is what the view shows by itself once the job exists.
    EXPECT_EQ(view().GetMode(), COtherDetailsView::ModeJob) << "a new job shows itself";
    EXPECT_EQ(labels(), (QStringList{"Key", "Tags", "Season"}));
    EXPECT_EQ(grid().GetItemText(view().KeyRow(), 2), document->GetJobKey());
    view().ShowFolder(room);
    EXPECT_EQ(labels(),
              (QStringList{"Key", "Tags", "Online", "Count", "Shot", "Note", "Rate", "Fee", "Done", "Logo", "Odd"}));
    // A new folder has no exclusion flags, so the row shows the name that belongs to 0.
    EXPECT_EQ(grid().GetItemText(view().OnlineRow(), 2), GetFolderFilterName(0));
    EXPECT_EQ(grid().GetItemText(view().KeyRow(), 2), document->GetFolderKey(room));
    EXPECT_TRUE(grid().IsItemReadOnly(view().KeyRow(), 2));
    EXPECT_FALSE(grid().IsItemReadOnly(view().TagsRow(), 2));
    EXPECT_TRUE(grid().GetItemFont(view().KeyRow(), 1).lfItalic);
    // One cell type for each folder field, in the order of the definitions; the two lists must be
    // changed together. The picture cell is drawn by the parent, and the unknown type falls back
    // to text.
    const int types[] = {GVT_INTEGER, GVT_DATE, GVT_STRING, GVT_DECIMAL,
                         GVT_CURRENCY, GVT_CHECKBOX, GVT_PARENTDRAWN, GVT_STRING};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(grid().GetItemType(fieldRow(i), 2), types[i]) << i;
    view().ShowFamily(family);
    EXPECT_EQ(labels(), (QStringList{"Key", "Tags", "Phone"}));
    // A row that does not exist is answered as -1, so callers have to check before using the index
    // on the grid.
    EXPECT_EQ(view().OnlineRow(), -1);
    view().Clear();
    // Only the header row is left.
    EXPECT_EQ(grid().GetRowCount(), 1);
    EXPECT_FALSE(grid().IsWindowEnabled());
}

TEST_F(OtherDetailsTest, TagsAsTagText)
{
    view().ShowFolder(room);
    // Tags are a set, so the doubled "a" is stored once and the order typed is lost.
    edit(view().TagsRow(), "b;a;a");
    EXPECT_EQ(document->GetFolderTags(room), (TagSet{CString("a"), CString("b")}));
    edit(view().TagsRow(), "\"x;y\";z");
    EXPECT_EQ(document->GetFolderTags(room), (TagSet{CString("x;y"), CString("z")}));
    // Shown again and stored again unchanged, the quoted tag keeps its ";".
    view().Refresh();
    const CString shown = grid().GetItemText(view().TagsRow(), 2);
    EXPECT_EQ(shown, CString("\"x;y\";z"));
    // The ";" at the end adds no empty tag, so the same two tags are stored as before.
    edit(view().TagsRow(), "\"x;y\";z;");
    EXPECT_EQ(document->GetFolderTags(room), (TagSet{CString("x;y"), CString("z")}));
    view().ShowJob();
    edit(view().TagsRow(), "t");
    EXPECT_EQ(document->GetJobTags(), TagSet{CString("t")});
}

TEST_F(OtherDetailsTest, ValuesAreStoredAndAnEmptyValueRemovesTheField)
{
    view().ShowFolder(room);
    edit(fieldRow(0), "42");
    edit(fieldRow(2), "hello");
    CDetailsValues values = document->GetFolderDetails(room);
    // The typed text is converted to the field's type: the document holds the integer 42 and not
    // the string.
    EXPECT_EQ(Variant(values.Get(CString("F1"))), Variant(int32_t(42)));
    EXPECT_EQ(Variant(values.Get(CString("F3"))), Variant(CString("hello")));
    // Emptying a cell takes the field out of the details and does not store an empty string; the
    // other field must stay.
    edit(fieldRow(2), "");
    EXPECT_FALSE(document->GetFolderDetails(room).Contains(CString("F3")));
    EXPECT_TRUE(document->GetFolderDetails(room).Contains(CString("F1")));
}

TEST_F(OtherDetailsTest, TextTheFieldCannotReadIsRefused)
{
    view().ShowFolder(room);
    // Gives Count a stored value, so that a refused text has something to go back to. The save
    // that follows lets the modified state show whether a refusal wrote anything.
    edit(fieldRow(0), "7");
    ASSERT_TRUE(document->SaveJob());
    struct Case {
        int index;
        const char *text;
        const char *field;
    };
    // "12abc" and "1.5kg" begin with a readable number and "2024-02-30" has the form of a date but
    // names no real day. They must be refused whole and not stored in part.
    for (const Case &c : {Case{0, "abc", "Count"}, Case{0, "12abc", "Count"}, Case{1, "2024-02-30", "Shot"},
                          Case{3, "1.5kg", "Rate"}}) {
        SCOPED_TRACE(c.text);
        // The boxes pile up over the cases, so they are cleared for the count of one to hold each
        // time.
        prompter.boxes.clear();
        const CString before = grid().GetItemText(fieldRow(c.index), 2);
        edit(fieldRow(c.index), c.text);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        const QString message = prompter.boxes[0].text.qstring();
        // The message must quote the typed text and name the field, so that the user can tell
        // which entry was refused.
        EXPECT_TRUE(message.contains(c.text) && message.contains(c.field)) << message.toStdString();
        EXPECT_EQ(grid().GetItemText(fieldRow(c.index), 2), before) << "the stored value shows again";
        EXPECT_FALSE(document->IsModified());
    }
    EXPECT_EQ(Variant(document->GetFolderDetails(room).Get(CString("F1"))), Variant(int32_t(7)));
    // A date the grid writes itself is taken.
    prompter.boxes.clear();
    // The text comes from the grid's own formatting and not from a literal, so the test holds
    // whatever date format the grid writes.
    const CString date = GridTextFromValue(GVT_DATE, 0, Variant::fromDate(45000), nullptr, CString());
    edit(fieldRow(1), date.qstring().toUtf8().constData());
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(document->GetFolderDetails(room).Contains(CString("F2")));
}

TEST_F(OtherDetailsTest, TheDialogsOfTheOnlineRowAndOfPictures)
{
    view().ShowFolder(room);
    dialogs.flags = 0x13;
    // Beginning an edit on this row runs the dialog in place of a cell editor, and the flags it
    // answers go straight to the folder.
    grid().SendMessageToParent(view().OnlineRow(), 2, GVN_BEGINLABELEDIT);
    EXPECT_EQ(dialogs.runs, 1);
    EXPECT_EQ(document->GetFolderExcludeOnline(room), 0x13u);
    EXPECT_EQ(grid().GetItemText(view().OnlineRow(), 2), GetFolderFilterName(0x13));
    // The double now holds 0 as its answer, so flags stored despite the cancel would change 0x13
    // and be noticed.
    dialogs.ok = false;
    dialogs.flags = 0;
    grid().SendMessageToParent(view().OnlineRow(), 2, GVN_BEGINLABELEDIT);
    EXPECT_EQ(document->GetFolderExcludeOnline(room), 0x13u) << "cancel changes nothing";

    // A picture: added to the job, its key stored, its file shown short. The job links the picture
    // to its file and reads it from there, so the file must exist.
    dialogs.ok = true;
    dialogs.path = path("logo.png");
    QImage file(20, 10, QImage::Format_RGB888);
    file.fill(Qt::darkCyan);
    ASSERT_TRUE(file.save(dialogs.path.qstring()));
    // Index 6 is the Logo field, whose value is stored under F7.
    const int logo = fieldRow(6);
    grid().SendMessageToParent(logo, 2, GVN_BEGINLABELEDIT);
    // The details hold only the key of the graphic. The picture itself is in the job's graphics,
    // which is why both places are checked, here and after emptying.
    const CString key = Variant(document->GetFolderDetails(room).Get(CString("F7"))).toText();
    ASSERT_FALSE(key.IsEmpty());
    EXPECT_TRUE(document->GetGraphics().contains(key));
    EXPECT_EQ(grid().GetItemText(logo, 2), CString("...\\logo.png"));
    // Emptied: the graphic leaves the job and the field the details.
    dialogs.empty = true;
    grid().SendMessageToParent(logo, 2, GVN_BEGINLABELEDIT);
    // The dialog was given the stored raster picture to start from and not an empty graphic.
    EXPECT_EQ(dialogs.shownKind, int(CGraphicValue::Raster));
    EXPECT_FALSE(document->GetFolderDetails(room).Contains(CString("F7")));
    EXPECT_FALSE(document->GetGraphics().contains(key));
    // The job and families have no Online row: the dialog never runs there.
    dialogs.runs = 0;
    view().ShowFamily(family);
    grid().SendMessageToParent(view().TagsRow(), 2, GVN_BEGINLABELEDIT);
    EXPECT_EQ(dialogs.runs, 0);
}

TEST_F(OtherDetailsTest, AFreezeOrAPrintStoresTheOpenEdit)
{
    frame->ActivateMode();
    // Each round types a different text, so the second cannot pass on the value that the first one
    // stored.
    for (bool freeze : {true, false}) {
        SCOPED_TRACE(freeze ? "freeze" : "print");
        view().ShowFolder(room);
        const int row = fieldRow(2);
        // Opens a real in-place editor, unlike the edit() helper. The editor is then found as the
        // widget that has the focus.
        grid().SetFocusCell(row, 2);
        grid().OnEditCell(row, 2, VK_LBUTTON);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        // Setting the text does not end the edit, so only the event raised next can bring it into
        // the document.
        editor->setText(freeze ? "frozen" : "printed");
        if (freeze)
            document->RaiseEvent(FileFreezeEvent());
        else
            document->RaiseEvent(PrePrintEvent());
        EXPECT_EQ(Variant(document->GetFolderDetails(room).Get(CString("F3"))),
                  Variant(CString(freeze ? "frozen" : "printed")));
    }
}

TEST_F(OtherDetailsTest, EveryEditMakesTheSavedJobModifiedAndComesBack)
{
    frame->ActivateMode();
    CDetailsFoldersView &folders = frame->FoldersView();
    struct Case {
        const char *name;
        std::function<void()> edit;
        // Run twice for each case, before the save and after reopening, so it has to ask the
        // document afresh each time.
        std::function<bool()> stored; // true once the edit is in the job, also after reopening
    };
    // Types into the label editor that a new or renamed item has just opened, and Return commits
    // it. An item command must therefore have run before.
    const auto typeLabel = [&](const char *text) {
        auto *editor = OpenLabelEditor(folders.Tree());
        ASSERT_TRUE(editor);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    // Folders made in the tree get ids the test does not know, so they are looked up by name on
    // each use. An empty id means there is none, which is how a deletion is confirmed.
    const auto folderNamed = [this](const char *name) {
        for (const CString &id : document->GetFolders())
            if (document->GetFolderName(id) == CString(name))
                return id;
        return CString();
    };
    // Looks only at families in no set, which is where a family made with the families root
    // selected ends up.
    const auto familyNamed = [this](const char *name) {
        for (const CString &id : document->GetFamiliesInSet(CString()))
            if (document->GetFamilyName(id) == CString(name))
                return id;
        return CString();
    };
    // The order matters because the cases build on each other: the folder "Made" is renamed, moved
    // as "Renamed" and then deleted, and the family "Kin" made here is deleted in the last case.
    const Case cases[] = {
        {"folder made",
         [&] {
             folders.OnNewRootFolder();
             typeLabel("Made");
         },
         [&] { return !folderNamed("Made").IsEmpty(); }},
        {"folder renamed",
         [&] {
             folders.Tree().SelectItem(folders.FolderItem(folderNamed("Made")));
             folders.OnRename();
             typeLabel("Renamed");
         },
         [&] { return !folderNamed("Renamed").IsEmpty(); }},
        {"folder moved",
         [&] { document->SetFolderParent(folderNamed("Renamed"), room); },
         [&] { return document->GetFolderParent(folderNamed("Renamed")) == room; }},
        {"folder deleted",
         [&] {
             folders.Tree().SelectItem(folders.FolderItem(folderNamed("Renamed")));
             // Deleting asks first; without a queued yes the prompt would not be answered as the
             // case needs.
             prompter.answers = {IDYES};
             folders.OnDelete();
         },
         [&] { return folderNamed("Renamed").IsEmpty(); }},
        {"family made",
         [&] {
             // The selection decides where the new family goes, so the root is chosen before the
             // command runs.
             folders.Tree().SelectItem(folders.FamiliesRoot());
             folders.OnNewFamily();
             typeLabel("Kin");
         },
         [&] { return !familyNamed("Kin").IsEmpty(); }},
        {"family set made",
         [&] {
             folders.OnNewFamilySet();
             typeLabel("Year");
         },
         [&] {
             for (const CString &id : document->GetFamilySets())
                 if (document->GetFamilySetName(id) == CString("Year"))
                     return true;
             return false;
         }},
        {"value",
         [&] {
             view().ShowFolder(room);
             edit(fieldRow(0), "5");
         },
         [&] { return Variant(document->GetFolderDetails(room).Get(CString("F1"))) == Variant(int32_t(5)); }},
        {"family tags",
         [&] {
             view().ShowFamily(family);
             // Two tags, "q" and "r;s": the quotes keep the second ";" from splitting, and they
             // must survive the file as well.
             edit(view().TagsRow(), "q;\"r;s\"");
         },
         [&] { return document->GetFamilyTags(family) == TagSet{CString("q"), CString("r;s")}; }},
        {"job value",
         [&] {
             // The job has its own field list, so row index 0 and F1 mean Season here and not the
             // folder's Count.
             view().ShowJob();
             edit(fieldRow(0), "Spring");
         },
         [&] { return Variant(document->GetJobDetails().Get(CString("F1"))) == Variant(CString("Spring")); }},
        {"exclusion",
         [&] {
             view().ShowFolder(room);
             dialogs.flags = 0x4;
             grid().SendMessageToParent(view().OnlineRow(), 2, GVN_BEGINLABELEDIT);
         },
         [&] { return document->GetFolderExcludeOnline(room) == 0x4u; }},
        {"graphic",
         [&] {
             view().ShowFolder(room);
             dialogs.path = CString("/art/seal.png");
             grid().SendMessageToParent(fieldRow(6), 2, GVN_BEGINLABELEDIT);
         },
         [&] { return document->GetFolderDetails(room).Contains(CString("F7")); }},
        {"family deleted",
         [&] {
             folders.Tree().SelectItem(folders.FamilyItem(familyNamed("Kin")));
             prompter.answers = {IDYES};
             folders.OnDelete();
         },
         [&] { return familyNamed("Kin").IsEmpty(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a saved job, so the modified state checked after the edit can
        // only come from that edit.
        ASSERT_TRUE(document->SaveJob());
        ASSERT_FALSE(document->IsModified());
        c.edit();
        EXPECT_TRUE(c.stored());
        EXPECT_TRUE(document->IsModified());
        ASSERT_TRUE(document->SaveJob());
        // Closing and opening drops what was held in memory, so the second check reads what the
        // file kept.
        reopen();
        EXPECT_TRUE(c.stored()) << "after reopening";
    }
}

} // namespace
