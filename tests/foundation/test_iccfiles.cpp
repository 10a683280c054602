// Profile files read for their texts: the device-class and colour-space filters, the stop after the
// fourth text tag, and the open-file dialog for a profile.
#include "foundation/files/iccfiles.h"
#include "tests/foundation/iccbytes.h"
#include "tests/platform/settingsfixture.h"
#include "tests/platform/ui/uitest.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using icctest::damaged;
using icctest::entry;

const QString kGhostscriptCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(IccReadDesc, FiltersRejectAProfileAtItsHeader)
{
    constexpr uint32_t kMonitor = 0x6D6E7472, kPrinter = 0x70727472, kRgb = 0x52474220, kCmyk = 0x434D594B;
    struct Case {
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
        iccReadDesc texts(c.classes.empty() ? nullptr : c.classes.data(), c.spaces.empty() ? nullptr : c.spaces.data());
        const int result = hvz::iccReadProfile(file, texts);
        // A profile with all four tags may stop early with 1 after its texts; a rejected one has none.
        if (c.result == 0) {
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
    EXPECT_EQ(hvz::iccReadProfile(file, texts), 1);
    EXPECT_EQ(texts.cprt, "abc");
    EXPECT_EQ(texts.dmdd, "abc");
}

class BrowseForProfile : public SettingsTest {
protected:
    uitest::AppReady app;
    uitest::ScriptedPrompter prompter;
};

TEST_F(BrowseForProfile, StartsInTheColourDirectoryForARelativeName)
{
    CString chosen("x.icm");
    prompter.onDialog = [&](QDialog &d) {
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
    prompter.onDialog = [](QDialog &d) {
        d.reject();
        return d.result();
    };
    EXPECT_FALSE(BrowseForColorProfile(chosen, nullptr));
    EXPECT_EQ(chosen.qstring(), kGhostscriptCmyk);
}

} // namespace
