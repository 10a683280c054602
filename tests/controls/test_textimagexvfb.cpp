// The text image control with a real X server: a copy read by xclip in its clipboard layout, a text
// image offered by xclip and pasted with its formats, and a picture for a person of a selection
// across a bold run. Run by the TextImageUnderXvfb test (scripts/xvfb-controls); elsewhere skipped.
#include "foundation/constants.h"
#include "tests/controls/textimagetest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

using namespace textimagetest;

class TextImageXvfb : public TextImageCtrlTest {
protected:
    void SetUp() override
    {
        uitest::App();
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: scripts/xvfb-controls";
        folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(folder);
        TextImageCtrlTest::SetUp();
    }
    // Runs a shell command while this process keeps serving the clipboard; its output.
    static QByteArray shell(const QString &command)
    {
        QProcess process;
        process.start("sh", {"-c", command});
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000))
            return "<timeout>";
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }
    // The paragraphs "Centred" (centred, bold "Cen") and "Left".
    static ComPtr<ITextItem> formattedItem(State state)
    {
        ComPtr<ITextItem> item = newItem(QStringLiteral("Centred\rLeft"), state);
        CharFormat96 bold;
        bold.mask = CharFormat96::MaskBold;
        bold.effects = CharFormat96::EffectBold;
        EXPECT_EQ(item->SetCharFormat(0, 3, &bold), S_OK);
        ComPtr<ITextParagraphs> paragraphs;
        EXPECT_EQ(item.query(paragraphs), S_OK);
        ParagraphFormat16 centred;
        centred.mask = ParagraphFormat16::MaskAlignment;
        centred.alignment = 1;
        EXPECT_EQ(paragraphs->SetFormat(0, 1, &centred), S_OK);
        return item;
    }

    QString folder;
};

TEST_F(TextImageXvfb, XclipReadsACopyInItsLayout)
{
    attach(formattedItem({0, 0, 10}));
    key(Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_TRUE(shell("xclip -o -selection clipboard -t TARGETS").contains("kq_jzb_TextImage"));
    EXPECT_EQ(shell("xclip -o -selection clipboard"), "Centred\rLe");
    const QByteArray block =
        QByteArray::fromHex(shell("xclip -o -selection clipboard -t kq_jzb_TextImage | xxd -p").replace('\n', ""));

    // "Centred\rLe": N = 10; runs at 0 (bold "Cen") and 3; paragraphs at 0 and at the mark, 7.
    const int n = 10, c = 2, p = 2;
    ASSERT_EQ(block.size(), 2 * n + 10 + 100 * c + 20 * p);
    const auto int32At = [&](int offset) { return qFromLittleEndian<int32_t>(block.constData() + offset); };
    QString copied;
    for (int i = 0; i < n; ++i)
        copied += QChar(qFromLittleEndian<uint16_t>(block.constData() + 2 * i));
    EXPECT_EQ(copied, "Centred\rLe");
    EXPECT_EQ(qFromLittleEndian<uint16_t>(block.constData() + 2 * n), 0);
    const int runs = 2 * n + 2;
    EXPECT_EQ(int32At(runs), c);
    EXPECT_EQ((std::array<int32_t, 3>{int32At(runs + 4), int32At(runs + 8), int32At(runs + 24)}),
              (std::array<int32_t, 3>{0, 96, int32_t(CharFormat96::EffectBold)}));
    EXPECT_EQ((std::array<int32_t, 3>{int32At(runs + 104), int32At(runs + 108), int32At(runs + 124)}),
              (std::array<int32_t, 3>{3, 96, 0}));
    const int paragraphs = runs + 4 + 100 * c;
    EXPECT_EQ(int32At(paragraphs), p);
    EXPECT_EQ((std::array<int32_t, 3>{int32At(paragraphs + 4), int32At(paragraphs + 8), int32At(paragraphs + 16)}),
              (std::array<int32_t, 3>{0, 16, 1}));
    EXPECT_EQ((std::array<int32_t, 3>{int32At(paragraphs + 24), int32At(paragraphs + 28), int32At(paragraphs + 36)}),
              (std::array<int32_t, 3>{7, 16, 1}));
}

TEST_F(TextImageXvfb, ATextImageOfferedByXclipPastesWithItsFormats)
{
    // The bold "Cen" from the start of the centred paragraph, copied here and read out by xclip.
    attach(formattedItem({0, 0, 3}));
    key(Qt::Key_C, Qt::ControlModifier, "\x03");
    QTemporaryDir dir;
    const QString file = dir.filePath("copied");
    shell(QStringLiteral("xclip -o -selection clipboard -t kq_jzb_TextImage > '%1'").arg(file));
    ASSERT_EQ(QFileInfo(file).size(), 2 * 3 + 10 + 100 * 1 + 20 * 1); // one run, one paragraph

    struct Case {
        const char *what;
        long at;
        LONG alignment;
    };
    const Case cases[] = {
        {"at 0 the copied first paragraph's format", 0, 1},
        {"mid-paragraph the target's format", 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Another program holds the clipboard, with the text image alone.
        QProcess::startDetached(
            "sh", {"-c", QStringLiteral("xclip -selection clipboard -t kq_jzb_TextImage -i '%1'").arg(file)});
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                const QMimeData *data = QApplication::clipboard()->mimeData();
                return QApplication::clipboard()->ownsClipboard() == false && data &&
                       data->hasFormat(kTextImageClipboardFormat) && !data->hasText();
            },
            20000));
        attach(newItem(QStringLiteral("Plain text"), {c.at, c.at, c.at}));
        key(Qt::Key_V, Qt::ControlModifier, "\x16");
        EXPECT_EQ(text(), QStringLiteral("Plain text").insert(int(c.at), "Cen") + "\r");
        EXPECT_TRUE(formatAt(c.at).effects & CharFormat96::EffectBold);
        EXPECT_FALSE(formatAt(c.at + 3).effects & CharFormat96::EffectBold);
        EXPECT_EQ(alignmentAt(0), c.alignment);
    }
}

TEST_F(TextImageXvfb, Screenshot_SelectionAcrossABoldRun)
{
    ComPtr<ITextItem> shown = newItem(QStringLiteral("Hello bold world\rSecond line"), {12, 3, 12});
    CharFormat96 bold;
    bold.mask = CharFormat96::MaskBold;
    bold.effects = CharFormat96::EffectBold;
    ASSERT_EQ(shown->SetCharFormat(6, 4, &bold), S_OK);
    attach(shown);
    ctrl.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl.hasFocus(); }, 5000));
    const QImage picture = uitest::ExpectGrabbed(ctrl, folder + "/textimage-selection.png");
    // The background shows beside the text; the selection is drawn in colours of its own.
    EXPECT_EQ(picture.pixel(picture.width() - 2, picture.height() - 2), QColor(Qt::white).rgb());
    EXPECT_GE(uitest::DistinctColours(picture, 3), 3);
}

} // namespace
