// Filling the colour-management sheet's Bitmaps list (the installed RGB profiles listed, each checked
// by its header and described, the list items made) from a colour directory of 100, 200 and 300
// profiles, against describing those profiles alone (the same listing, then each file's texts
// through iccFileReader and iccReadDesc), in the same run. Goal: at most 1.3 x describing them
// (counter list_vs_describe).
#include "bench/benchsupport.h"
#include "foundation/files/iccfiles.h"
#include "foundation/files/profilepaths.h"
#include "model/render/colormanagementsettings.h"
#include "platform/settings/profile.h"
#include "render/colour/colorspacepage.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <lcms2.h>

namespace {

// Every fourth profile is a CMYK printer profile, which the list leaves out after its header.
constexpr int kPrinterEvery = 4;

QByteArray profileBytes(cmsProfileClassSignature deviceClass, cmsColorSpaceSignature space, const QString &name)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(profile, deviceClass);
    cmsSetColorSpace(profile, space);
    cmsMLU *text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", name.toLatin1().constData());
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A colour directory of `count` profiles named by the settings of a configuration folder of its
// own; both go when it ends.
class ProfileFolder {
public:
    explicit ProfileFolder(int count)
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SetRegistryKey(u"Bench");
        const cmsProfileClassSignature classes[] = {cmsSigDisplayClass, cmsSigInputClass, cmsSigColorSpaceClass};
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("p%1.icc").arg(i, 3, 10, QChar('0'));
            const bool printer = i % kPrinterEvery == 0;
            QFile file(m_colour.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(printer ? profileBytes(cmsSigOutputClass, cmsSigCmykData, name)
                               : profileBytes(classes[i % 3], cmsSigRgbData, name));
        }
        WriteProfileString(u"Color Management", u"ColorDirectory", CString(m_colour.path()));
    }

private:
    QTemporaryDir m_config, m_colour;
};

// The page with its list made once; each fill starts from an empty list.
class BenchPage : public CColorManagementBitmapsPpg {
public:
    using CColorManagementBitmapsPpg::CColorManagementBitmapsPpg;
    size_t refill()
    {
        clearEntries();
        List()->clear();
        FillList();
        return Entries().size();
    }
};

size_t describeAll()
{
    ENUMTYPEW rgb;
    rgb.dwFields = ET_DATACOLORSPACE;
    rgb.dwDataColorSpace = cmsSigRgbData;
    std::vector<CString> names;
    CString directory;
    EnumInstalledProfiles(rgb, names);
    GetColorDirectory(directory);
    size_t characters = 0;
    for (CString &name : names) {
        ResolveProfilePath(name, directory);
        iccFileReader file;
        iccReadDesc texts;
        if (file.Open(name) && hvz::iccReadProfile(file, texts) >= 0)
            characters += texts.desc.size();
    }
    return characters;
}

void FillBitmapsList(benchmark::State &state)
{
    bench::app();
    ProfileFolder folder(int(state.range(0)));
    ColorManagementSettings settings;
    BenchPage page(settings);
    ui::PropertySheet sheet(CString("Color Management"));
    sheet.AddPage(&page);
    if (!sheet.Create())
        return state.SkipWithError("the sheet was not made");
    double ours = 0, describing = 0;
    for (auto _ : state) {
        auto start = bench::Clock::now();
        benchmark::DoNotOptimize(page.refill());
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = bench::Clock::now();
        benchmark::DoNotOptimize(describeAll());
        describing += bench::Seconds(start);
    }
    state.counters["list_vs_describe"] = ours / describing;
}
BENCHMARK(FillBitmapsList)->Arg(100)->Arg(200)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
