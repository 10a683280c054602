// Loading and saving the workspace list: 100 and 1,000 workspaces, each with 40 detail fields (ten
// in each stored level), subject tags, four guides and two template folders. The peer does the same
// required work in the same run without the list and its index: it reads and writes the same strings
// and blobs through the profile functions and decodes and encodes the same records through the
// archive. Goal: load_vs_peer and save_vs_peer at most 1.5.
#include "model/details/details.h"
#include "platform/settings/profile.h"
#include "platform/settings/registrystore.h"
#include "sql/workspaces.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// makeWorkspace fills every level with this many fields, and the load benchmark checks its item
// field totals against the same number.
constexpr int kFieldsPerLevel = 10;
constexpr ULONG kEncodeCapacity = 4000;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sections are numbered from 1, so the first record lives in Workspaces\Workspace1; peerSave and
// peerLoad both count that way.
CString sectionOf(int n)
{
    CString section;
    section.Format(u"Workspaces\\Workspace%d", n);
    return section;
}

// Apart from the fresh keys, the content follows from n alone: workspace 10 gets code WS0010 and
// flags 10 % 8 = 2. Codes are padded to four digits, enough for the largest run of 1,000.
CWorkspace makeWorkspace(int n)
{
    CWorkspace w;
    w.Code.Format(u"WS%04d", n);
    w.Description.Format(u"Workspace number %d of the studio", n);
    w.Flags = n % 8;
    w.Templates = CString(u"/srv/templates/shared\t/srv/templates/") + w.Code;
    // The four guides are 4:5, 5:6, 6:7 and 7:8, each with its own new key.
    for (int g = 0; g < 4; ++g) {
        CAspectRatioGuide guide;
        guide.Id = MakeNewKey();
        guide.Description.Format(u"%d:%d", 4 + g, 5 + g);
        guide.X = 4 + g;
        guide.Y = 5 + g;
        w.AspectRatios.AddGuide(guide);
    }
    CDetailsFields *levels[] = {&w.DetailFields.fileFields, &w.DetailFields.folderFields, &w.DetailFields.itemFields,
                                &w.DetailFields.imageFields};
    for (CDetailsFields *fields : levels)
        for (int i = 0; i < kFieldsPerLevel; ++i) {
            CDetailsField field;
            field.id = MakeNewKey();
            field.name.Format(u"Field %d", i);
            field.extra1 = CString(u"extra text");
            fields->Add(field);
        }
    // Filled item tags differ from a default CDetailsTags, which makes encodeFields choose the
    // longer record that also carries the image tags set on the next line.
    w.DetailFields.itemTags.entries[1].text = CString(u"[Field 0] [Field 1]");
    w.DetailFields.imageTags.entries[2].text = CString(u"[Field 2]");
    return w;
}

// A private configuration folder holding `count` saved workspaces.
class Profile {
public:
    // The configuration folder, application name and registry key are all set before the first
    // Save, so the list is stored under the temporary folder. The environment variable stays set
    // after the object is gone; the next Profile overwrites it with its own folder.
    explicit Profile(int count)
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Product"));
        SetRegistryKey(u"Brand");
        for (int n = 1; n <= count; ++n)
            list.Add(makeWorkspace(n));
        list.Save();
    }
    CWorkspaces list;

private:
    QTemporaryDir m_dir;
};

// The peer's encoding and decoding of the detail-fields record: the same records in the same order.
void encodeFields(Archive &ar, const DetailLevels &l)
{
    // The item tags alone decide the schema, and the schema decides whether a third tag block
    // follows. It must be written first, because decodeFields has no other way to know how many
    // blocks to read.
    const bool subjectTags = !(l.itemTags == CDetailsTags());
    ar.WriteSchema(subjectTags ? 0x0200 : 0x0100);
    for (const CDetailsFields *fields : {&l.fileFields, &l.folderFields, &l.itemFields, &l.imageFields})
        WriteDetailsFields(ar, *fields);
    WriteDetailsTags(ar, l.folderTags);
    WriteDetailsTags(ar, l.itemTags);
    if (subjectTags)
        WriteDetailsTags(ar, l.imageTags);
}
void decodeFields(Archive &ar, DetailLevels &l)
{
    const WORD schema = ar.ReadSchema();
    for (CDetailsFields *fields : {&l.fileFields, &l.folderFields, &l.itemFields, &l.imageFields})
        ReadDetailsFields(ar, *fields);
    ReadDetailsTags(ar, l.folderTags);
    ReadDetailsTags(ar, l.itemTags);
    // The high byte is the major number: 0x0200 >> 8 is 2 and the image tags are read, while
    // 0x0100 >> 8 is 1 and they keep their defaults.
    if (schema >> 8 == 2)
        ReadDetailsTags(ar, l.imageTags);
}

// The encoder fills an archive in memory first, since the profile function takes the whole value
// as one block with its size.
void writeBlob(const CString &section, const char16_t *entry, const std::function<void(Archive &)> &encode)
{
    ArchiveMemory ar(kEncodeCapacity);
    encode(ar);
    WriteProfileBinary(section, entry, ar.GetData(), ar.GetSize());
}

void peerSave(const std::vector<CWorkspace> &records)
{
    // Declared ahead of the writes so that it stays in scope until the last of them.
    RegistryBatch batch;
    WriteProfileInt(u"Workspaces", u"Enabled", 1);
    int n = 0;
    for (const CWorkspace &w : records) {
        // The increment comes before the use, so numbering starts at 1 and n ends as the number of
        // records, which is stored as Count below.
        const CString section = sectionOf(++n);
        WriteProfileString(section, u"Code", w.Code);
        WriteProfileString(section, u"Description", w.Description);
        WriteProfileInt(section, u"Flags", w.Flags);
        writeBlob(section, u"AspectRatios", [&](Archive &ar) { WriteAspectRatios(ar, w.AspectRatios); });
        writeBlob(section, u"DetailFields", [&](Archive &ar) { encodeFields(ar, w.DetailFields); });
        WriteProfileString(section, u"Templates", w.Templates);
    }
    GetProfileInt(u"Workspaces", u"Count", 0);
    WriteProfileInt(u"Workspaces", u"Count", n);
}

// A missing entry leaves the record as the caller constructed it. On success the buffer belongs to
// this function and is freed only after decoding, because the archive reads from it.
template <class Record>
void readBlob(const CString &section, const char16_t *entry, Record &record, void (*decode)(Archive &, Record &))
{
    BYTE *data = nullptr;
    UINT size = 0;
    if (!GetProfileBinary(section, entry, &data, &size))
        return;
    ArchiveMemory ar(data, size);
    decode(ar, record);
    delete[] data;
}

// Returns the total of item fields read, so the caller can tell that the blobs were really
// decoded: 100 workspaces with ten item fields each give 1,000.
int peerLoad()
{
    int read = 0;
    benchmark::DoNotOptimize(GetProfileInt(u"Workspaces", u"Enabled", 0));
    const int count = int(GetProfileInt(u"Workspaces", u"Count", 0));
    for (int n = 1; n <= count; ++n) {
        const CString section = sectionOf(n);
        CWorkspace w;
        w.Code = GetProfileString(section, u"Code", u"");
        w.Description = GetProfileString(section, u"Description", u"");
        w.Flags = int(GetProfileInt(section, u"Flags", 7));
        readBlob<CAspectRatios>(section, u"AspectRatios", w.AspectRatios, ReadAspectRatios);
        readBlob<DetailLevels>(section, u"DetailFields", w.DetailFields, decodeFields);
        w.Templates = GetProfileString(section, u"Templates", u"");
        read += w.DetailFields.itemFields.GetCount();
        // Keeps the compiler from dropping the reads whose results are otherwise unused.
        benchmark::DoNotOptimize(w);
    }
    return read;
}

// The list is constructed before the clock starts and destroyed after both timings, so only Load
// itself is measured. The reported time is the list's; the peer's shows up only in the ratio.
void BM_WorkspacesLoad(benchmark::State &state)
{
    const int count = int(state.range(0));
    Profile profile(count);
    double listTime = 0, peerTime = 0;
    for (auto _ : state) {
        CWorkspaces list;
        auto start = Clock::now();
        list.Load();
        const double t = secondsSince(start);
        state.SetIterationTime(t);
        listTime += t;
        start = Clock::now();
        const int peerFields = peerLoad();
        peerTime += secondsSince(start);
        // For 1,000 workspaces the peer must report 10,000 item fields. On the list's side the
        // count and the last workspace's item fields are checked, outside the timed parts.
        if (list.GetCount() != count || peerFields != count * kFieldsPerLevel ||
            list.GetAt(count - 1).DetailFields.itemFields.GetCount() != kFieldsPerLevel)
            state.SkipWithError("the list or the peer read the wrong workspaces");
    }
    // Both sums cover the same iterations, so their ratio needs no division by the count: 30 ms
    // against 20 ms gives 1.5.
    state.counters["load_vs_peer"] = listTime / peerTime;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WorkspacesLoad)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WorkspacesSave(benchmark::State &state)
{
    const int count = int(state.range(0));
    Profile profile(count);
    // Copies taken before timing, so the peer writes the same values without going through the
    // list.
    std::vector<CWorkspace> records;
    for (int i = 0; i < count; ++i)
        records.push_back(profile.list.GetAt(i));
    double listTime = 0, peerTime = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // The Profile constructor has already saved once, so even the first timed save meets
        // existing sections. The list and the peer then take turns writing to the same ones.
        profile.list.Save();
        const double t = secondsSince(start);
        state.SetIterationTime(t);
        listTime += t;
        start = Clock::now();
        peerSave(records);
        peerTime += secondsSince(start);
    }
    if (GetProfileInt(u"Workspaces", u"Count", 0) != UINT(count))
        state.SkipWithError("the count was not written");
    state.counters["save_vs_peer"] = listTime / peerTime;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WorkspacesSave)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
