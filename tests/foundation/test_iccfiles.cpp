// Profile files read for their texts: malformed profiles made by Python, the text types taken and
// refused, the device-class and colour-space filters, the stop after the fourth text tag, and the
// open-file dialog for a profile.
#include "foundation/files/iccfiles.h"
#include "tests/foundation/iccbytes.h"
#include "tests/foundation/python.h"
#include "tests/platform/settingsfixture.h"
#include "tests/platform/ui/uitest.h"

#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using icctest::damaged;
using icctest::entry;

const QString kGhostscriptCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// Both checks end only this helper, so a caller sees a failed write as a recorded failure and not
// as an early return.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Runs one installed CMYK printer profile against several filters. A refusal shows as result 1
// with no text read. The last case lists two classes and is accepted, so a match with one entry of
// a list is enough.
TEST(IccReadDesc, FiltersRejectAProfileAtItsHeader)
{
    // Each signature is its four ASCII letters read as one big-endian number: 'm' 'n' 't' 'r' is
    // 6D 6E 74 72.
    constexpr uint32_t kMonitor = 0x6D6E7472, kPrinter = 0x70727472, kRgb = 0x52474220, kCmyk = 0x434D594B;
    struct Case {
        // A non-empty list ends with 0, which marks its end because only a pointer is handed over,
        // without a length.
        std::vector<uint32_t> classes, spaces; // empty: no list
        int result;
    } cases[] = {
        {{}, {}, 0},
        {{kMonitor, 0}, {}, 1},
        {{}, {kRgb, 0}, 1},
        {{kMonitor, kPrinter, 0}, {kCmyk, 0}, 0},
    };
    for (const Case &c : cases) {
        iccFileReader file;
        ASSERT_TRUE(file.Open(CString(kGhostscriptCmyk)));
        // An empty vector is turned into a null pointer explicitly, since data() of an empty
        // vector need not be null. The lists belong to the case, which outlives the receiver.
        iccReadDesc texts(c.classes.empty() ? nullptr : c.classes.data(), c.spaces.empty() ? nullptr : c.spaces.data());
        const int result = hvz::iccReadProfile(file, texts);
        // A profile with all four tags may stop early with 1 after its texts; a rejected one has none.
        if (c.result == 0) {
            // Result 1 is ambiguous on its own, as both a refusal and an early stop give it;
            // seenDesc tells the two apart.
            EXPECT_TRUE(result == 0 || (result == 1 && texts.seenDesc));
            EXPECT_TRUE(texts.seenDesc);
            EXPECT_FALSE(texts.desc.empty());
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_FALSE(texts.seenDesc);
        }
    }
}

TEST(IccReadDesc, StopsAtTheFourthTextTag)
{
    // The tag is 12 bytes: the type, four zero bytes, then "abc" with the NUL of the literal,
    // which the length 4 takes in.
    const QByteArray text = QByteArray("text") + QByteArray(4, '\0') + QByteArray("abc", 4);
    QByteArray table;
    int at = 192;
    for (const char *tag : {"desc", "dmnd", "zzzz", "dmdd", "cprt", "wtpt"}) {
        table += entry(tag, uint32_t(at), uint32_t(text.size()));
        at += 16;
    }
    QByteArray bytes = damaged(6, table, 320);
    for (int i = 0; i < 6; ++i)
        bytes.replace(192 + 16 * i, text.size(), text);
    QTemporaryDir dir;
    WriteFile(dir.filePath("four.icc"), bytes);
    iccFileReader file;
    ASSERT_TRUE(file.Open(CString(dir.filePath("four.icc"))));
    iccReadDesc texts;
    // The unknown 'zzzz' tag neither ends the walk nor counts as a text, so 'cprt' is the fourth
    // text and the receiver answers it with 1.
    EXPECT_EQ(hvz::iccReadProfile(file, texts), 1);
    EXPECT_EQ(texts.cprt, "abc");
    EXPECT_EQ(texts.dmdd, "abc");
}

// Writes the malformed and odd profiles into the folder given on standard input; each case names
// its file. Tags: (signature, bytes); a case may break the header or the table afterwards.
const char *const kMalformedProfiles = R"(
import json, struct, sys
folder = sys.stdin.read().strip()
def profile(tags, count=None, acsp=b'acsp'):
    table, data, at = b'', b'', 132 + 12 * len(tags)
    for sig, body in tags:
        while (at + len(data)) % 4:
            data += b'\0'
        table += sig + struct.pack('>II', at + len(data), len(body))
        data += body
    body = struct.pack('>I', len(tags) if count is None else count) + table + data
    size = 128 + len(body)
    head = struct.pack('>I', size) + b'\0' * 8 + b'mntr' + b'RGB ' + b'\0' * 16 + acsp + b'\0' * 88
    return bytearray(head + body)
def desc(ascii=b'', units=b'', ascii_count=None, unicode_count=None):
    n = len(ascii) if ascii_count is None else ascii_count
    m = len(units) // 2 if unicode_count is None else unicode_count
    return b'desc' + b'\0' * 4 + struct.pack('>I', n) + ascii + struct.pack('>II', 0, m) + units + b'\0\0\0' + b'\0' * 67
def text(t):
    return b'text' + b'\0' * 4 + t
def mluc(t):
    return b'mluc' + b'\0' * 4 + struct.pack('>II', 1, 12) + b'enUS' + struct.pack('>II', len(t), 28) + t
cprt = (b'cprt', text(b'Studio\0'))
cases = {}
good = profile([(b'desc', desc(b'Good\0')), cprt])
cases['short'] = good[:127]
bad = bytearray(good); bad[36:40] = b'xxxx'; cases['noacsp'] = bad
cases['tags5001'] = profile([cprt], count=5001)
off = profile([cprt]); struct.pack_into('>I', off, 136, 130); cases['offset130'] = off
small = profile([cprt]); struct.pack_into('>I', small, 140, 7); cases['size7'] = small
cases['badterminator'] = profile([(b'desc', desc(b'Badx5')), cprt])
cases['littleendian'] = profile([(b'desc', desc(units='\ufeffWärme\0'.encode('utf-16-le'))), cprt])
cases['bigendian'] = profile([(b'desc', desc(units='\ufeffKälte\0'.encode('utf-16-be'))), cprt])
cases['nomark'] = profile([(b'desc', desc(units='Grün\0'.encode('utf-16-be'))), cprt])
cases['mluc'] = profile([(b'desc', mluc('Version four'.encode('utf-16-be'))), cprt])
cases['othertype'] = profile([(b'desc', b'XYZ ' + b'\0' * 16), cprt])
cases['textdesc'] = profile([(b'desc', text(b'Plain')), (b'dmnd', text(b'Maker\0'))])
for name, data in cases.items():
    open('%s/%s.icc' % (folder, name), 'wb').write(bytes(data))
print(json.dumps(sorted(cases)))
)";

// Checks the result and the two texts for each generated file. A broken header gives -3, a bad tag
// count or table entry -4, and a bad or foreign text type leaves only its own text empty while the
// walk still ends with 0.
TEST(IccReadDescFiles, MalformedAndOddProfiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The script takes the target folder from standard input and must finish before the loop opens
    // the files it writes.
    RunPython(kMalformedProfiles, dir.path().toUtf8());
    struct Case {
        const char *name;
        int result;
        std::string desc, cprt;
    } cases[] = {
        {"short", -3, "", ""},
        {"noacsp", -3, "", ""},
        {"tags5001", -4, "", ""},
        {"offset130", -4, "", ""},
        {"size7", -4, "", ""},
        // A refused description leaves its text empty; the walk reads on to the copyright.
        {"badterminator", 0, "", "Studio"},
        {"littleendian", 0, "W\xE4rme", "Studio"},
        {"bigendian", 0, "K\xE4lte", "Studio"},
        {"nomark", 0, "Gr\xFCn", "Studio"},
        {"mluc", 0, "Version four", "Studio"},
        {"othertype", 0, "", "Studio"},
        {"textdesc", 0, "Plain", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        iccFileReader file;
        // Opening must succeed even for the malformed files; refusing them is left to the walk
        // below.
        ASSERT_TRUE(file.Open(CString(dir.filePath(QString::fromLatin1(c.name) + ".icc"))));
        iccReadDesc texts;
        EXPECT_EQ(hvz::iccReadProfile(file, texts), c.result);
        EXPECT_EQ(texts.desc, c.desc);
        EXPECT_EQ(texts.cprt, c.cprt);
    }
}

// PIL's class, colour space and four texts of every installed profile, the texts narrowed to
// Windows-1252 as hex.
const char *const kPilProfiles = R"(
import glob, json
from PIL import ImageCms
out = {}
paths = glob.glob('/usr/share/color/icc/**/*.icc', recursive=True) + glob.glob('/usr/share/color/icc/*.ICM')
for path in sorted(paths):
    p = ImageCms.getOpenProfile(path).profile
    texts = [p.profile_description, p.manufacturer, p.model, p.copyright]
    narrow = [(x or '').encode('cp1252', 'replace').hex() for x in texts]
    out[path] = [p.device_class, p.xcolor_space] + narrow
print(json.dumps(out))
)";

// The texts receiver, noting the class and colour space its header filter sees.
struct HeaderNoting : iccReadDesc {
    // Bytes 12 to 15 of the header hold the device class and 16 to 19 the colour space. The base
    // class still decides the answer, so noting the values doesn't change the walk.
    int OnHeader(const uint8_t *header) override
    {
        deviceClass.assign(reinterpret_cast<const char *>(header) + 12, 4);
        colourSpace.assign(reinterpret_cast<const char *>(header) + 16, 4);
        return iccReadDesc::OnHeader(header);
    }
    std::string deviceClass, colourSpace;
};

// Compares what the walk collects from installed profiles with what PIL reports for the same
// paths. The expected values come from one Python run, keyed by path.
TEST(IccReadDescFiles, EveryInstalledProfileReadsAsPilReadsIt)
{
    const QJsonObject expected = QJsonDocument::fromJson(RunPython(kPilProfiles)).object();
    // Guards against an empty or failed Python run, which would leave the loop below with nothing
    // to check.
    ASSERT_GE(expected.size(), 25);
    ASSERT_TRUE(expected.contains(kGhostscriptCmyk));
    // Two of icc-profiles-free's place their last tags at offsets that are no multiple of 4.
    const QStringList misaligned = {"/usr/share/color/icc/LCMSLABI.ICM", "/usr/share/color/icc/LCMSXYZI.ICM"};
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonArray pil = it.value().toArray();
        iccFileReader file;
        ASSERT_TRUE(file.Open(CString(it.key())));
        HeaderNoting texts;
        const int result = hvz::iccReadProfile(file, texts);
        EXPECT_EQ(texts.deviceClass, pil[0].toString().toStdString());
        EXPECT_EQ(texts.colourSpace, pil[1].toString().toStdString());
        // The walk stops at the misplaced tag, so texts after it may be absent and the four-way
        // comparison would not hold. The header values above were already compared.
        if (misaligned.contains(it.key())) {
            EXPECT_EQ(result, -4);
            continue;
        }
        // Both 0 and 1 are good here: a profile holding all four texts ends early with 1, one
        // lacking some runs to the end with 0.
        EXPECT_GE(result, 0);
        const std::string *ours[] = {&texts.desc, &texts.dmnd, &texts.dmdd, &texts.cprt};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(*ours[i], QByteArray::fromHex(pil[i + 2].toString().toLatin1()).toStdString()) << "text " << i;
    }
}

// A source that answers 3 unless given a buffer, as a file source may, and notes every read.
struct CountingSource : hvz::iccReader {
    explicit CountingSource(QByteArray bytes) : bytes(std::move(bytes)) {}
    // A null buffer is answered with 3 before anything is noted, so the list holds only requests
    // that came with a buffer. The walk must then ask again with memory of its own.
    int Read(uint32_t offset, uint8_t **data, uint32_t size) override
    {
        if (!*data)
            return 3;
        reads.push_back({offset, size});
        // Added in 64 bits, so a large offset and size can't wrap round and pass the check. A
        // refused read has already been noted by then.
        if (uint64_t(offset) + size > uint64_t(bytes.size()))
            return -2;
        std::memcpy(*data, bytes.constData() + offset, size);
        return 0;
    }
    QByteArray bytes;
    std::vector<std::pair<uint32_t, uint32_t>> reads;
};

// Pins the exact sequence of reads, so a change that fetches an unwanted tag, reads one twice or
// goes on after the fourth text fails here.
TEST(IccReadDesc, ReadsIntoExactBuffersAndStopsAfterTheFourthText)
{
    const QByteArray text = QByteArray("text") + QByteArray(4, '\0') + QByteArray("abc", 4);
    QByteArray table;
    const char *const tags[] = {"desc", "wtpt", "dmnd", "dmdd", "cprt", "rXYZ"};
    // Tag data begins right after the table: 128 + 4 + 6 * 12 = 204. Steps of 16 hold the 12-byte
    // text and keep each offset a multiple of 4, so 'dmnd', the third tag, lies at 204 + 32 = 236.
    for (int i = 0; i < 6; ++i)
        table += entry(tags[i], uint32_t(204 + 16 * i), uint32_t(text.size()));
    QByteArray bytes = damaged(6, table, 320);
    for (int i = 0; i < 6; ++i)
        bytes.replace(204 + 16 * i, text.size(), text);
    CountingSource source(bytes);
    iccReadDesc texts;
    // The result is 1 and not 0 because the receiver ends the walk at 'cprt', with 'rXYZ' still to
    // come in the table.
    EXPECT_EQ(hvz::iccReadProfile(source, texts), 1);
    EXPECT_EQ(texts.desc, "abc");
    EXPECT_EQ(texts.cprt, "abc");
    // The header, the count, the table, then the four text tags only: 'wtpt' and 'rXYZ' are never read.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 128},  {128, 4},  {132, 72}, {204, 12},
                                                                 {236, 12}, {252, 12}, {268, 12}};
    EXPECT_EQ(source.reads, expected);
}

// Lets a test act as the user: the function set as onDialog receives the dialog and returns its
// result.
class BrowseForProfile : public SettingsTest {
protected:
    uitest::AppReady app;
    uitest::ScriptedPrompter prompter;
};

TEST_F(BrowseForProfile, StartsInTheColourDirectoryForARelativeName)
{
    // A bare file name gives the dialog no folder to start from, which is why the colour directory
    // is expected below.
    CString chosen("x.icm");
    prompter.onDialog = [&](QDialog &d) {
        // The cast holds only while the browser uses Qt's own QFileDialog; another kind of dialog
        // would make it undefined behaviour.
        auto &box = static_cast<QFileDialog &>(d);
        EXPECT_EQ(box.windowTitle(), QString("Browse for Color Profile"));
        EXPECT_EQ(box.directory().path(), QString("/usr/share/color/icc"));
        EXPECT_TRUE(box.nameFilters().join(";").contains("*.icm *.icc"));
        box.selectFile(kGhostscriptCmyk);
        d.accept();
        return d.result();
    };
    ASSERT_TRUE(BrowseForColorProfile(chosen, nullptr));
    EXPECT_EQ(chosen.qstring(), kGhostscriptCmyk);
    // Replaces the first script, so the second call sees a user who cancels.
    prompter.onDialog = [](QDialog &d) {
        d.reject();
        return d.result();
    };
    EXPECT_FALSE(BrowseForColorProfile(chosen, nullptr));
    // Cancelling must leave the caller's string alone, so it still holds the earlier choice.
    EXPECT_EQ(chosen.qstring(), kGhostscriptCmyk);
}

} // namespace
