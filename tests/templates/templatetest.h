#pragma once
// What the template tests share: a temporary folder, the image component's classes, a prompter that
// picks a file in the file dialogs, a recorder of design-channel events, and files made by hand
// (header bytes packed by Python's struct, compound files put together by gsf).
#include "fakeimagestore.h"
#include "foundation/events/events.h"
#include "imaging/include/hvz/imaging.h"
#include "templates/designtemplate.h"
#include "tests/platform/storagetesthelpers.h"
#include "tests/platform/ui/uitest.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace templatetest {

// The names of the file events a design raised, in order.
class EventRecorder : public EventSink {
public:
    int OnEvent(EventSource *, Event &event) override
    {
        if (dynamic_cast<DesignFileNewEvent *>(&event))
            names.push_back("new");
        else if (dynamic_cast<DesignFileOpenEvent *>(&event))
            names.push_back("open");
        else if (dynamic_cast<DesignFileSaveEvent *>(&event))
            names.push_back("save");
        else if (dynamic_cast<DesignFileCloseEvent *>(&event))
            names.push_back("close");
        return 0;
    }
    std::vector<std::string> names;
};

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Runs a Python script with arguments; its standard output.
inline QByteArray Python(const char *script, const QStringList &args = {})
{
    return storagetest::Run(QStringLiteral("/usr/bin/python3"),
                            QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
}

// The header decoder, written from the stored layout: prints marker, schema, type, flags, GUID,
// counter and the six strings (those the schema carries), one per line.
inline const char *const kHeaderDecoder = R"(
import sys, struct, olefile
ole = olefile.OleFileIO(sys.argv[1])
data = ole.openstream('@Header').read()
marker, schema, typ, flags = struct.unpack_from('<5sHiI', data, 0)
d1, d2, d3, d4 = struct.unpack_from('<IHH8s', data, 15)
counter, = struct.unpack_from('<I', data, 31)
pos = 35
def string():
    global pos
    n = data[pos]; pos += 1
    wide = False
    if n == 0xFF:
        n, = struct.unpack_from('<H', data, pos); pos += 2
        if n == 0xFFFE:
            wide = True
            n = data[pos]; pos += 1
            if n == 0xFF:
                n, = struct.unpack_from('<H', data, pos); pos += 2
        if n == 0xFFFF:
            n, = struct.unpack_from('<I', data, pos); pos += 4
    if wide:
        s = data[pos:pos + 2 * n].decode('utf-16-le'); pos += 2 * n
    else:
        s = data[pos:pos + n].decode('latin-1'); pos += n
    return s
level = schema & 0xFF
texts = [string(), string()]
for i in range(4):
    texts.append(string() if level >= 0x10 * (i + 1) else '')
print(marker.decode('ascii'))
print('%04x %d %x' % (schema, typ, flags))
print('%08x-%04x-%04x-%s' % (d1, d2, d3, d4.hex()))
print(counter)
for t in texts:
    print(t)
print(len(data) - pos)
)";

// Packs a header with struct from the stored layout (schema word, type, flags, counter, strings).
inline QByteArray PackedHeader(const QString &schema, int type, unsigned flags, unsigned counter,
                               const QStringList &texts, const QString &marker = QStringLiteral("@kqt@"))
{
    static const char *const packer = R"(
import sys, struct
marker, schema, typ, flags, counter = sys.argv[1], int(sys.argv[2], 16), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
out = marker.encode('ascii') + struct.pack('<HiI', schema, typ, flags)
out += struct.pack('<IHH8s', 0x11223344, 0x5566, 0x7788, bytes(range(8)))
out += struct.pack('<I', counter)
for t in sys.argv[6:]:
    b = t.encode('ascii')
    out += struct.pack('<B', len(b)) + b
sys.stdout.buffer.write(out)
)";
    return Python(packer,
                  QStringList{marker, schema, QString::number(type), QString::number(flags), QString::number(counter)} +
                      texts);
}

class TemplateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    QString path(const QString &name) const { return dir.filePath(name); }

    // A compound file made by gsf from a folder: `streams` maps element paths ("@Images/Default")
    // to their bytes.
    QString MakeByGsf(const QString &name, const std::vector<std::pair<QString, QByteArray>> &streams)
    {
        const QString src = path(name + QStringLiteral(".src"));
        QStringList top;
        for (const auto &[element, bytes] : streams) {
            const QString file = src + u'/' + element;
            QDir().mkpath(QFileInfo(file).path());
            WriteFile(file, bytes);
            const QString first = src + u'/' + element.section(u'/', 0, 0);
            if (!top.contains(first))
                top << first;
        }
        const QString out = path(name);
        storagetest::Run(QStringLiteral("gsf"), QStringList{QStringLiteral("createole"), out} + top);
        return out;
    }

    // Makes the file dialogs choose `file` and accept.
    void PickFile(const QString &file)
    {
        prompter.onDialog = [file](QDialog &d) {
            auto &box = static_cast<QFileDialog &>(d);
            box.setDirectory(QFileInfo(file).path());
            box.selectFile(QFileInfo(file).fileName());
            // The user has said yes to replacing a file.
            box.setOption(QFileDialog::DontConfirmOverwrite);
            d.accept();
            return d.result();
        };
    }

    // The bytes the fake store keeps for an image of that size.
    static QByteArray SizeBytes(int units, double width, double height) { return PackSize({units, width, height, 0}); }

    // A template file made by hand: a header packed by struct (type, flags), "@Attributes" with
    // schema 0x0100 and "@Images" holding the named images (each 10 x 8 inches unless given).
    QString MakeTemplate(const QString &name, int type, unsigned flags, const QStringList &images,
                         const QByteArray &imageBytes = SizeBytes(3, 10, 8))
    {
        std::vector<std::pair<QString, QByteArray>> streams{
            {QStringLiteral("@Header"), PackedHeader(QStringLiteral("0100"), type, flags, 3, {"Made", "by hand"})},
            {QStringLiteral("@Attributes"), QByteArray("\x00\x01", 2)}};
        for (const QString &image : images)
            streams.push_back({QStringLiteral("@Images/") + image, imageBytes});
        return MakeByGsf(name, streams);
    }

    // olefile's listing of the file: "f path size md5" and "d path" lines.
    static QStringList Listing(const QString &file) { return storagetest::OlefileListing(file); }
    // The element paths of the listing.
    static QStringList Elements(const QString &file)
    {
        QStringList names;
        for (const QString &line : Listing(file))
            names << line.section(u' ', 1, 1);
        return names;
    }

    uitest::AppReady app;
    FakeImageStoreInstalled store;
    QTemporaryDir dir;
    uitest::ScriptedPrompter prompter;
};

} // namespace templatetest
