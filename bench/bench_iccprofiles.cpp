// Listing and describing the profiles of a colour directory (EnumInstalledProfiles, then each
// file's four texts through iccFileReader and iccReadDesc) against plain reads of each file's
// header and tag table in the same run.
// Goal: at most 2 x the plain reads (counter ours_vs_plain), for 50, 100 and 200 profiles.
#include "bench/benchsupport.h"
#include "foundation/files/iccfiles.h"
#include "foundation/files/profilepaths.h"
#include "platform/settings/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

namespace {

constexpr int kHeaderAndCount = 132;
constexpr int kTableEntry = 12;

// A colour directory of `count` profiles, copies of the system's, named by the profile settings of a
// configuration folder of its own; both go when it ends.
class ProfileFolder {
public:
    explicit ProfileFolder(int count)
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SetRegistryKey(u"Bench");
        const QStringList sources = {
            "/usr/share/color/icc/sRGB.icc", "/usr/share/color/icc/ghostscript/default_cmyk.icc",
            "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", "/usr/share/color/icc/ghostscript/sgray.icc"};
        for (int i = 0; i < count; ++i)
            QFile::copy(sources[i % sources.size()],
                        m_colour.filePath(QStringLiteral("p%1.icc").arg(i, 3, 10, QChar('0'))));
        // The standard sRGB as a file, so that both sides see the same files.
        QFile::copy(sources[0], m_colour.filePath(QString::fromUtf16(kStandardSrgbProfileName)));
        WriteProfileString(u"Color Management", u"ColorDirectory", CString(m_colour.path()));
    }
    QString path() const { return m_colour.path(); }

private:
    QTemporaryDir m_config, m_colour;
};

// As the colour-management settings list and describe the installed profiles: the names, then each
// file's texts through the reader.
size_t describeAll()
{
    ENUMTYPEW all;
    std::vector<CString> names;
    CString directory;
    EnumInstalledProfiles(all, names);
    GetColorDirectory(directory);
    size_t characters = 0;
    for (CString &name : names) {
        ResolveProfilePath(name, directory);
        iccFileReader file;
        iccReadDesc texts;
        if (file.Open(name) && hvz::iccReadProfile(file, texts) >= 0)
            characters += texts.desc.size() + texts.dmnd.size() + texts.dmdd.size() + texts.cprt.size();
    }
    return characters;
}

size_t readTables(const QString &folder)
{
    size_t bytes = 0;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + '/' + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = file.read(kHeaderAndCount);
        if (head.size() < kHeaderAndCount)
            continue;
        const quint32 count = qFromBigEndian<quint32>(head.constData() + 128);
        bytes += size_t(file.read(qint64(count) * kTableEntry).size());
    }
    return bytes;
}

void DescribeProfiles(benchmark::State &state)
{
    ProfileFolder folder(int(state.range(0)));
    double ours = 0, plain = 0;
    for (auto _ : state) {
        auto start = bench::Clock::now();
        benchmark::DoNotOptimize(describeAll());
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = bench::Clock::now();
        benchmark::DoNotOptimize(readTables(folder.path()));
        plain += bench::Seconds(start);
    }
    state.counters["ours_vs_plain"] = ours / plain;
}
BENCHMARK(DescribeProfiles)->Arg(50)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
