#pragma once
// Shared set-up of the document's dialog tests: a job file in a temporary folder, running a dialog
// modally while a test works it, and the check of a built template: each control the Parts cite
// has its kind and text and sits at its template rectangle mapped from dialog units (a combo as high
// as its closed box), inside the dialog, overlapping no other control (group boxes aside).
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/filestore/gqvtest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace dialogtest {

// A cited control: its id, what kind of widget it must be, and its text (null: not checked).
struct Cited {
    UINT id;
    std::function<bool(QWidget *)> kind;
    const char *text;
};

template <class T> std::function<bool(QWidget *)> is()
{
    return [](QWidget *w) { return dynamic_cast<T *>(w) != nullptr; };
}

inline QString textOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    return QString();
}

inline const ui::ControlRow *rowOf(const ui::DialogTemplate &tpl, UINT id)
{
    for (const ui::ControlRow &row : tpl.controls)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Expects the built `window` to hold every cited control as described, each at its mapped rectangle.
inline void ExpectControls(QWidget &window, const ui::DialogTemplate &tpl, const std::vector<Cited> &cited)
{
    const ui::DialogUnits &units = ui::DialogUnits::For(tpl.fontFace, tpl.fontPoints);
    const QRect client = units.Map(0, 0, tpl.cx, tpl.cy).toQRect();
    // Where a row's control sits: its mapped rectangle, a combo's only as high as its closed box (its
    // template height includes the drop-down list).
    const auto placed = [&](const ui::ControlRow &row) {
        QRect rect = units.Map(row.x, row.y, row.cx, row.cy).toQRect();
        if (auto *combo = qobject_cast<QComboBox *>(ui::GetDlgItem(&window, row.id)))
            rect.setHeight(combo->sizeHint().height());
        return rect;
    };
    for (const Cited &c : cited) {
        SCOPED_TRACE(c.id);
        QWidget *w = ui::GetDlgItem(&window, c.id);
        const ui::ControlRow *row = rowOf(tpl, c.id);
        ASSERT_TRUE(w && row);
        EXPECT_TRUE(c.kind(w)) << w->metaObject()->className();
        if (c.text) {
            EXPECT_EQ(textOf(w), QString::fromUtf8(c.text));
        }
        const QRect expected = placed(*row);
        EXPECT_EQ(w->geometry(), expected);
        EXPECT_TRUE(client.contains(expected)) << "outside the dialog";
    }
    // Controls must not cover each other (group boxes frame others on purpose).
    for (const ui::ControlRow &a : tpl.controls)
        for (const ui::ControlRow &b : tpl.controls) {
            if (&a >= &b || a.kind == ui::ControlKind::GroupBox || b.kind == ui::ControlKind::GroupBox)
                continue;
            const QRect ra = placed(a), rb = placed(b);
            EXPECT_FALSE(ra.intersects(rb)) << a.id << " overlaps " << b.id;
        }
}

// A document over a job file with a home folder.
class DialogTest : public gqvtest::StoreTest {
protected:
    void SetUp() override { ASSERT_TRUE(document->CreateJob(path("dialogs.gqv"), 0, {}, false)); }

    // Runs `dialog` modally; `act` works it while it shows and should close it.
    template <class D> int run(D &dialog, const std::function<void(D &)> &act)
    {
        QMetaObject::invokeMethod(
            &dialog, [&] { act(dialog); }, Qt::QueuedConnection);
        return dialog.DoModal();
    }

    static void click(QWidget *control)
    {
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
    }
    static bool checked(QWidget *control) { return qobject_cast<QAbstractButton *>(control)->isChecked(); }
};

// For a person to look at: saves a picture of `window` under TESSALIN_SCREENSHOTS when the test
// runs under Xvfb (TESSALIN_XVFB set), checked to show the window (screenshotcheck.h), and expects
// each of `texts` shown in it.
inline void Screenshot(QWidget &window, const char *name, const QStringList &texts)
{
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    EXPECT_TRUE(uitest::WaitExposed(&window));
    uitest::ExpectWindowShot(window, folder + "/" + name);
    for (const QString &text : texts)
        uitest::ExpectShowsText(window, text);
}

} // namespace dialogtest
