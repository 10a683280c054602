// The subject details import from text files written by Python's csv module and by hand, into a job
// file store in a temporary folder, checked through the document and again after save and reopen.
#include "document/dialogs/orderssetdlg.h"
#include "document/importexport/detailsimport.h"
#include "document/importexport/detailsimportrow.h"
#include "document/importexport/detailsimportsettings.h"
#include "foundation/errors/myexception.h"
#include "model/details/detailvalue.h"
#include "platform/ui/window/winapp.h"
#include "tests/filestore/gqvtest.h"
#include "tests/filestore/imagestest.h"
#include "tests/foundation/python.h"
#include "tests/model/details/detailstesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string u8(const CString &text)
{
    return text.toUtf8();
}

// Writes `rows` with Python's csv module (lines ended by CR LF) in the encoding: "cp1252",
// "utf-8-sig" (UTF-8 with a byte-order mark) or "utf-16" (little-endian with its mark).
void writeCsv(const CString &path, const Rows &rows, const char *encoding)
{
    QJsonArray lines;
    for (const auto &row : rows) {
        QJsonArray fields;
        for (const std::string &field : row)
            fields.append(QString::fromStdString(field));
        lines.append(fields);
    }
    const QString script =
        QStringLiteral("import csv, io, json, sys\n"
                       "recipe = json.load(sys.stdin)\n"
                       "out = io.StringIO()\n"
                       "csv.writer(out, lineterminator='\\r\\n').writerows(recipe['rows'])\n"
                       "open(recipe['path'], 'wb').write(out.getvalue().encode(recipe['encoding']))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    python.write(
        QJsonDocument(
            QJsonObject{{"rows", lines}, {"path", path.qstring()}, {"encoding", QString::fromLatin1(encoding)}})
            .toJson());
    python.closeWriteChannel();
    python.waitForFinished(30000);
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

void writeBytes(const CString &path, const QByteArray &bytes)
{
    QFile file(path.qstring());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Counts the multiple-change events of folders and subjects.
class Brackets : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        folderBegins += dynamic_cast<FolderMultipleBeginEvent *>(&e) != nullptr;
        folderEnds += dynamic_cast<FolderMultipleEndEvent *>(&e) != nullptr;
        itemBegins += dynamic_cast<ItemMultipleBeginEvent *>(&e) != nullptr;
        itemEnds += dynamic_cast<ItemMultipleEndEvent *>(&e) != nullptr;
        return 0;
    }
    int folderBegins = 0, folderEnds = 0, itemBegins = 0, itemEnds = 0;
};

// Columns of the delimited fixtures: 1 First, 2 Last, 3 ID (the match value), 4 folder, 5 extra
// folder, 6 family, 7 label, 8 order, 9 group row and position, 10 image.
class DetailsImportTest : public gqvtest::StoreTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    void SetUp() override
    {
        ASSERT_TRUE(document->CreateJob(path("job.gqv"), 0, {}, false));
        document->SetItemDetailFields(Fields({Field(CString("f-first"), CString("First"), SpecialFirstName),
                                              Field(CString("f-last"), CString("Last"), SpecialLastName),
                                              Field(CString("f-id"), CString("ID"))}));
        document->Attach(&brackets);
        DetailsImportSettings &s = settings();
        s = DetailsImportSettings();
        s.FileType = 1;
        s.SetFieldColumn(CString("First"), {0, 0, 1});
        s.SetFieldColumn(CString("Last"), {0, 0, 2});
        s.SetFieldColumn(CString("ID"), {0, 0, 3});
        s.FieldItem.No = 3;
        s.FieldFolder.No = 4;
        s.FieldFolder2.No = 5;
        s.FieldFamily.No = 6;
        s.FieldLabel.No = 7;
        s.FieldOrder.No = 8;
        s.FieldGroupRowAndPosition.No = 9;
        s.FieldImage.No = 10;
        s.ItemUniqueField = CString("ID");
        s.Different = 3;
        s.ImportOrder = 1;
    }
    void TearDown() override
    {
        document->Detach(&brackets);
        settings() = m_saved;
    }

    static DetailsImportSettings &settings() { return GetDetailsImportSettings(); }

    void importRows(const Rows &rows, const char *encoding = "cp1252")
    {
        writeCsv(path("in.csv"), rows, encoding);
        ImportDetailsFile(*document, path("in.csv"), CString());
    }

    // The subjects whose ID is `id`, in GetItems order.
    static IdList withId(CTheDocument &doc, const char *id)
    {
        IdList found;
        for (const CString &s : doc.GetItems())
            if (DetailValueToText(doc.GetItemDetailValue(s, CString("f-id"))) == CString(id))
                found.append(s);
        return found;
    }
    static std::string value(CTheDocument &doc, const CString &subject, const char *field)
    {
        return u8(DetailValueToText(doc.GetItemDetailValue(subject, CString(field))));
    }
    static IdList foldersNamed(CTheDocument &doc, const char *name)
    {
        IdList found;
        for (const CString &f : doc.GetFolders())
            if (doc.GetFolderName(f) == CString(name))
                found.append(f);
        return found;
    }
    // "Row name: subject ids or - per place | ..." of the group page of the folder named `name`.
    static std::string groupRows(CTheDocument &doc, const char *name)
    {
        const IdList folders = foldersNamed(doc, name);
        if (folders.size() != 1 || !doc.FolderHasGroupPage(folders.first()))
            return "no page";
        const CGroupNames names = doc.GetGroupPageNames(doc.GetFolderGroupPage(folders.first()));
        std::string text;
        for (UINT r = 0; r < names.GetRowCount(); ++r) {
            text += (r ? " | " : "") + u8(names.GetRow(r).Description) + ":";
            for (UINT p = 0; p < names.GetPositionCount(r); ++p) {
                const auto &place = names.GetPosition(r, p);
                text +=
                    " " + (place.Type == CGroupNames::POSITION::TypeSubject ? value(doc, place.SubjectKey, "f-first")
                                                                            : std::string("-"));
            }
        }
        return text;
    }
    // Runs `check` on the open job and on the job saved and opened again.
    void checkBothWays(const std::function<void(CTheDocument &)> &check)
    {
        check(*document);
        ASSERT_TRUE(document->SaveJob());
        ASSERT_TRUE(document->CloseJob());
        ASSERT_TRUE(document->OpenJob(path("job.gqv"), 0));
        check(*document);
    }

    Brackets brackets;

private:
    DetailsImportSettings m_saved = GetDetailsImportSettings();
};

TEST(DetailsImportRow, ParsesRowAndPosition)
{
    struct Case {
        const char *text;
        int row, position;
    } cases[] = {{"R2 P14", 2, 14}, {"12", 12, 0}, {"2/5", 2, 5}, {"R02P05", 2, 5}, {"", 0, 0}, {"row", 0, 0}};
    for (const Case &c : cases) {
        const RowAndPosition place = ParseRowAndPosition(CString(c.text));
        EXPECT_EQ(place.Row, c.row) << c.text;
        EXPECT_EQ(place.Position, c.position) << c.text;
    }
}

TEST(DetailsImportRow, CutsDelimitedAndFixedLines)
{
    const CDetailsFields fields = Fields({Field(CString("a"), CString("A")), Field(CString("b"), CString("B")),
                                          Field(CString("c"), CString("C"), SpecialNone, DetailInteger)});
    DetailsImportSettings s;
    s.SetFieldColumn(CString("A"), {1, 1, 1});
    s.SetFieldColumn(CString("B"), {2, 4, 2});
    s.SetFieldColumn(CString("C"), {5, 7, 3});
    s.FieldFolder = {2, 2, 4};
    s.FieldLineBreak = u'|';

    // Quoted fields keep the separator, doubled quotes stand for one; a column past the last field
    // is empty.
    const DetailsImportRow delimited = ReadDelimitedImportRow(s, fields, CString(u"\"x\"\"y\",\"b,c|d\",42"));
    EXPECT_EQ(u8(DetailValueToText(delimited.Values.Get(CString("a")))), "x\"y");
    EXPECT_EQ(u8(DetailValueToText(delimited.Values.Get(CString("b")))), "b,c\r\nd");
    EXPECT_EQ(delimited.Values.Get(CString("c")).vt, VT_I4);
    EXPECT_TRUE(delimited.Folder.IsEmpty());

    // A field whose From equals its To is never read; the folder column of one character is.
    const DetailsImportRow fixed = ReadFixedImportRow(s, fields, CString(u"XY Z 17  "));
    EXPECT_FALSE(fixed.Values.Contains(CString("a")));
    EXPECT_EQ(u8(DetailValueToText(fixed.Values.Get(CString("b")))), "Y Z");
    EXPECT_EQ(u8(DetailValueToText(fixed.Values.Get(CString("c")))), "17");
    EXPECT_EQ(u8(fixed.Folder), "Y");
}

TEST_F(DetailsImportTest, SkipsTheOnlyLineButRaisesTheEvents)
{
    settings().SkipFirstLine = true;
    importRows({{"Ann", "Lee", "1", "Room"}});
    EXPECT_TRUE(document->GetItems().isEmpty());
    EXPECT_TRUE(document->GetFolders().isEmpty());
    EXPECT_EQ(brackets.folderBegins, 1);
    EXPECT_EQ(brackets.folderEnds, 1);
    EXPECT_EQ(brackets.itemBegins, 1);
    EXPECT_EQ(brackets.itemEnds, 1);
    EXPECT_EQ(u8(settings().Path), u8(CString(dir.path() + '/')));
}

TEST_F(DetailsImportTest, TheCommandImportsTheChosenFileIntoTheChosenOrderSet)
{
    const CString spring = document->AddPreOrderSet(CString("Spring"));
    writeCsv(path("chosen.csv"), {{"Ann", "Lee", "1", "", "", "", "", "B.3"}}, "utf-8-sig");
    const struct {
        const char *what;
        int importOrder;
        int choice; // -1: Cancel in "Order set"; -2: the dialog must not show
        const char *newName;
        bool imported;
        const char *set; // the set holding Ann's pre-order: "" no set, "spring", "new", "-" no pre-order
    } cases[] = {
        {"no set", 1, COrdersSetDlg::NoSet, "", true, ""},
        {"a new set", 1, COrdersSetDlg::NewSet, "Autumn", true, "new"},
        {"an existing set", 1, COrdersSetDlg::ExistingSet, "", true, "spring"},
        {"cancelled", 1, -1, "", false, ""},
        {"orders not imported", 0, -2, "", true, "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const CString &subject : document->GetItems())
            document->DeleteItem(subject);
        settings().ImportOrder = c.importOrder;
        prompter.onDialog = [this](QDialog &d) {
            static_cast<QFileDialog &>(d).selectFile(path("chosen.csv").qstring());
            d.accept();
            return d.result();
        };
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto *sets = dynamic_cast<COrdersSetDlg *>(QApplication::activeModalWidget());
            if (!sets)
                return;
            shown = true;
            const UINT radio[] = {COrdersSetDlg::IDC_NO_SET, COrdersSetDlg::IDC_NEW_SET,
                                  COrdersSetDlg::IDC_EXISTING_SET};
            if (c.choice < 0) {
                sets->EndDialog(IDCANCEL);
                return;
            }
            static_cast<QAbstractButton *>(sets->GetDlgItem(radio[c.choice]))->click();
            if (c.choice == COrdersSetDlg::NewSet)
                static_cast<QLineEdit *>(sets->GetDlgItem(COrdersSetDlg::IDC_NAME))->setText(c.newName);
            if (c.choice == COrdersSetDlg::ExistingSet) {
                auto *list = static_cast<QComboBox *>(sets->GetDlgItem(COrdersSetDlg::IDC_SETS));
                list->setCurrentIndex(list->findText(QStringLiteral("Spring")));
            }
            static_cast<QAbstractButton *>(sets->GetDlgItem(IDOK))->click();
        });
        const IdList setsBefore = document->GetPreOrderSets();
        OnDetailsItemsImport(*document);
        QCoreApplication::processEvents(); // a timer that found no dialog
        EXPECT_EQ(shown, c.choice != -2);
        ASSERT_EQ(withId(*document, "1").size(), c.imported ? 1 : 0);
        if (!c.imported)
            continue;
        const CObjectID ann(2, withId(*document, "1").first());
        CString made;
        for (const CString &key : document->GetPreOrderSets())
            if (!setsBefore.contains(key))
                made = key;
        const std::string set = c.set;
        EXPECT_EQ(document->HasPreOrders(ann, CString()), set.empty());
        EXPECT_EQ(document->HasPreOrders(ann, spring), set == "spring");
        EXPECT_EQ(!made.IsEmpty(), set == "new");
        if (set == "new") {
            EXPECT_EQ(document->GetPreOrderSetName(made), CString("Autumn"));
            EXPECT_TRUE(document->HasPreOrders(ann, made));
        }
    }
    for (const CString &subject : document->GetItems())
        document->DeleteItem(subject);
    prompter.onDialog = nullptr;
    OnDetailsItemsImport(*document); // cancelled in the file dialog
    EXPECT_TRUE(document->GetItems().isEmpty());
}

// The file's three encodings give the same subjects; quoted fields keep commas and quotes.
TEST_F(DetailsImportTest, ReadsEveryEncodingAndQuoting)
{
    for (const char *encoding : {"cp1252", "utf-8-sig", "utf-16"}) {
        SCOPED_TRACE(encoding);
        ASSERT_TRUE(document->CreateJob(path("job.gqv"), 0, {}, false));
        document->SetItemDetailFields(Fields({Field(CString("f-first"), CString("First"), SpecialFirstName),
                                              Field(CString("f-last"), CString("Last"), SpecialLastName),
                                              Field(CString("f-id"), CString("ID"))}));
        importRows({{"Zoë", "b,c", "1"}, {"x\"y", "Müller", "2"}}, encoding);
        checkBothWays([](CTheDocument &doc) {
            ASSERT_EQ(withId(doc, "1").size(), 1);
            EXPECT_EQ(value(doc, withId(doc, "1").first(), "f-first"), "Zoë");
            EXPECT_EQ(value(doc, withId(doc, "1").first(), "f-last"), "b,c");
            ASSERT_EQ(withId(doc, "2").size(), 1);
            EXPECT_EQ(value(doc, withId(doc, "2").first(), "f-first"), "x\"y");
            EXPECT_EQ(value(doc, withId(doc, "2").first(), "f-last"), "Müller");
        });
    }
    // By hand: a comma, a quoted field holding one, and a trailing field; LF line ends.
    writeBytes(path("hand.csv"), "a,\"b,c\",3\n\"x\"\"y\",q,4\n");
    ImportDetailsFile(*document, path("hand.csv"), CString());
    EXPECT_EQ(value(*document, withId(*document, "3").first(), "f-last"), "b,c");
    EXPECT_EQ(value(*document, withId(*document, "4").first(), "f-first"), "x\"y");
}

// Without a byte-order mark the bytes tell the encoding: valid UTF-8 is UTF-8 ("Dietzü" stays
// "Dietzü"), other bytes Windows-1252, NUL bytes UTF-16 of the order where they fall. A file that
// is no text, a JPEG picked by mistake, is refused with a message and changes nothing.
TEST_F(DetailsImportTest, TellsTheEncodingFromTheBytesAndRefusesWhatIsNoText)
{
    const Rows rows = {{"Dietzü", "Zoë €", "1"}, {"Œuvre", "Müller", "2"}};
    struct Case {
        const char *encoding; // Python's codec; "jpeg": a picture
        QByteArray mark;      // put before the encoded bytes
    };
    const Case cases[] = {
        {"utf-8", {}},  {"utf-8-sig", {}},         {"cp1252", {}}, {"utf-16-le", {}}, {"utf-16-be", {}},
        {"utf-16", {}}, {"utf-16-be", "\xfe\xff"}, {"jpeg", {}},
    };
    for (const Case &c : cases) {
        const std::string what = std::string(c.encoding) + (c.mark.isEmpty() ? "" : " with its mark");
        SCOPED_TRACE(what);
        ASSERT_TRUE(document->CreateJob(path("job.gqv"), 0, {}, false));
        document->SetItemDetailFields(Fields({Field(CString("f-first"), CString("First"), SpecialFirstName),
                                              Field(CString("f-last"), CString("Last"), SpecialLastName),
                                              Field(CString("f-id"), CString("ID"))}));
        const CString file = path("in.csv");
        if (std::string(c.encoding) == "jpeg") {
            writeBytes(file, RunPython(QStringLiteral("import io, sys\nfrom PIL import Image\nout = io.BytesIO()\n"
                                                      "Image.effect_noise((64, 48), 60).convert('RGB').save(out, "
                                                      "'JPEG')\nsys.stdout.buffer.write(out.getvalue())\n")));
        } else {
            writeCsv(file, rows, c.encoding);
            QFile written(file.qstring());
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const QByteArray encoded = written.readAll();
            written.close();
            writeBytes(file, c.mark + encoded);
        }
        prompter.boxes.clear();
        ImportDetailsFile(*document, file, CString());
        if (std::string(c.encoding) == "jpeg") {
            ASSERT_EQ(prompter.boxes.size(), 1u);
            EXPECT_EQ(u8(prompter.boxes[0].text), u8(file) + " is not a text file. Nothing was imported.");
            EXPECT_TRUE(document->GetItems().isEmpty());
            EXPECT_TRUE(document->GetFolders().isEmpty());
            EXPECT_TRUE(document->GetFamiliesInSet(CString()).isEmpty());
            continue;
        }
        EXPECT_TRUE(prompter.boxes.empty());
        ASSERT_EQ(withId(*document, "1").size(), 1);
        EXPECT_EQ(value(*document, withId(*document, "1").first(), "f-first"), "Dietzü");
        EXPECT_EQ(value(*document, withId(*document, "1").first(), "f-last"), "Zoë €");
        ASSERT_EQ(withId(*document, "2").size(), 1);
        EXPECT_EQ(value(*document, withId(*document, "2").first(), "f-first"), "Œuvre");
        EXPECT_EQ(value(*document, withId(*document, "2").first(), "f-last"), "Müller");
    }
}

// A 1.7 MB line, a field of 1.1 million characters and 200,000 fields after the mapped ones,
// imports whole, and the line after it too. A line longer than the import reads is left out and
// told of once, after the lines around it were imported.
TEST_F(DetailsImportTest, ImportsAHugeLineWholeAndTellsOfLinesBeyondItsLimit)
{
    const std::string first(1100000, 'F');
    std::string line = first + ",Lee,77,,,,,,,";
    for (int i = 0; i < 200000; ++i)
        line += ",ab";
    writeBytes(path("long.csv"), QByteArray::fromStdString(line + "\r\nNext,One,78\r\n"));
    ImportDetailsFile(*document, path("long.csv"), CString());
    ASSERT_EQ(withId(*document, "77").size(), 1);
    const std::string imported = value(*document, withId(*document, "77").first(), "f-first");
    EXPECT_EQ(imported.size(), first.size());
    EXPECT_TRUE(imported == first);
    EXPECT_EQ(value(*document, withId(*document, "77").first(), "f-last"), "Lee");
    EXPECT_EQ(withId(*document, "78").size(), 1);
    EXPECT_TRUE(prompter.boxes.empty());

    QByteArray beyond = "Before,One,79\n";
    beyond += QByteArray((1 << 24) + 1, 'x');
    beyond += "\nAfter,One,80\n";
    writeBytes(path("beyond.csv"), beyond);
    ImportDetailsFile(*document, path("beyond.csv"), CString());
    EXPECT_EQ(withId(*document, "79").size(), 1);
    EXPECT_EQ(withId(*document, "80").size(), 1);
    EXPECT_EQ(document->GetItems().size(), 4);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(u8(prompter.boxes[0].text),
              "Lines not imported because they are longer than 16777216 characters: 1 (the first is line 2).");
}

TEST_F(DetailsImportTest, MatchesSubjectsByTheirIdField)
{
    const CString twinA =
        document->AddItem(CString(), CString(), CDetailsValues().With(CString("f-id"), Variant(CString("7"))));
    const CString twinB =
        document->AddItem(CString(), CString(), CDetailsValues().With(CString("f-id"), Variant(CString("7"))));
    document->AddItem(CString(), CString(), CDetailsValues().With(CString("f-id"), Variant(CString("ABC"))));
    settings().FormGroup = 1;
    importRows({
        // Two subjects hold 7: both are updated, no group name and no order are stored.
        {"Twin", "Two", "7", "G", "", "", "", "B.3", "R1 P1"},
        // ABC is held in other letter case: a new subject, which the later Abc line updates.
        {"New", "First", "Abc"},
        {"", "Second", "Abc"},
    });
    checkBothWays([&](CTheDocument &doc) {
        for (const CString &twin : {twinA, twinB}) {
            EXPECT_EQ(value(doc, twin, "f-first"), "Twin");
            EXPECT_FALSE(doc.HasPreOrders(CObjectID(2, twin), CString()));
        }
        EXPECT_EQ(groupRows(doc, "G"), "no page");
        EXPECT_EQ(withId(doc, "ABC").size(), 1);
        const IdList abc = withId(doc, "Abc");
        ASSERT_EQ(abc.size(), 1);
        EXPECT_EQ(value(doc, abc.first(), "f-first"), "New");
        EXPECT_EQ(value(doc, abc.first(), "f-last"), "Second");
    });
}

// The edge cases of folders, families, labels and orders, one line each.
TEST_F(DetailsImportTest, PlacesSubjectsInFoldersAndFamilies)
{
    const CString roomA = document->AddFolder(CString(), CString("Room"), CDetailsValues());
    const CString roomB = document->AddFolder(CString(), CString("Room"), CDetailsValues());
    importRows({
        {"Ann", "Lee", "1", "Room", "", "Smiths", "ann", "B.3"},
        {"Bob", "Ray", "2", "", "Choir", "Smiths", "", "A/"}, // an order that does not parse
        {"Cy", "Oz", "3", "Band", "Chess"},                   // with a folder the extra one is ignored
        {"", "Family", "", "Hall", "", "Joneses"},            // a family line makes its family only
        {"", "[miscellaneous]", "", "Other"},                 // a miscellaneous line changes nothing
    });
    checkBothWays([&](CTheDocument &doc) {
        const CString ann = withId(doc, "1").first();
        EXPECT_TRUE(doc.GetItemHomeFolder(ann).IsEmpty());
        EXPECT_TRUE(doc.GetFolderItems(roomA).contains(ann));
        EXPECT_TRUE(doc.GetFolderItems(roomB).contains(ann));
        EXPECT_EQ(u8(doc.GetItemLabel(ann)), "ann");
        EXPECT_TRUE(doc.HasPreOrders(CObjectID(2, ann), CString()));

        const CString bob = withId(doc, "2").first();
        ASSERT_EQ(foldersNamed(doc, "Choir").size(), 1);
        EXPECT_TRUE(doc.GetFolderItems(foldersNamed(doc, "Choir").first()).contains(bob));
        EXPECT_FALSE(doc.HasPreOrders(CObjectID(2, bob), CString()));

        const CString cy = withId(doc, "3").first();
        ASSERT_EQ(foldersNamed(doc, "Band").size(), 1);
        EXPECT_EQ(doc.GetItemHomeFolder(cy), foldersNamed(doc, "Band").first());
        EXPECT_TRUE(foldersNamed(doc, "Chess").isEmpty());
        EXPECT_TRUE(foldersNamed(doc, "Other").isEmpty());

        EXPECT_TRUE(foldersNamed(doc, "Hall").isEmpty());
        std::vector<std::string> names;
        for (const CString &family : doc.GetFamiliesInSet(CString()))
            names.push_back(u8(doc.GetFamilyName(family)));
        EXPECT_EQ(names, (std::vector<std::string>{"Smiths", "Joneses"}));
        const IdList members = doc.GetFamilyMembers(doc.GetFamiliesInSet(CString()).first());
        EXPECT_TRUE(members.contains(ann) && members.contains(bob));
        EXPECT_EQ(doc.GetItems().size(), 3);
    });
}

// Rows counted from the back, added at the front as the names need them, "No Row" after them; a
// row name above the rows reached is ignored.
TEST_F(DetailsImportTest, FormsTheNameRowsOfGroupPages)
{
    settings().FormGroup = 1;
    settings().FormGroupRowNames = true;
    settings().FieldGroupRowName.No = 11;
    importRows({
        {"A", "x", "1", "G", "", "", "", "", "R1 P2", "", "Front"},
        {"B", "x", "2", "G", "", "", "", "", "R3 P2"},
        {"C", "x", "3", "G", "", "", "", "", "R0 P5", "", "Top"},
        {"D", "x", "4", "G", "", "", "", "", "R1 P1"},
        {"E", "x", "5", "G", "", "", "", "", "R5", "", "Beyond"},
        {"F", "x", "6", "H", "", "", "", "", "R100 P1"},
    });
    checkBothWays([](CTheDocument &doc) {
        EXPECT_EQ(groupRows(doc, "G"), "Row 3: - B | Row 2: | Front: D A | No Row: C E");
        EXPECT_EQ(groupRows(doc, "H"), "");
    });
}

// Group photographs beside the text file, asked for when missing: Retry looks again, Ignore skips
// (with Shift: asks no more and skips the later missing ones too), Abort stops but forms the pages.
TEST_F(DetailsImportTest, FindsGroupPhotographs)
{
    settings().FormGroup = 1;
    ASSERT_TRUE(QImage(16, 12, QImage::Format_RGB32).save(dir.filePath("class.png")));
    const Rows rows = {
        {"", "Group", "", "G1", "", "", "", "", "", "class.png"},
        {"", "Group", "", "G2", "", "", "", "", "", "lost.png"},
        {"", "Group", "", "G3", "", "", "", "", "", "gone.png"},
        {"Ann", "Lee", "1", "G3", "", "", "", "", "R1 P1"},
        {"", "Group", "", "G4", "", "", "", "", "", "none.png"},
        {"Bob", "Lee", "2", "G4", "", "", "", "", "R1 P1"},
    };
    // G1's page holds a row already: the photograph without names empties it.
    const CString g1 = document->AddFolder(CString(), CString("G1"), CDetailsValues());
    const CString page =
        document->CreateGroupPage(g1, DescriptionPair(), CGroupVersions(), CGroupCopies(), CGroupImages());
    CGroupNames held;
    held.AddRow(CString("Old"), 0);
    document->SetGroupPageRow(page, held);
    prompter.answers = {IDRETRY, IDIGNORE, IDABORT};
    importRows(rows);
    ASSERT_EQ(prompter.boxes.size(), 3u);
    EXPECT_EQ(u8(prompter.boxes[0].text), "Cannot find bitmap image file lost.png");
    EXPECT_EQ(prompter.boxes[0].flags & 0xF, MB_ABORTRETRYIGNORE);
    EXPECT_EQ(u8(prompter.boxes[2].text), "Cannot find bitmap image file gone.png");
    EXPECT_EQ(brackets.folderEnds, 1);
    EXPECT_EQ(brackets.itemEnds, 1);
    checkBothWays([](CTheDocument &doc) {
        const CString g1 = doc.GetFolderGroupPage(foldersNamed(doc, "G1").first());
        ASSERT_EQ(doc.GetGroupPageImages(g1).GetCount(), 1);
        EXPECT_EQ(doc.GetImages(-1).size(), 1);
        // G1 has a photograph and no names: its rows are set, to none.
        EXPECT_EQ(groupRows(doc, "G1"), "");
        EXPECT_EQ(groupRows(doc, "G2"), "no page");
        EXPECT_TRUE(withId(doc, "1").isEmpty()); // after Abort nothing more is read
    });
}

TEST_F(DetailsImportTest, IgnoreWithShiftAsksNoMore)
{
    settings().FormGroup = 1;
    QWidget window;
    window.show();
    QTest::keyPress(window.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    prompter.answers = {IDIGNORE};
    importRows({
        {"", "Group", "", "G1", "", "", "", "", "", "lost.png"},
        {"", "Group", "", "G2", "", "", "", "", "", "gone.png"},
        {"Ann", "Lee", "1", "G2", "", "", "", "", "R1 P1"},
    });
    QTest::keyRelease(window.windowHandle(), Qt::Key_Shift);
    EXPECT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(document->GetImages(-1).isEmpty());
    EXPECT_EQ(groupRows(*document, "G2"), "Row 1: Ann");
}

// A job file store that refuses labels.
class LabelRefusingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    void SetItemLabel(const CString &, const CString &) override
    {
        throw CMyException(E_FAIL, CString("labels refused"));
    }
};

// A store failure ends the import with what came before kept, the end events raised and the main
// frame enabled again.
TEST_F(DetailsImportTest, EndsTheBracketWhenTheStoreFails)
{
    const CTheDocument::StoreKind saved = CTheDocument::RegisterStoreKind(2, {});
    CTheDocument::StoreKind refusing = saved;
    refusing.make = [](CTheDocument *owner) { return std::make_unique<LabelRefusingStore>(owner); };
    CTheDocument::RegisterStoreKind(2, refusing);
    CTheDocument job(2);
    CTheDocument::RegisterStoreKind(2, saved);
    ASSERT_TRUE(job.CreateJob(path("refusing.gqv"), 0, {}, false));
    job.SetItemDetailFields(*document->GetItemDetailFields());
    job.AddItem(CString(), CString(), CDetailsValues().With(CString("f-id"), Variant(CString("1"))));
    Brackets events;
    job.Attach(&events);
    QWidget frame;
    ui::AfxGetApp()->SetMainWnd(&frame);
    writeCsv(path("in.csv"), {{"Ann", "Lee", "2", "A"}, {"Bob", "Ray", "1", "", "", "", "new"}}, "cp1252");
    EXPECT_THROW(ImportDetailsFile(job, path("in.csv"), CString()), CMyException);
    ui::AfxGetApp()->SetMainWnd(nullptr);
    job.Detach(&events);
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_EQ(events.folderEnds, 1);
    EXPECT_EQ(events.itemEnds, 1);
    EXPECT_EQ(withId(job, "2").size(), 1);
}

} // namespace
