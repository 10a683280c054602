// The template-built form view: its controls and size from the template, data exchange both ways
// with a refused field, a control's notification reaching the view's map, anchored controls
// following a resize, and the command route of a view.
#include "platform/ui/window/formview.h"

#include "platform/ui/dialogs/dataexchange.h"
#include "tests/platform/ui/uitest.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr UINT kCount = 10;
constexpr UINT kFormCheck = 11;
constexpr UINT kButton = 12;
constexpr UINT kList = 13;
constexpr int kMaxCount = 99;

// The static keeps the template at one address for the whole run, since each form is given a
// pointer to it.
const ui::DialogTemplate &FormTemplate()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{500,
                                        CString("Form caption"),
                                        120,
                                        80,
                                        CString("MS Shell Dlg"),
                                        8,
                                        true,
                                        false,
                                        {
                                            {kCount, K::Edit, CString(), 4, 4, 40, 14, WS_TABSTOP | WS_BORDER},
                                            {kFormCheck, K::CheckBox, CString("&Check"), 50, 6, 60, 10, WS_TABSTOP},
                                            {kButton, K::PushButton, CString("&Go"), 4, 24, 40, 14, WS_TABSTOP},
                                            {kList, K::ListBox, CString(), 4, 42, 112, 34, WS_TABSTOP | WS_BORDER},
                                        }};
    return tpl;
}

// Stands at the end of the view's command route: command 7 has a handler here and none in Form.
class Document : public ui::CmdTarget {
public:
    Document()
    {
        OnCommand(7, [this] { ++sevens; });
    }
    int sevens = 0;
};

class Form : public ui::FormView {
public:
    explicit Form(Document *document, QWidget *parent = nullptr) : ui::FormView(&FormTemplate(), document, parent)
    {
        OnBnClicked(kButton, [this] { ++clicks; });
    }
    int count = 5;
    int checked = 1;
    int clicks = 0;
    int initialUpdates = 0;

protected:
    // The range check follows the transfer of the same field because it tests the value that
    // DDX_Text has just put into count.
    void DoDataExchange(ui::DataExchange &dx) override
    {
        ui::DDX_Text(dx, kCount, count);
        ui::DDV_MinMaxInt(dx, count, 0, kMaxCount);
        ui::DDX_Check(dx, kFormCheck, checked);
    }
    // Counts the call and then runs the base version, so the override adds a counter without
    // replacing the normal first update.
    void OnInitialUpdate() override
    {
        ++initialUpdates;
        ui::FormView::OnInitialUpdate();
    }
};

// Gives null if the control is missing or is not a line edit, so the form must have been built
// before this is used.
QLineEdit *Edit(Form &form)
{
    return qobject_cast<QLineEdit *>(form.GetDlgItem(kCount));
}

TEST(FormView, BuiltOnceFromItsTemplate)
{
    uitest::App();
    Document document;
    // The frame is declared before the form so that the form is destroyed first and leaves its
    // parent. In the other order the frame would try to delete a child that lives on the stack.
    QWidget frame;
    Form form(&document, &frame);
    form.EnsureBuilt();
    // The second call must do nothing, which the count of one initial update confirms.
    form.EnsureBuilt();
    EXPECT_EQ(form.initialUpdates, 1);
    EXPECT_FALSE(form.isWindow()) << "a pane of its frame, not a window of its own";
    EXPECT_EQ(form.size(), form.GetTemplateSize());
    EXPECT_GT(form.GetTemplateSize().width(), 120) << "dialog units are larger than pixels";
    for (UINT id : {kCount, kFormCheck, kButton, kList})
        EXPECT_NE(form.GetDlgItem(id), nullptr) << id;
    // The test never calls UpdateData, so the "5" and the check mark show that building the form
    // already fills the controls from its members.
    EXPECT_EQ(Edit(form)->text(), "5");
    EXPECT_TRUE(qobject_cast<QCheckBox *>(form.GetDlgItem(kFormCheck))->isChecked());
}

TEST(FormView, ExchangesDataAndRefusesAFieldOutOfRange)
{
    uitest::App();
    // Catches the message box of the refused field, so its text can be read and nobody has to
    // close it.
    uitest::ScriptedPrompter prompter;
    Document document;
    Form form(&document);
    form.EnsureBuilt();
    Edit(form)->setText("42");
    qobject_cast<QCheckBox *>(form.GetDlgItem(kFormCheck))->setChecked(false);
    EXPECT_TRUE(form.UpdateData(true));
    EXPECT_EQ(form.count, 42);
    EXPECT_EQ(form.checked, 0);

    // One above kMaxCount, the smallest value that is refused at the upper end.
    Edit(form)->setText("100");
    EXPECT_FALSE(form.UpdateData(true));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Please enter an integer between 0 and 99."));
}

TEST(FormView, NotificationsAndCommandsReachTheView)
{
    uitest::App();
    Document document;
    Form form(&document);
    form.EnsureBuilt();
    form.show();
    QTest::mouseClick(form.GetDlgItem(kButton), Qt::LeftButton);
    EXPECT_EQ(form.clicks, 1);
    // The form has no entry for 7, so the call passes on to the document; the true result says
    // that a handler was found.
    EXPECT_TRUE(form.OnCmdMsg(7));
    EXPECT_EQ(document.sevens, 1);
}

TEST(FormView, AnchoredControlsFollowTheSize)
{
    uitest::App();
    Document document;
    Form form(&document);
    form.EnsureBuilt();
    QWidget *list = form.GetDlgItem(kList);
    QWidget *button = form.GetDlgItem(kButton);
    // Both rectangles are noted, and the anchors added, while the form still has its template
    // size, so the later growth is measured from there.
    const QRect listStart = list->geometry();
    const QRect buttonStart = button->geometry();
    form.Anchors().Add(list, ui::AnchorLayout::All);
    form.Anchors().Add(button, ui::AnchorLayout::TopLeft);
    form.show();
    // Grows the form by 30 by 20. The list, tied to all four edges, keeps its top left corner and
    // gains the same 30 and 20 in width and height; the button, tied to the top left, stays where
    // it was.
    form.resize(form.GetTemplateSize() + QSize(30, 20));
    QApplication::processEvents();
    EXPECT_EQ(list->geometry(), listStart.adjusted(0, 0, 30, 20));
    EXPECT_EQ(button->geometry(), buttonStart);
}

} // namespace
