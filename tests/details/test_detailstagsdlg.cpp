// The detail tags dialog: its template and radio pair, the field marker inserted undoably at the
// caret only while the text box has the focus, line breaks kept through opening and OK, and OK
// changing the identifying text alone.
#include "details/dialogs/detailstagsdlg.h"

#include "detailstest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QPlainTextEdit>
#include <QScreen>

namespace {

using namespace dialogtest;
using namespace detailstest;
using TagsDlg = CDetailsTagsDlg;

// Runs the real modal dialog and drives it from inside its own event loop, through a callback that
// a test hands to run(). The fixture holds the tags and fields that the dialog is opened on, so
// after it closes a test compares the tags with what was typed. The tests work on entry 1, which
// the dialog shows in its text box. Each callback has to end the dialog itself, by OK or
// EndDialog, or DoModal would not return. The insert menu blocks in the same way and is answered
// by a timer set before the click.
class DetailsTags : public ::testing::Test {
protected:
    DetailsTags()
    {
        // Even slots use the default and odd ones do not, so a dialog that overwrote the flags of
        // other slots would be noticed. Slot 1 starts as not default with the text "entry 1".
        for (int i = 0; i < CDetailsTags::StoredSlots; ++i)
            tags.entries[size_t(i)] = {i % 2 == 0, CString(QString("entry %1").arg(i))};
        SetFields(fields, {{"First", DetailText}, {"Last", DetailText}});
    }

    template <class F> int run(TagsDlg &dialog, F act)
    {
        // Queued before DoModal starts, the call is delivered once the modal loop runs, when the
        // dialog is open. The references it captures stay valid because run() does not return
        // before the loop ends.
        QMetaObject::invokeMethod(
            &dialog, [&] { act(dialog); }, Qt::QueuedConnection);
        return dialog.DoModal();
    }
    static void click(QWidget *control) { QTest::mouseClick(control, Qt::LeftButton); }
    static bool checked(QWidget *control) { return qobject_cast<QAbstractButton *>(control)->isChecked(); }
    static QPlainTextEdit *edit(TagsDlg &d) { return qobject_cast<QPlainTextEdit *>(d.GetDlgItem(TagsDlg::IDC_TEXT)); }
    // Clicks "Insert field:"; a menu that opens is answered with entry `index` (-1: closed).
    // Answers the menu's texts, empty when none opened.
    static QStringList clickInsert(TagsDlg &d, int index)
    {
        QStringList texts;
        // The click below does not return while the menu is open, so the answer has to come from
        // the menu's own event loop. The timer is therefore set before the click.
        QTimer::singleShot(0, [&texts, index] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    texts << action->text();
                if (index < 0) {
                    menu->close();
                    return;
                }
                // Return triggers the active entry, so the entry is made active first. The index
                // must be within the menu's actions.
                menu->setActiveAction(menu->actions().at(index));
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
        QTest::mouseClick(d.GetDlgItem(TagsDlg::IDC_INSERT_FIELD), Qt::LeftButton);
        // When no menu opened, the timer has not fired yet. It must do so here, while texts still
        // exists, because the callback writes to it by reference.
        QCoreApplication::processEvents();
        return texts;
    }

    uitest::AppReady app;
    CDetailsTags tags;
    CDetailsFields fields;
};

TEST_F(DetailsTags, TemplateAndRadios)
{
    TagsDlg dlg(tags, &fields);
    run(dlg, [](TagsDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Details Tag Text");
        ExpectControls(d, TagsDlg::Template(),
                       {{TagsDlg::IDC_USE_DEFAULT, is<QRadioButton>(), "Use default"},
                        {TagsDlg::IDC_SPECIFIC, is<QRadioButton>(), "Specific"},
                        {TagsDlg::IDC_TEXT, is<QPlainTextEdit>(), nullptr},
                        {TagsDlg::IDC_INSERT_FIELD, is<QLabel>(), nullptr},
                        {UINT(IDOK), is<QPushButton>(), "OK"},
                        {UINT(IDCANCEL), is<QPushButton>(), "Cancel"}});
        // Entry 1 has its own text, so "Specific" is checked, and the other choice is visible but
        // cannot be taken.
        EXPECT_FALSE(d.GetDlgItem(TagsDlg::IDC_USE_DEFAULT)->isEnabled());
        EXPECT_TRUE(checked(d.GetDlgItem(TagsDlg::IDC_SPECIFIC)));
        // The insert tests rely on this: they click the field label without first putting the
        // focus in the text box.
        EXPECT_EQ(d.focusWidget(), edit(d));
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(DetailsTags, MarkerReplacesTheSelectionUndoably)
{
    tags.entries[1].text = CString("Name: xx here");
    TagsDlg dlg(tags, &fields);
    run(dlg, [](TagsDlg &d) {
        QTextCursor cursor = edit(d)->textCursor();
        // In "Name: xx here" the two letters stand at 6 and 7, so the selection runs from position
        // 6 to 8.
        cursor.setPosition(6);
        cursor.setPosition(8, QTextCursor::KeepAnchor); // "xx"
        edit(d)->setTextCursor(cursor);
        EXPECT_EQ(clickInsert(d, 1), (QStringList{"First", "Last"}));
        EXPECT_EQ(edit(d)->toPlainText(), "Name: @<Last> here");
        // A single undo brings "xx" back, which shows that removing the selection and inserting
        // the marker are one step.
        QTest::keyClick(edit(d), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(edit(d)->toPlainText(), "Name: xx here");
        // At a caret without a selection.
        cursor.setPosition(0);
        edit(d)->setTextCursor(cursor);
        clickInsert(d, 0);
        EXPECT_EQ(edit(d)->toPlainText(), "@<First>Name: xx here");
        // A closed menu inserts nothing.
        clickInsert(d, -1);
        EXPECT_EQ(edit(d)->toPlainText(), "@<First>Name: xx here");
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(tags.entries[1].text, CString("Name: xx here")); // Cancel
}

TEST_F(DetailsTags, NoMenuWithoutTheFocusInTheTextOrWithoutFields)
{
    {
        TagsDlg dlg(tags, &fields);
        run(dlg, [](TagsDlg &d) {
            // Moving the focus to OK is the only difference from the test above. The fields are
            // there, yet the click opens nothing and the text stays as it was.
            d.GetDlgItem(IDOK)->setFocus();
            EXPECT_TRUE(clickInsert(d, 0).isEmpty());
            EXPECT_EQ(edit(d)->toPlainText(), "entry 1");
            d.EndDialog(IDCANCEL);
        });
    }
    CDetailsFields none;
    // A null pointer and an empty list must behave alike. The focus stays in the text box here, so
    // the lack of fields is what keeps the menu from opening.
    for (const CDetailsFields *offered :
         {static_cast<const CDetailsFields *>(nullptr), static_cast<const CDetailsFields *>(&none)}) {
        TagsDlg dlg(tags, offered);
        run(dlg, [](TagsDlg &d) {
            EXPECT_TRUE(clickInsert(d, 0).isEmpty());
            d.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(DetailsTags, LineBreaksRoundTripAndOnlyTheTextChanges)
{
    // The lambda changes the member first and then copies it, so the copy equals the tags the
    // dialog opens on, line breaks included.
    const CDetailsTags before = [this] {
        tags.entries[1].text = CString("one\ntwo\n\nthree four");
        return tags;
    }();
    TagsDlg dlg(tags, &fields);
    EXPECT_EQ(run(dlg,
                  [](TagsDlg &d) {
                      // One break after "one" and two after "two", the second making the empty
                      // line, give three in all.
                      EXPECT_EQ(edit(d)->toPlainText().count('\n'), 3);
                      click(d.GetDlgItem(IDOK));
                  }),
              IDOK);
    // OK without typing must leave every slot as it was, which also shows that no line break was
    // converted on the way.
    EXPECT_EQ(tags, before);

    TagsDlg again(tags, &fields);
    EXPECT_EQ(run(again,
                  [](TagsDlg &d) {
                      // The text is typed at the caret, so the caret goes to the end first; the
                      // result is then the old text, a break and "five".
                      edit(d)->moveCursor(QTextCursor::End);
                      QTest::keyClick(edit(d), Qt::Key_Return);
                      QTest::keyClicks(edit(d), "five");
                      click(d.GetDlgItem(IDOK));
                  }),
              IDOK);
    // The flags are compared for all slots, the edited one included, while the texts are compared
    // for all but slot 1, whose new text is checked after the loop.
    for (int i = 0; i < CDetailsTags::StoredSlots; ++i) {
        EXPECT_EQ(tags.entries[size_t(i)].useDefault, before.entries[size_t(i)].useDefault) << i;
        if (i != 1)
            EXPECT_EQ(tags.entries[size_t(i)].text, before.entries[size_t(i)].text) << i;
    }
    EXPECT_EQ(tags.entries[1].text, CString("one\ntwo\n\nthree four\nfive"));
}

// Gives the screenshot test a suite name of its own, so that a test filter can pick it or leave it
// out apart from the others.
class ScreenshotsTags : public DetailsTags {};

TEST_F(ScreenshotsTags, WithItsMenuOpen)
{
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R DetailsDialogsUnderXvfb";
    const QString file = qEnvironmentVariable("TESSALIN_SCREENSHOTS") + "/tags-menu.png";
    QDir().mkpath(qEnvironmentVariable("TESSALIN_SCREENSHOTS"));
    tags.entries[1].text = CString("@<Last>, @<First>\nclass photo");
    TagsDlg dlg(tags, &fields);
    run(dlg, [&](TagsDlg &d) {
        EXPECT_TRUE(uitest::WaitExposed(&d));
        QRect shown;
        // Runs while the menu is open. A failed assert leaves only this lambda, so shown then
        // stays empty and the check after the click fails as well.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            uitest::WaitExposed(menu);
            QCoreApplication::processEvents();
            // The menu may reach beyond the dialog's frame, so the picture covers the rectangle
            // around both.
            shown = d.frameGeometry().united(menu->geometry());
            // The menu is a window of its own and would be absent from a grab of the dialog, so
            // the whole screen is taken and cut down.
            const QImage screen = d.screen()->grabWindow(0).toImage();
            const QImage picture = screen.copy(shown);
            uitest::ExpectShows(picture, shown.size());
            uitest::ExpectAreaShows(screen, menu->geometry());
            EXPECT_TRUE(picture.save(file));
            // The click that opened the menu returns only once it is closed.
            menu->close();
        });
        QTest::mouseClick(d.GetDlgItem(TagsDlg::IDC_INSERT_FIELD), Qt::LeftButton);
        EXPECT_FALSE(shown.isEmpty());
        uitest::ExpectShowsText(d, "Insert field:");
        d.EndDialog(IDCANCEL);
    });
}

} // namespace
