// Importing a text file of subject details into a job file, where users wait. Lines of ten fields
// (first and last name, an id, one of 40 folders, one of 500 families, a label, an order code, a
// group row and position, and two empty columns), into an empty job and into a job that holds those
// subjects already (matched by the id field, every value updated). The peer does the same document
// work without a text file: the same folders, families and subjects made, or the same subjects'
// details set, found through maps built beforehand (import_vs_direct). Sizes in a series up to 20,000
// lines. The group names import of as many "id,row,position" lines into a job holding the subjects
// in their folders, against the same rows stored once per line directly (names_vs_direct). Each job
// and file is written in a temporary folder under TMPDIR and deleted afterwards.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "document/importexport/groupnamesimport.h"
#include "document/importexport/detailsimport.h"
#include "document/importexport/detailsimportsettings.h"
#include "document/orders/preordertexts.h"
#include "foundation/text/texthelpers.h"
#include "imaging/include/hvz/imaging.h"
#include "model/details/detailvalue.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

// Folder and family counts are used as moduli in lineOf, so subjects are dealt out in turn: 2,000
// lines give each folder 50 subjects and each family 4.
constexpr int kFolders = 40;
constexpr int kFamilies = 500;
constexpr int kRowsPerGroup = 5;
constexpr int kFieldsPerLine = 10;

// The text values of one line. The two empty columns have no member here; writeFile adds them as
// bare commas.
struct Line {
    QString first, last, id, folder, family, label, order, place;
};

// Depends on nothing but its arguments, so the file, the direct peer and the names file can each
// build line i separately and agree on it. The pass changes only the first name; the id stays the
// same, which lets a second pass find the subjects of the first.
Line lineOf(int i, int pass)
{
    const int inFolder = i / kFolders;
    return {QStringLiteral("First%1-%2").arg(i).arg(pass),
            QStringLiteral("Last%1").arg(i),
            QStringLiteral("ID%1").arg(i),
            QStringLiteral("Class %1").arg(i % kFolders),
            QStringLiteral("Family %1").arg(i % kFamilies),
            QStringLiteral("L%1").arg(i),
            QStringLiteral("A.%1").arg(1 + i % 3),
            QStringLiteral("R%1 P%2").arg(1 + inFolder % kRowsPerGroup).arg(1 + inFolder / kRowsPerGroup)};
}

// Opening for writing truncates, so a later pass replaces the earlier text at the same path. The
// stream is declared after the file and so is destroyed first, flushing its buffer while the file
// is still open.
void writeFile(const QString &path, int lines, int pass)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QTextStream out(&file);
    for (int i = 0; i < lines; ++i) {
        const Line l = lineOf(i, pass);
        // The doubled comma leaves column 5 empty and the comma before the line end leaves column
        // 10 empty. The column order here must match the numbers given in setUpImport.
        out << l.first << ',' << l.last << ',' << l.id << ',' << l.folder << ",," << l.family << ',' << l.label << ','
            << l.order << ',' << l.place << ",\n";
    }
}

void setUpImport()
{
    DetailsImportSettings &s = GetDetailsImportSettings();
    // The settings object is shared, so it is reset first and nothing from an earlier run carries
    // over.
    s = DetailsImportSettings();
    s.FileType = 1;
    s.SetFieldColumn(CString("First"), {0, 0, 1});
    s.SetFieldColumn(CString("Last"), {0, 0, 2});
    s.SetFieldColumn(CString("ID"), {0, 0, 3});
    // Column numbers count from 1. The id column serves twice: as the detail field "ID" and as the
    // item column.
    s.FieldItem.No = 3;
    s.FieldFolder.No = 4;
    s.FieldFolder2.No = 5;
    s.FieldFamily.No = 6;
    s.FieldLabel.No = 7;
    s.FieldOrder.No = 8;
    s.FieldGroupRowAndPosition.No = 9;
    s.FieldImage.No = kFieldsPerLine;
    // Names the field by its name, not by the "f-ID" key, so it has to match a name made in
    // fields().
    s.ItemUniqueField = CString("ID");
    s.Different = 3;
    s.ImportOrder = 1;
    s.FormGroup = 1;
}

// Built once and handed to both documents. The ids are fixed text rather than generated keys, so
// valuesOf and directWork can address a field without looking it up.
const CDetailsFields &fields()
{
    static const CDetailsFields made = [] {
        CDetailsFields f;
        for (const char *name : {"First", "Last", "ID"}) {
            CDetailsField field;
            field.id = CString("f-") + CString(name);
            field.name = CString(name);
            f.Add(field);
        }
        return f;
    }();
    return made;
}

// The keys must equal the ids made in fields(), "f-" followed by the name.
CDetailsValues valuesOf(const Line &l)
{
    CDetailsValues v;
    v.Set(CString("f-First"), Variant(CString(l.first)));
    v.Set(CString("f-Last"), Variant(CString(l.last)));
    v.Set(CString("f-ID"), Variant(CString(l.id)));
    return v;
}

// The peer: the import's document work made directly, from maps built before the clock starts.
void directWork(CTheDocument &doc, int lines, int pass, bool existing)
{
    std::map<QString, CString> folders, families, subjects;
    // Maps the id text of each stored subject to its key; the loop below then finds a subject
    // without searching the document.
    if (existing)
        for (const CString &s : doc.GetItems())
            subjects[DetailValueToText(doc.GetItemDetailValue(s, CString("f-ID"))).qstring()] = s;
    for (int i = 0; i < lines; ++i) {
        const Line l = lineOf(i, pass);
        if (existing) {
            // Indexing would insert an empty key for an unknown id, so the job must already hold
            // subjects for all these lines.
            const CString subject = subjects[l.id];
            doc.SetItemDetails(subject, valuesOf(l));
            SetItemPreOrderText(doc, subject, CString(l.order), CString());
            continue;
        }
        // The reference points into the map: an empty key means the folder has not been made yet,
        // and the assignment below stores the new key for later lines with the same name.
        CString &folder = folders[l.folder];
        if (folder.IsEmpty())
            folder = doc.AddFolder(CString(), CString(l.folder), CDetailsValues());
        CString &family = families[l.family];
        if (family.IsEmpty())
            family = doc.AddFamily(CString(), CString(), CString(l.family), CDetailsValues());
        const CString subject = doc.AddItem(folder, CString(l.label), valuesOf(l));
        doc.AddFamilyMember(family, subject);
        SetItemPreOrderText(doc, subject, CString(l.order), CString());
    }
}

// Compares one import with directWork on a second job in the same state. The two counters come
// from clock readings around each call, while the benchmark's own timer is paused during setup and
// the peer's work.
void ImportDetailsText(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_document_detailsimport");
    RegisterImagingClasses();
    const int lines = int(state.range(0));
    const bool existing = state.range(1) != 0;
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("details.csv"));
    double importSeconds = 0, directSeconds = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setUpImport();
        const CString jobPath(dir.filePath(QStringLiteral("import%1.gqv").arg(run)));
        const CString peerPath(dir.filePath(QStringLiteral("direct%1.gqv").arg(run++)));
        CTheDocument job(2), peer(2);
        job.CreateJob(jobPath, 0, {}, false);
        peer.CreateJob(peerPath, 0, {}, false);
        job.SetItemDetailFields(fields());
        peer.SetItemDetailFields(fields());
        writeFile(text, lines, 0);
        // For the run on existing subjects, both jobs are first filled from pass 0 outside the
        // measured time. The file is then rewritten as pass 1, so the measured import meets known
        // ids with changed first names.
        if (existing) {
            ImportDetailsFile(job, CString(text), CString());
            directWork(peer, lines, 0, false);
            writeFile(text, lines, 1);
        }
        state.ResumeTiming();
        auto t = Clock::now();
        ImportDetailsFile(job, CString(text), CString());
        importSeconds += Seconds(t);
        state.PauseTiming();
        // Holds for both cases: an empty job must gain one subject per line, and a filled job must
        // gain none.
        if (job.GetItems().size() != lines)
            state.SkipWithError("the import made another number of subjects");
        t = Clock::now();
        directWork(peer, lines, 1, existing);
        directSeconds += Seconds(t);
        job.CloseJob();
        peer.CloseJob();
        QFile::remove(jobPath.qstring());
        QFile::remove(peerPath.qstring());
        state.ResumeTiming();
    }
    state.counters["import_s"] = importSeconds / double(state.iterations());
    state.counters["import_vs_direct"] = directSeconds > 0 ? importSeconds / directSeconds : 0;
}
// Four rows: each line count with an empty job and with a filled one. The iteration count is fixed
// at one, so each row makes a single import.
BENCHMARK(ImportDetailsText)
    ->ArgsProduct({{2000, 20000}, {0, 1}})
    ->ArgNames({"lines", "existing"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// Subjects in their folders, made directly; answers each line's subject and folder.
struct PlacedSubject {
    CString subject, folder;
};
// Entry i of the result belongs to line i, which is how the peer finds a line's subject and folder
// by index.
std::vector<PlacedSubject> fillJob(CTheDocument &doc, int lines)
{
    std::vector<PlacedSubject> placed;
    std::map<QString, CString> folders;
    for (int i = 0; i < lines; ++i) {
        const Line l = lineOf(i, 0);
        CString &folder = folders[l.folder];
        if (folder.IsEmpty())
            folder = doc.AddFolder(CString(), CString(l.folder), CDetailsValues());
        placed.push_back({doc.AddItem(folder, CString(l.label), valuesOf(l)), folder});
    }
    return placed;
}

// The fields are read in the order the names file writes them, id, row, position, each call going
// on with what is left in the copy. Text that is not a number becomes 0.
GroupNameLine readNamesLine(const CString &line)
{
    CString rest = line;
    GroupNameLine parsed;
    parsed.SubjectText = NextCsvField(rest, u',');
    parsed.Row = NextCsvField(rest, u',').qstring().toInt();
    parsed.Position = NextCsvField(rest, u',').qstring().toInt();
    return parsed;
}

void ImportGroupNamesText(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_document_detailsimport");
    const int lines = int(state.range(0));
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("names.csv"));
    {
        // The enclosing block ends before the import starts, so the text is flushed and the file
        // closed by then.
        QFile file(text);
        file.open(QIODevice::WriteOnly);
        QTextStream out(&file);
        for (int i = 0; i < lines; ++i) {
            const int inFolder = i / kFolders;
            out << lineOf(i, 0).id << ',' << 1 + inFolder % kRowsPerGroup << ',' << 1 + inFolder / kRowsPerGroup
                << '\n';
        }
    }
    GroupNamesPlacer::Options options;
    options.UniqueField = CString("ID");
    double importSeconds = 0, directSeconds = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const CString jobPath(dir.filePath(QStringLiteral("names%1.gqv").arg(run)));
        const CString peerPath(dir.filePath(QStringLiteral("direct%1.gqv").arg(run++)));
        CTheDocument job(2), peer(2);
        job.CreateJob(jobPath, 0, {}, false);
        peer.CreateJob(peerPath, 0, {}, false);
        job.SetItemDetailFields(fields());
        peer.SetItemDetailFields(fields());
        fillJob(job, lines);
        const std::vector<PlacedSubject> placed = fillJob(peer, lines);
        state.ResumeTiming();
        auto t = Clock::now();
        ImportGroupNamesFile(job, CString(text), false, options, readNamesLine);
        importSeconds += Seconds(t);
        state.PauseTiming();
        t = Clock::now();
        // Keeps, per folder key, the page made for it and the names gathered so far, so the peer
        // never reads a page back.
        std::map<CString, std::pair<CString, CGroupNames>> pages;
        for (int i = 0; i < lines; ++i) {
            auto &[page, names] = pages[placed[size_t(i)].folder];
            if (page.IsEmpty()) {
                page = peer.CreateGroupPage(placed[size_t(i)].folder, DescriptionPair(), CGroupVersions(),
                                            CGroupCopies(), CGroupImages());
                names.Clear();
            }
            const int inFolder = i / kFolders;
            const UINT row = UINT(inFolder % kRowsPerGroup), position = UINT(inFolder / kRowsPerGroup);
            // New rows go in at index 0 and push the earlier ones up, so row r sits at count - 1 -
            // r. With two rows, row 0 is at index 1 and row 1 at index 0. The index must therefore
            // be worked out after this loop.
            while (names.GetRowCount() <= row)
                names.InsertRow(0, CString("Row"), 0);
            const UINT index = names.GetRowCount() - 1 - row;
            // Widens the row just enough to hold the position and never narrows it, so places set
            // earlier stay within the count.
            if (names.GetPositionCount(index) <= position)
                names.SetPositionCount(index, position + 1);
            CGroupNames::POSITION place;
            place.Type = CGroupNames::POSITION::TypeSubject;
            place.SubjectKey = placed[size_t(i)].subject;
            names.SetPosition(index, position, place);
            // Stored after every line, not once per folder: at 2,000 lines each page is written 50
            // times. Moving this out of the loop would change what names_vs_direct compares.
            peer.SetGroupPageRow(page, names);
        }
        directSeconds += Seconds(t);
        // The peer makes one page per folder, so the import has to arrive at the same number.
        if (job.GetGroupPages().size() != peer.GetGroupPages().size())
            state.SkipWithError("the import made another number of group pages");
        job.CloseJob();
        peer.CloseJob();
        QFile::remove(jobPath.qstring());
        QFile::remove(peerPath.qstring());
        state.ResumeTiming();
    }
    state.counters["import_s"] = importSeconds / double(state.iterations());
    state.counters["names_vs_direct"] = directSeconds > 0 ? importSeconds / directSeconds : 0;
}
// With 40 folders and 5 rows, 2,000 lines fill rows of 10 positions and 20,000 lines rows of 100,
// so the names stored per write grow along with the number of writes.
BENCHMARK(ImportGroupNamesText)->Arg(2000)->Arg(20000)->ArgName("lines")->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
