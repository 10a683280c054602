#pragma once
// The text image control's tests share this: a control in an active owner window, over a text item
// of the image component set up by the test (two paragraphs in a 20-pixel font by default), input
// delivered as the window system delivers it, and the control's selChanged signals recorded.
#include "controls/images/hvztextimagectrl.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "tests/controls/gridinput.h"
#include "tests/platform/ui/uitest.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace textimagetest {

// The owner: counts the Enter and Escape keys that reach it.
class Owner : public QWidget {
public:
    int enters = 0;
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return)
            ++enters;
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QWidget::keyPressEvent(event);
    }
};

using State = std::array<long, 3>; // caret, selection start, selection end

inline const QString kTwoParagraphs = QStringLiteral("Hello world\rSecond line");
constexpr double kPixelsPerSizeUnit = 20;

// A new item holding text, in 20-pixel letters, with the editing state given.
inline ComPtr<ITextItem> newItem(const QString &text = kTwoParagraphs, State state = {0, 0, 0})
{
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(CLSID_TextItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                               reinterpret_cast<void **>(unknown.put())),
              S_OK);
    EXPECT_EQ(OleRun(unknown.get()), S_OK);
    ComPtr<ITextItem> item;
    EXPECT_EQ(unknown.query(item), S_OK);
    EXPECT_EQ(item->SetText(reinterpret_cast<LPCWSTR>(text.utf16()), text.size()), S_OK);
    ComPtr<IRichTextItem> rich;
    EXPECT_EQ(item.query(rich), S_OK);
    const SizeMeasure pixels{0, kPixelsPerSizeUnit};
    EXPECT_EQ(rich->PutSizeMeasure(&pixels), S_OK);
    EXPECT_EQ(item->SetCaret(state[0]), S_OK);
    EXPECT_EQ(item->SetSelStart(state[1]), S_OK);
    EXPECT_EQ(item->SetSelEnd(state[2]), S_OK);
    return item;
}

class TextImageCtrlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    void SetUp() override
    {
        owner.resize(400, 200);
        ASSERT_TRUE(ctrl.Create(&owner, CRect(10, 10, 310, 110), 1200));
        owner.show();
        QApplication::setActiveWindow(&owner);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        ctrl.setFocus();
        QObject::connect(static_cast<CHvzTextImageCtrlSignals *>(&ctrl), &CHvzTextImageCtrlSignals::selChanged,
                         [this](long caret, long start, long end) {
                             announced.push_back({caret, start, end});
                         });
    }
    void TearDown() override { ctrl.SetTextItem(nullptr); }

    void attach(const ComPtr<ITextItem> &to)
    {
        item = to;
        ctrl.SetTextItem(item.get());
        announced.clear();
    }
    State state() const
    {
        LONG caret = -1, start = -1, end = -1;
        EXPECT_EQ(item->GetCaret(&caret), S_OK);
        EXPECT_EQ(item->GetSelStart(&start), S_OK);
        EXPECT_EQ(item->GetSelEnd(&end), S_OK);
        return {caret, start, end};
    }
    QString text() const
    {
        BSTR all = nullptr;
        EXPECT_EQ(item->GetText(0, -1, &all), S_OK);
        const QString result = QString::fromUtf16(reinterpret_cast<const char16_t *>(all));
        SysFreeString(all);
        return result;
    }
    CharFormat96 formatAt(LONG position) const
    {
        CharFormat96 f;
        f.mask = 0xFFFFFFFF;
        EXPECT_EQ(item->GetCharFormat(position, 1, &f), S_OK);
        return f;
    }
    LONG alignmentAt(LONG position) const
    {
        ComPtr<ITextParagraphs> paragraphs;
        EXPECT_EQ(item.query(paragraphs), S_OK);
        ParagraphFormat16 f;
        f.mask = 0xFFFFFFFF;
        EXPECT_EQ(paragraphs->GetFormat(position, 1, &f), S_OK);
        return f.alignment;
    }
    // The box of a character as the control's view shows it (the view stays on the client while
    // the layout flag is true).
    RECT boxOf(LONG position) const
    {
        RenderContext mapping{};
        const CRect client = ctrl.GetClientRect();
        mapping.frame.cx = client.Width() / 2.0;
        mapping.frame.cy = client.Height() / 2.0;
        mapping.frame.w = client.Width();
        mapping.frame.h = client.Height();
        mapping.mapping.scale.x = mapping.mapping.scale.y = 1.0;
        HDC dc = CreateCompatibleDC(nullptr);
        RECT box{};
        EXPECT_EQ(item->GetCharRect(dc, &mapping, &mapping.frame, 0, position, &box), S_OK);
        DeleteDC(dc);
        return box;
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}, const QString &typed = QString())
    {
        gridtest::key(&ctrl, k, modifiers, typed);
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        gridtest::press(&ctrl, at, modifiers);
        gridtest::release(&ctrl, at, modifiers);
    }

    uitest::AppReady app;
    Owner owner;
    CHvzTextImageCtrl ctrl;
    ComPtr<ITextItem> item;
    std::vector<State> announced;
};

} // namespace textimagetest
