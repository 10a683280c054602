// Placing subjects into the name rows of group pages from the lines of a group names file, in a job
// file store in a temporary folder; the lines cut by the import settings; the import command.
#include "document/importexport/groupnamesline.h"
#include "document/importexport/groupnamesimport.h"
#include "document/importexport/groupnamesplacer.h"
#include "tests/filestore/gqvtest.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/texthelpers.h"
#include "model/groups/pagedefaults.h"
#include "platform/ui/window/winapp.h"
#include "tests/model/details/detailstesting.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Each test starts from a freshly created job with one folder, Home, and checks placements through
// rows(), which turns a folder's group page into one line of text. Label and id are the same for
// a, b, c and d, so an expected string shows directly which subject was matched. The label a2
// differs from its id a, so a wrong pick among the two subjects with that id would show up as a2.
class GroupNamesPlacerTest : public gqvtest::StoreTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document->CreateJob(path("job.gqv"), 0, {}, false));
        // The values are stored under the key f-id while the placer is given the field's name. The
        // tests pass both "id" and "ID", so the name has to match whatever its case.
        document->SetItemDetailFields(Fields({Field(CString("f-id"), CString("ID"))}));
        home = document->AddFolder(CString(), CString("Home"), CDetailsValues());
        for (const char *id : {"a", "b", "c", "d"})
            subjects.push_back(document->AddItem(home, CString(id), idValue(id)));
        // A second subject with the id a: the first one keeps the text.
        document->AddItem(home, CString("a2"), idValue("a"));
    }
    static CDetailsValues idValue(const char *id)
    {
        return CDetailsValues().With(CString("f-id"), Variant(CString(id)));
    }
    // "caption: label or - per place | ..." of the folder's group page.
    std::string rows(const CString &folder)
    {
        // Tells a folder that has no group page apart from one whose page has no rows, which gives
        // an empty string.
        if (!document->FolderHasGroupPage(folder))
            return "no page";
        const CGroupNames names = document->GetGroupPageNames(document->GetFolderGroupPage(folder));
        std::string text;
        // Rows are printed in stored order, which runs against the row numbers of the file: row 1
        // is the last one. With three rows, a line for row 3 lands at index 0 and one for row 1 at
        // index 2.
        for (UINT r = 0; r < names.GetRowCount(); ++r) {
            text += (r ? " | " : "") + names.GetRow(r).Description.toUtf8() + ":";
            for (UINT p = 0; p < names.GetPositionCount(r); ++p) {
                const auto &place = names.GetPosition(r, p);
                // A position that holds no subject prints as "-", so padding stays visible; a row
                // without positions ends right after its colon, as in "Row 2:".
                text += " " + (place.Type == CGroupNames::POSITION::TypeSubject
                                   ? document->GetItemLabel(place.SubjectKey).toUtf8()
                                   : std::string("-"));
            }
        }
        return text;
    }

    CString home;
    std::vector<CString> subjects;
};

TEST_F(GroupNamesPlacerTest, PlacesLinesByTheirRowsAndPositions)
{
    GroupNamesPlacer::Options options;
    options.UniqueField = CString("id");
    options.HaveRowNames = true;
    GroupNamesPlacer placer(*document, options);
    // The cases share one placer and one page, so each expected text includes what the earlier
    // lines left behind and their order matters. Position 7 in a row that holds two gets four
    // empty places first, giving "- a - - - - c". The line for "A" matches no subject yet still
    // counts as placed, whereas row 100, position 10000 and row 0 are refused and leave the page
    // as it was.
    struct Case {
        GroupNameLine line;
        bool placed;
        const char *rows;
    } cases[] = {
        {{CString("a"), 1, 2}, true, "Row 1: - a"},
        {{CString("b"), 3, 1}, true, "Row 3: b | Row 2: | Row 1: - a"}, // two rows added at the front
        {{CString("c"), 1, 7, CString(), CString("Front")}, true, "Row 3: b | Row 2: | Front: - a - - - - c"},
        {{CString("d"), 1, 2}, true, "Row 3: b | Row 2: | Front: - d - - - - c"}, // a later line wins
        {{CString("A"), 2, 1}, true, "Row 3: b | Row 2: | Front: - d - - - - c"}, // texts keep their case
        {{CString("a"), 100, 1}, false, "Row 3: b | Row 2: | Front: - d - - - - c"},
        {{CString("a"), 1, 10000}, false, "Row 3: b | Row 2: | Front: - d - - - - c"},
        {{CString("a"), 0, 1}, false, "Row 3: b | Row 2: | Front: - d - - - - c"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(placer.Place(c.line), c.placed) << c.rows;
        EXPECT_EQ(rows(home), c.rows);
    }
    // Closing and reopening the job makes the last check read the rows from the saved file instead
    // of from memory.
    ASSERT_TRUE(document->SaveJob());
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(path("job.gqv"), 0));
    EXPECT_EQ(rows(home), "Row 3: b | Row 2: | Front: - d - - - - c");
}

// Without a field the subject key matches; a named folder is found or made, first of a name winning.
TEST_F(GroupNamesPlacerTest, FindsFoldersByName)
{
    const CString choirA = document->AddFolder(CString(), CString("Choir"), CDetailsValues());
    // Shares its name with choirA, so the line for "Choir" has two candidates and the check on
    // choirA proves which one is taken.
    document->AddFolder(CString(), CString("Choir"), CDetailsValues());
    GroupNamesPlacer::Options options;
    options.HaveNamed = true;
    // Applies to pages the placer has to make, as for Band below.
    options.NewPageCopies.ExplicitCopies = 3;
    GroupNamesPlacer placer(*document, options);
    const CString key = document->GetItemKey(subjects[0]);
    EXPECT_TRUE(placer.Place({key, 1, 1, CString("Choir")}));
    EXPECT_TRUE(placer.Place({key, 1, 1, CString("Band")}));
    // With HaveNamed set, a line that names no folder still falls back to the subject's home
    // folder.
    EXPECT_TRUE(placer.Place({key, 1, 1}));
    // An unknown subject is not a failure: the result is true, but neither a place nor a folder
    // comes of it.
    EXPECT_TRUE(placer.Place({CString("nobody"), 1, 1, CString("Drama")}));
    EXPECT_EQ(rows(choirA), "Row 1: a");
    // Gathers every folder called Band instead of stopping at the first, so a duplicate would fail
    // the size check. That check is an ASSERT because first() needs a list that isn't empty.
    IdList bands;
    for (const CString &f : document->GetFolders())
        if (document->GetFolderName(f) == CString("Band"))
            bands.append(f);
    ASSERT_EQ(bands.size(), 1);
    EXPECT_EQ(rows(bands.first()), "Row 1: a");
    EXPECT_EQ(document->GetGroupPageCopies(document->GetFolderGroupPage(bands.first())).ExplicitCopies, 3);
    EXPECT_EQ(rows(home), "Row 1: a");
    EXPECT_EQ(document->GetFolders().size(), 4); // Home, two Choirs, Band: no Drama for nobody
}

// A subject without a home folder and no folder name: nothing is placed.
TEST_F(GroupNamesPlacerTest, SkipsLinesWithoutAFolder)
{
    document->AddItem(CString(), CString("loose"), idValue("e"));
    GroupNamesPlacer::Options options;
    options.UniqueField = CString("ID");
    GroupNamesPlacer placer(*document, options);
    EXPECT_FALSE(placer.Place({CString("e"), 1, 1}));
    // The refusal comes before any page is made, so the job has none at all.
    EXPECT_TRUE(document->GetGroupPages().isEmpty());
}

// Counts the group-name multiple-change events.
class GroupNameBrackets : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        // The cast gives null for any other event, so each comparison adds 1 for a match and 0
        // otherwise.
        begins += dynamic_cast<GroupNameMultipleBeginEvent *>(&e) != nullptr;
        ends += dynamic_cast<GroupNameMultipleEndEvent *>(&e) != nullptr;
        return 0;
    }
    int begins = 0, ends = 0;
};

// "subject,row,position" lines.
GroupNameLine readLine(const CString &line)
{
    // NextCsvField cuts the field it returns off the front of this copy, so the three calls must
    // follow the order of the columns. toInt gives 0 for text that is no number, and the placer
    // refuses row 0.
    CString rest = line;
    GroupNameLine parsed;
    parsed.SubjectText = NextCsvField(rest, u',');
    parsed.Row = NextCsvField(rest, u',').qstring().toInt();
    parsed.Position = NextCsvField(rest, u',').qstring().toInt();
    return parsed;
}

// A UTF-16 file with a heading line, a blank line and a quoted subject text holding the separator.
TEST_F(GroupNamesPlacerTest, ImportsAFileLineByLine)
{
    document->AddItem(home, CString("e"), idValue("e,f"));
    QFile file(path("names.txt").qstring());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The last line takes position 1 from a, so "b e" shows both that lines are applied in file
    // order and that the quoted "e,f" stayed one field.
    const QString text = QStringLiteral("subject,row,position\r\na,1,1\r\n\r\n\"e,f\",1,2\r\nb,1,1\r\n");
    // The bytes FF FE mark little-endian UTF-16. utf16() yields units in the machine's own byte
    // order, which agrees with the mark on a little-endian machine; size() counts 16-bit units,
    // hence the factor of 2.
    file.write(QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
    // Closing flushes the text to disk before the import opens the file by its path.
    file.close();
    GroupNameBrackets events;
    document->Attach(&events);
    GroupNamesPlacer::Options options;
    options.UniqueField = CString("ID");
    ImportGroupNamesFile(*document, path("names.txt"), true, options, readLine);
    // The sink is a local object and the document belongs to the fixture, so it has to be detached
    // before the test body ends.
    document->Detach(&events);
    EXPECT_EQ(rows(home), "Row 1: b e");
    EXPECT_EQ(events.begins, 1);
    EXPECT_EQ(events.ends, 1);
}

// A file without a byte-order mark whose bytes are UTF-8 is read as UTF-8, not as the ANSI code page.
TEST_F(GroupNamesPlacerTest, ReadsAFileOfUtf8WithoutAMark)
{
    // The last letter takes two bytes in UTF-8, C3 BC. Read through a single-byte code page it
    // would become two characters, the id would match no subject and u would get no place.
    const CString id(QStringLiteral("Dietz\u00fc"));
    document->AddItem(home, CString("u"), CDetailsValues().With(CString("f-id"), Variant(id)));
    QFile file(path("names.txt").qstring());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("Dietz\u00fc,1,1\n").toUtf8());
    file.close();
    GroupNamesPlacer::Options options;
    options.UniqueField = CString("ID");
    ImportGroupNamesFile(*document, path("names.txt"), false, options, readLine);
    EXPECT_EQ(rows(home), "Row 1: u");
}

// A job file store that refuses name rows.
class RowRefusingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    void SetGroupPageRow(const CString &, const CGroupNames &) override
    {
        throw CMyException(E_FAIL, CString("rows refused"));
    }
};

// A store failure ends the import with the end event raised and the main frame enabled again.
TEST_F(GroupNamesPlacerTest, EndsTheBracketWhenTheStoreFails)
{
    // Registering returns the kind that was there before, so an empty one is put in briefly just
    // to get hold of the current one.
    const CTheDocument::StoreKind saved = CTheDocument::RegisterStoreKind(2, {});
    CTheDocument::StoreKind refusing = saved;
    // Only the factory is replaced; the copy keeps the rest of the registered kind.
    refusing.make = [](CTheDocument *owner) { return std::make_unique<RowRefusingStore>(owner); };
    CTheDocument::RegisterStoreKind(2, refusing);
    // The job must be constructed between the two registrations to get the refusing store. The
    // normal kind goes back right after, so that later jobs are not affected.
    CTheDocument job(2);
    CTheDocument::RegisterStoreKind(2, saved);
    ASSERT_TRUE(job.CreateJob(path("refusing.gqv"), 0, {}, false));
    const CString folder = job.AddFolder(CString(), CString("Home"), CDetailsValues());
    const CString subject = job.AddItem(folder, CString("a"), CDetailsValues());
    QFile file(path("names.txt").qstring());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The import below runs with default options, which name no field, so the line has to carry
    // the subject's key.
    file.write((job.GetItemKey(subject) + CString(",1,1\n")).toUtf8().c_str());
    file.close();
    GroupNameBrackets events;
    job.Attach(&events);
    QWidget frame;
    ui::AfxGetApp()->SetMainWnd(&frame);
    EXPECT_THROW(ImportGroupNamesFile(job, path("names.txt"), false, {}, readLine), CMyException);
    // The frame is local to this test, so the application must let go of it before it is
    // destroyed.
    ui::AfxGetApp()->SetMainWnd(nullptr);
    job.Detach(&events);
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_EQ(events.ends, 1);
}

// Delimited and fixed-width lines cut by the settings.
TEST(GroupNamesLine, CutsLinesByTheSettings)
{
    GroupNamesImportSettings oneField;
    oneField.FormGroup = GroupNamesImportSettings::FormOneField;
    oneField.FieldItem.No = 1;
    oneField.FieldRowAndPosition.No = 2;
    // FormGroup keeps its default here, under which row and position come from separate fields.
    GroupNamesImportSettings twoFields;
    twoFields.FieldItem.No = 1;
    twoFields.FieldRow.No = 2;
    twoFields.FieldRowPosition.No = 3;
    twoFields.FieldNamed.No = 4;
    twoFields.FieldRowName.No = 5;
    GroupNamesImportSettings tabs = twoFields;
    // With the tab as separator a comma is plain text, so "a,b" stays one subject.
    tabs.FieldDelimitedTab = true;
    GroupNamesImportSettings noForm = twoFields;
    // The field numbers are still set, but without a form they are ignored and both row and
    // position read as 0.
    noForm.FormGroup = GroupNamesImportSettings::FormNone;
    GroupNamesImportSettings fixed;
    fixed.FileType = GroupNamesImportSettings::Fixed;
    // The first two numbers are the first and last column, counted from 1 and both included. In
    // "ab  0304Choir   " columns 1 to 4 give "ab" once the trailing blanks are cut, 5 and 6 give
    // 3, 7 and 8 give 4, and the folder is whatever the line still holds from column 9 on.
    fixed.FieldItem = {1, 4, 0};
    fixed.FieldRow = {5, 6, 0};
    fixed.FieldRowPosition = {7, 8, 0};
    fixed.FieldNamed = {9, 20, 0};
    // Columns 0 to 0 leave the row name out, so it reads as empty.
    fixed.FieldRowName = {0, 0, 0};

    struct Case {
        const char *name;
        const GroupNamesImportSettings &settings;
        const char16_t *line;
        const char *subject;
        int row, position;
        const char *folder, *rowName;
    } cases[] = {
        {"slash", oneField, u"a,2/5", "a", 2, 5, "", ""},
        {"letters", oneField, u"a,R02P05", "a", 2, 5, "", ""},
        {"row only", oneField, u"a,12", "a", 12, 0, "", ""},
        {"two fields", twoFields, u"a,3,7,Choir,Front", "a", 3, 7, "Choir", "Front"},
        {"quoted separator", twoFields, u"\"Lee, Ann\",1,2", "Lee, Ann", 1, 2, "", ""},
        {"field beyond the line", twoFields, u"a,1", "a", 1, 0, "", ""},
        {"tab", tabs, u"a,b\t4\t5", "a,b", 4, 5, "", ""},
        {"no form", noForm, u"a,3,7", "a", 0, 0, "", ""},
        {"fixed", fixed, u"ab  0304Choir   ", "ab", 3, 4, "Choir", ""},
        {"fixed, short line", fixed, u"abcd01", "abcd", 1, 0, "", ""},
        {"fixed, leading blanks kept", fixed, u"  ab 2 3", "  ab", 2, 3, "", ""},
    };
    for (const Case &c : cases) {
        // Adds the case's name to a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        const CString line(c.line);
        const GroupNameLine read = c.settings.FileType == GroupNamesImportSettings::Fixed
                                       ? ReadFixedGroupNameLine(c.settings, line)
                                       : ReadDelimitedGroupNameLine(c.settings, line);
        EXPECT_EQ(read.SubjectText.toUtf8(), c.subject);
        EXPECT_EQ(read.Row, c.row);
        EXPECT_EQ(read.Position, c.position);
        EXPECT_EQ(read.FolderName.toUtf8(), c.folder);
        EXPECT_EQ(read.RowName.toUtf8(), c.rowName);
    }
}

// The command: the chosen file's lines by the settings, its folder kept; a folder named in the file
// is made with a group page of the page defaults' copies; Cancel changes nothing.
TEST_F(GroupNamesPlacerTest, TheCommandImportsTheChosenFile)
{
    // A reference to the settings the command itself uses, not a copy. They outlive this test, as
    // do the page defaults, so both are saved here and put back at the end.
    GroupNamesImportSettings &settings = GetGroupNamesImportSettings();
    const GroupNamesImportSettings saved = settings;
    const CGroupCopies savedCopies = PageDefaultsCopies();
    settings = GroupNamesImportSettings();
    settings.FieldDelimiter = u';';
    settings.SkipFirstLine = true;
    settings.HaveNamed = true;
    settings.HaveRowNames = true;
    settings.UniqueField = CString("id");
    settings.FormGroup = GroupNamesImportSettings::FormOneField;
    settings.FieldItem.No = 1;
    settings.FieldRowAndPosition.No = 2;
    settings.FieldNamed.No = 3;
    settings.FieldRowName.No = 4;
    PageDefaultsCopies().ExplicitCopies = 4;

    QFile file(path("names.csv").qstring());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The line for c leaves folder and row name empty, so c goes to its home folder and the row
    // keeps the caption "Row 1". The line for b asks for position 2, so position 1 of the new
    // Choir page stays empty.
    file.write("id;place;folder;row\nb;R1P2;Choir;Front\nc;1/1;;\n");
    file.close();
    // Plays the user's part in the file dialog. The cast relies on the command opening a
    // QFileDialog and no other kind of dialog while this is set.
    prompter.onDialog = [this](QDialog &d) {
        static_cast<QFileDialog &>(d).selectFile(path("names.csv").qstring());
        d.accept();
        return d.result();
    };
    OnGroupNamesImport(*document);
    // With no handler left to accept it, the dialog of the second call below counts as cancelled.
    prompter.onDialog = nullptr;

    CString choir;
    for (const CString &f : document->GetFolders())
        if (document->GetFolderName(f) == CString("Choir"))
            choir = f;
    ASSERT_FALSE(choir.IsEmpty());
    EXPECT_EQ(rows(choir), "Front: - b");
    EXPECT_EQ(document->GetGroupPageCopies(document->GetFolderGroupPage(choir)).ExplicitCopies, 4);
    EXPECT_EQ(rows(home), "Row 1: c");
    // Only the folder of the chosen file is kept, with a slash at its end.
    EXPECT_EQ(settings.Path.qstring(), QString(QFileInfo(path("names.csv").qstring()).path() + '/'));

    OnGroupNamesImport(*document); // cancelled
    EXPECT_EQ(rows(home), "Row 1: c");
    settings = saved;
    PageDefaultsCopies() = savedCopies;
}

} // namespace
