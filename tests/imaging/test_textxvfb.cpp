// A text item drawn on a window as the text control shows it, for a person to look at: the
// TextXvfb tests run under Xvfb (ctest TextUnderXvfb) and write their screenshot to
// $TESSALIN_SCREENSHOTS; elsewhere they are skipped.
#include "textlayouttest.h"

#include "tests/platform/ui/screenshotcheck.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWidget>

namespace {

// The control's background in the designer's text dialog.
const COLORREF kBackground = RGB(189, 203, 189);

// Paints the item over its whole client area through a context over the window's painter, with the
// control's mapping and its frame as the clip region.
class TextWindow : public QWidget {
public:
    explicit TextWindow(const ComPtr<ITextItem> &item) : m_item(item) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        CDC dc;
        ASSERT_TRUE(dc.CreateOverPainter(&painter));
        const RECT client{0, 0, width(), height()};
        dc.FillSolidRect(0, 0, width(), height(), kBackground);
        DrawingRecord record;
        record.context = TextLayoutTest::displayMapping(client);
        record.rect = client;
        hvzImage::THvzRegion region;
        region.kind = 1;
        region.frame = record.context.frame;
        EXPECT_EQ(TextTest::as<IImage>(m_item)->Draw(dc.GetSafeHdc(), &record, &record.context.frame, &region, 0),
                  S_OK);
    }

private:
    ComPtr<ITextItem> m_item;
};

class TextXvfb : public TextLayoutTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R TextUnderXvfb";
        folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        ASSERT_FALSE(folder.isEmpty());
        QDir().mkpath(folder);
    }
    // What the X server shows of the window.
    QImage shown(QWidget &window, const char *name)
    {
        QCoreApplication::processEvents();
        QProcess process;
        process.start("import", {"-window", QString::number(window.winId()), folder + "/" + name});
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(process.exitCode(), 0);
        return uitest::ExpectShotFile(folder + "/" + name, window.size() * window.devicePixelRatioF());
    }

    QString folder;
};

// Three paragraphs (left, centred, right) in three formats, a selection over "brown fox", red half
// opaque words in the last paragraph and the block at the middle of the frame.
TEST_F(TextXvfb, TextItemOnAWindow)
{
    const ComPtr<ITextItem> item = threeFormats();
    CharFormat96 red = format("Arial", 0.9, CharFormat96::EffectBold | CharFormat96::EffectUnderline, RGB(200, 0, 0));
    red.mask |= CharFormat96::MaskOpacity;
    red.opacity = 128;
    const LONG last = length(item) - 1;
    ASSERT_EQ(item->SetCharFormat(last - 12, 11, &red), S_OK); // "zebras jump"
    ASSERT_EQ(as<ITextItem3>(item)->SetVerticalAlignment(1), S_OK);
    ASSERT_EQ(item->SetSelStart(10), S_OK);
    ASSERT_EQ(item->SetSelEnd(19), S_OK);

    TextWindow window(item);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(uitest::WaitExposed(&window));
    const QImage picture = shown(window, "text-item.png");
    ASSERT_FALSE(picture.isNull());
    const RenderContext context = displayMapping({0, 0, 400, 300});
    RECT selected{};
    ASSERT_EQ(item->GetCharRect(nullptr, &context, &context.frame, 0, 12, &selected), S_OK);
    EXPECT_EQ(picture.pixel(selected.left, selected.top) & 0xFFFFFF,
              ColorRefToQColor(GetSysColor(COLOR_HIGHLIGHT)).rgb() & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(2, 2) & 0xFFFFFF, ColorRefToQColor(kBackground).rgb() & 0xFFFFFF);
}

} // namespace
