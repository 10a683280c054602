/*
 * Drives a splitter that holds a single row or column of panes, stores their sizes in the settings
 * and tells its parent when its layout changes. Most tests share a fixture that combines the
 * settings store with a frame counting the layout notifications. Sizes become real only once the
 * frame is shown and events are processed, so the tests do both before they read, save or compare
 * them. The last test nests one splitter in another and checks the result in a picture of the
 * window.
 */
#include "controls/widgets/mysplitterwnd.h"

#include "tests/controls/controlshots.h"
#include "tests/platform/settingsfixture.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QSplitterHandle>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

namespace {

// The splitters are created with this id and Frame listens for it, so the two must agree or no
// layout change is counted.
constexpr UINT kId = 0xE900;
// Each part between backslashes becomes a key of its own in the settings file, which is why the
// Python code below walks through 'Details Frame' and then 'Split 1'.
const CString kSection(u"Details Frame\\Split 1\\");

// The splitter's parent, counting its layout notifications.
class Frame : public ui::Wnd {
public:
    Frame()
    {
        OnNotifyCode(CMySplitterWnd::kLayoutChanged, kId, [this](NMHDR &record, LRESULT &) {
            ++layouts;
            from = record.hwndFrom;
        });
    }
    int layouts = 0;
    QWidget *from = nullptr;
};

// The tests keep their splitters as local objects, which are destroyed before this fixture's
// frame. A splitter has thus left its parent by the time the frame goes, and the frame does not
// delete an object on the stack.
class MySplitterWndTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // The base sets up the settings store and must run before a test reads or writes a profile
        // entry.
        SettingsTest::SetUp();
        frame.resize(300, 400);
    }
    // A splitter of two rows filling the frame, shown.
    void makeRows(CMySplitterWnd &splitter)
    {
        ASSERT_TRUE(splitter.CreateStatic(&frame, 2, 1, kId));
        splitter.setGeometry(0, 0, 300, 400);
        frame.show();
        QCoreApplication::processEvents();
    }

    uitest::AppReady app;
    Frame frame;
};

// CreateStatic answers false for a grid with several rows and columns and for a count of zero. A
// single pane is accepted.
TEST_F(MySplitterWndTest, OnlyOneRowOrOneColumnOfPanes)
{
    struct Case {
        const char *what;
        int rows, columns;
        bool made;
    };
    const Case cases[] = {
        {"two rows", 2, 1, true}, {"three columns", 1, 3, true}, {"one pane", 1, 1, true},
        {"a grid", 2, 2, false},  {"no rows", 0, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CMySplitterWnd splitter;
        EXPECT_EQ(splitter.CreateStatic(&frame, c.rows, c.columns, kId), c.made);
        if (c.made) {
            EXPECT_EQ(splitter.GetRowCount(), c.rows);
            EXPECT_EQ(splitter.GetColumnCount(), c.columns);
            EXPECT_EQ(splitter.count(), c.rows * c.columns);
            // Rows lie above each other, hence a vertical splitter. One pane has no second row and
            // so counts as horizontal.
            EXPECT_EQ(splitter.orientation(), c.rows > 1 ? Qt::Vertical : Qt::Horizontal);
            EXPECT_EQ(splitter.GetDlgCtrlID(), kId);
        }
    }
}

// The stored names (misspelt "Minumum") as Python reads them from the settings file, and a second
// splitter that loads them gets the same sizes.
TEST_F(MySplitterWndTest, PositionsRoundTripUnderTheStoredNames)
{
    CMySplitterWnd splitter;
    makeRows(splitter);
    // The arguments are the row, its wanted size and its minimum.
    splitter.SetRowInfo(0, 120, 20);
    splitter.SetRowInfo(1, 200, 30);
    // In a splitter of rows the one column still has a size and a minimum. Both are stored too,
    // and the load further down needs them.
    splitter.SetColumnInfo(0, 300, 40);
    QCoreApplication::processEvents();
    int top = 0, minimum = 0;
    splitter.GetRowInfo(0, top, minimum);
    EXPECT_EQ(top, 120);
    EXPECT_EQ(minimum, 20);
    // The minimum is set on the pane widget itself, so Qt keeps to it while the bar is dragged.
    EXPECT_EQ(splitter.GetPane(1, 0)->minimumHeight(), 30);
    splitter.SavePositions(kSection);

    QByteArray out;
    ASSERT_TRUE(runPython(R"(
import json, sys
node = json.load(open(sys.argv[1]))['roots']['HKEY_CURRENT_USER']
for part in ['Software', 'Brand', 'Product', 'Details Frame', 'Split 1']:
    node = node['keys'][part]
print(sorted((k, v['type'], v['data']) for k, v in node['values'].items()))
)",
                          &out));
    // Row 1 asked for 200, but what gets stored is its laid out height: the part of the 400 that
    // row 0's 120 and the bar leave over. It is read from the splitter because the bar's width
    // depends on the style.
    const int bottom = splitter.sizes().at(1);
    EXPECT_EQ(out.trimmed().toStdString(),
              QStringLiteral("[('Col0 Minumum', 'REG_DWORD', 40), ('Col0 Size', 'REG_DWORD', 300), "
                             "('Row0 Minumum', 'REG_DWORD', 20), ('Row0 Size', 'REG_DWORD', 120), "
                             "('Row1 Minumum', 'REG_DWORD', 30), ('Row1 Size', 'REG_DWORD', %1)]")
                  .arg(bottom)
                  .toStdString());

    // Declared before its splitter, so that the splitter is destroyed first.
    Frame other;
    CMySplitterWnd again;
    other.resize(300, 400);
    ASSERT_TRUE(again.CreateStatic(&other, 2, 1, kId));
    again.setGeometry(0, 0, 300, 400);
    other.show();
    // True here because each row and the column find both their entries.
    ASSERT_TRUE(again.LoadPositions(kSection));
    QCoreApplication::processEvents();
    EXPECT_EQ(again.sizes(), splitter.sizes());
    EXPECT_EQ(again.GetPane(0, 0)->minimumHeight(), 20);
    // The width comes from the stored column minimum, which shows that the column is restored
    // along with the rows.
    EXPECT_EQ(again.GetPane(0, 0)->minimumWidth(), 40);
}

// A splitter never shown has laid nothing out: its zero sizes would squeeze the panes next time.
TEST_F(MySplitterWndTest, NeverShownItStoresNothing)
{
    // Values from an earlier run; saving a splitter that was never shown must leave them as they
    // are.
    WriteProfileInt(kSection, u"Row0 Size", 150);
    WriteProfileInt(kSection, u"Row0 Minumum", 15);
    {
        CMySplitterWnd splitter;
        ASSERT_TRUE(splitter.CreateStatic(&frame, 2, 1, kId));
        splitter.SetRowInfo(0, 120, 20);
        splitter.SavePositions(kSection);
    }
    EXPECT_EQ(GetProfileInt(kSection, u"Row0 Size", -1), 150u);
    EXPECT_EQ(GetProfileInt(kSection, u"Row0 Minumum", -1), 15u);
    // Row 1 had no entry before, so the default coming back shows that none was added either.
    // GetProfileInt returns an unsigned number, hence the conversion of -1.
    EXPECT_EQ(GetProfileInt(kSection, u"Row1 Size", -1), UINT(-1));

    // Shown once, its sizes are its own even when hidden again.
    CMySplitterWnd splitter;
    makeRows(splitter);
    splitter.SetRowInfo(0, 120, 20);
    QCoreApplication::processEvents();
    // What counts is having been shown at some time, not being visible at the moment of saving.
    frame.hide();
    splitter.SavePositions(kSection);
    EXPECT_EQ(GetProfileInt(kSection, u"Row0 Size", -1), 120u);
    EXPECT_EQ(GetProfileInt(kSection, u"Row0 Minumum", -1), 20u);
}

// A row is taken over only when both its size and its minimum are stored: with the size alone, row
// 0 stays at 100. The answer is false as soon as one entry is lacking, but rows read before that
// keep their new sizes, so false does not mean that nothing changed.
TEST_F(MySplitterWndTest, PartialProfileKeepsTheRowsReadAndAnswersFalse)
{
    struct Case {
        const char *what;
        std::vector<const char16_t *> entries;
        int top; // row 0 after the load
    };
    const Case cases[] = {
        {"only row 0", {u"Row0 Size", u"Row0 Minumum"}, 150},
        {"row 0 without its minimum", {u"Row0 Size"}, 100},
        {"both rows, no column", {u"Row0 Size", u"Row0 Minumum", u"Row1 Size", u"Row1 Minumum"}, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A null entry name deletes the whole section, so no case finds the entries of the one
        // before.
        WriteProfileString(kSection, nullptr, nullptr);
        for (const char16_t *entry : c.entries)
            WriteProfileInt(kSection, entry, 150);
        CMySplitterWnd splitter;
        makeRows(splitter);
        splitter.SetRowInfo(0, 100, 10);
        splitter.SetRowInfo(1, 100, 10);
        EXPECT_FALSE(splitter.LoadPositions(kSection));
        QCoreApplication::processEvents();
        EXPECT_EQ(splitter.sizes().at(0), c.top);
    }
}

TEST_F(MySplitterWndTest, PanesTakeThePlaceOfTheOldOnes)
{
    CMySplitterWnd splitter;
    ASSERT_TRUE(splitter.CreateStatic(&frame, 2, 1, kId));
    splitter.setGeometry(0, 0, 300, 400);
    // A QPointer turns null when its widget is deleted. It is checked with no event processing in
    // between, so SetPane must delete the old pane at once and not later.
    QPointer<QWidget> old = splitter.GetPane(1, 0);
    auto *pane = new QLabel("pane");
    splitter.SetPane(1, 0, pane); // before the frame shows, as owners do
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(splitter.GetPane(1, 0), pane);
    // The splitter has just one column, so column 1 is out of range and gives null.
    EXPECT_EQ(splitter.GetPane(0, 1), nullptr);
    frame.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_GT(pane->height(), 0);
    // This label lives on the stack, so a splitter that took it over would later delete an object
    // that it must not. The null parent shows that it was left alone.
    QLabel outside("outside");
    splitter.SetPane(2, 0, &outside); // no such row: nothing changes, the caller keeps it
    EXPECT_EQ(outside.parentWidget(), nullptr);
}

TEST_F(MySplitterWndTest, ParentHearsOfEveryLayoutChange)
{
    CMySplitterWnd splitter;
    makeRows(splitter);
    struct Step {
        const char *what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"recalculated", [&] { splitter.RecalcLayout(); }},
        {"resized", [&] { splitter.resize(300, 300); }},
        {"bar dragged",
         [&] {
             // Handle 1 is the bar between the two panes. Qt also keeps a handle 0 before the
             // first pane, but that one is always hidden.
             QSplitterHandle *bar = splitter.handle(1);
             const QPoint from = bar->rect().center(), to = from + QPoint(0, 40);
             const auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
                 // The global position is worked out from the local one, since a dragged handle
                 // may follow either of them.
                 QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
                 QCoreApplication::sendEvent(bar, &event);
             };
             send(QEvent::MouseButtonPress, from, Qt::LeftButton);
             send(QEvent::MouseMove, to, Qt::LeftButton);
             send(QEvent::MouseButtonRelease, to, Qt::NoButton);
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        frame.layouts = 0;
        frame.from = nullptr;
        step.act();
        QCoreApplication::processEvents();
        // One action may lay the panes out more than once, so the exact number of notifications is
        // left open.
        EXPECT_GE(frame.layouts, 1);
        EXPECT_EQ(frame.from, &splitter);
    }
    // The dragged size is the new ideal one: a recalculation keeps it.
    const QList<int> dragged = splitter.sizes();
    splitter.RecalcLayout();
    EXPECT_EQ(splitter.sizes(), dragged);
}

// Two columns, the right one split again into two rows, as the details frame nests them.
TEST_F(ToolbarTabsXvfb, NestedSplitters)
{
    Frame frame;
    frame.resize(600, 400);
    CMySplitterWnd columns;
    ASSERT_TRUE(columns.CreateStatic(&frame, 1, 2, kId));
    columns.setGeometry(0, 0, 600, 400);
    auto *rows = new CMySplitterWnd; // the pane belongs to `columns`
    // Made without a parent, since SetPane places it in `columns` later. Its id differs from kId,
    // so its own notifications do not match the one Frame listens for.
    ASSERT_TRUE(rows->CreateStatic(nullptr, 2, 1, kId + 1));
    const auto pane = [](const char *text, const char *colour) {
        auto *label = new QLabel(text);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("background: %1").arg(colour));
        return label;
    };
    columns.SetPane(0, 0, pane("List", "#dde8f4"));
    rows->SetPane(0, 0, pane("Picture", "#f4eedd"));
    rows->SetPane(1, 0, pane("Details", "#e2f4dd"));
    columns.SetPane(0, 1, rows);
    columns.SetColumnInfo(0, 180, 60);
    rows->SetRowInfo(0, 260, 40);
    // The sizes are set before the frame is shown, so this puts them in force for the first
    // display.
    columns.RecalcLayout();
    frame.show();
    ASSERT_TRUE(uitest::WaitExposed(&frame));
    EXPECT_TRUE(columns.GetPane(0, 0)->isVisible());
    EXPECT_TRUE(rows->GetPane(1, 0)->isVisible());
    const QImage shot = grab(frame, "nested-splitters.png");
    // Each pane shows at its place in its colour.
    const struct {
        QWidget *pane;
        const char *colour;
    } panes[] = {
        {columns.GetPane(0, 0), "#dde8f4"}, {rows->GetPane(0, 0), "#f4eedd"}, {rows->GetPane(1, 0), "#e2f4dd"}};
    for (const auto &p : panes) {
        SCOPED_TRACE(p.colour);
        // Taken near the pane's corner, where the centred label text does not reach, and mapped to
        // the frame because the picture covers the whole frame.
        EXPECT_EQ(QColor(shot.pixel(p.pane->mapTo(&frame, QPoint(3, 3)))), QColor(p.colour));
    }
}

} // namespace
