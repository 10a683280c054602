/*
 * Runs a set of dialog pages inside one window with OK, Cancel and Apply, choosing pages by tabs
 * or by a tree. Pages are added first; OnInitDialog then builds the frame once, and each page is
 * created only when it is first shown. Clicks and Ctrl+Tab go through PageChosen to SetActivePage,
 * which lets the current page refuse to be left, and ShowSelection then makes the tabs or tree
 * agree with m_active. OK and Apply share applyPages, and the pages' modified marks decide whether
 * Apply is enabled.
 */
#include "platform/ui/dialogs/propertysheet.h"

#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/guard.h"
#include "platform/ui/window/keys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui {

PropertyPage::PropertyPage(const DialogTemplate *tpl) : Dialog(tpl, nullptr) {}

CString PropertyPage::GetCaption() const
{
    return GetTemplate() ? GetTemplate()->caption : CString(windowTitle());
}

void PropertyPage::SetModified(bool modified)
{
    // The mark is kept even without a sheet, and updateApply counts it once the page has been
    // added.
    m_modified = modified;
    if (m_sheet)
        m_sheet->updateApply();
}

bool PropertyPage::OnApply()
{
    // The default applies through OnOK and cannot refuse. An override that answers false stops
    // applyPages and keeps the sheet open.
    OnOK();
    return true;
}

void PropertyPage::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    // A page is a dialog itself, so Enter and Escape are passed to the sheet; otherwise they would
    // be handled as the page's own keys.
    if (m_sheet && vk == VK_RETURN)
        m_sheet->PressDefault();
    else if (m_sheet && vk == VK_ESCAPE)
        m_sheet->PressButton(PSBTN_CANCEL);
    else
        Dialog::OnKeyDown(vk, repeat, flags);
}

PropertySheet::PropertySheet(const CString &caption, QWidget *owner, int selectPage)
    : Dialog(nullptr, owner), m_startPage(selectPage)
{
    setWindowTitle(caption.qstring());
    OnCommand(ID_APPLY_NOW, [this] { PressButton(PSBTN_APPLYNOW); });
}

PropertySheet::~PropertySheet()
{
    // Pages belong to the caller. One placed in the stack has a parent that would delete it, so it
    // is detached first; the page objects must outlive the sheet.
    for (PropertyPage *page : m_pages)
        if (page->parent()) {
            page->setParent(nullptr);
            page->m_sheet = nullptr;
        }
}

void PropertySheet::AddPage(PropertyPage *page)
{
    // Pages have to be added before OnInitDialog, because the stack's size and the tabs or tree
    // are made from m_pages there.
    page->m_sheet = this;
    m_pages.push_back(page);
}

bool PropertySheet::OnInitDialog()
{
    if (!m_framed) {
        m_framed = true;
        m_stack = new QStackedWidget(this);
        // Room for the largest page, made or not.
        QSize room;
        for (PropertyPage *page : m_pages)
            if (const DialogTemplate *tpl = page->GetTemplate()) {
                const DialogUnits &units = DialogUnits::For(tpl->fontFace, tpl->fontPoints);
                // Width and height grow separately: pages of 200 x 100 and 150 x 180 need room for
                // 200 x 180.
                room = room.expandedTo(QSize(units.X(tpl->cx), units.Y(tpl->cy)));
            }
        m_stack->setMinimumSize(room);

        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        const struct {
            UINT id;
            const char *text;
        } rows[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}, {ID_APPLY_NOW, "&Apply"}};
        for (const auto &row : rows) {
            auto *button = new QPushButton(QString::fromLatin1(row.text), this);
            // The id is set before the wiring, which reports the button's clicks under that id.
            ui::SetDlgCtrlID(button, row.id);
            WireNotifications(button);
            if (row.id == IDOK)
                MarkDefaultButton(button);
            buttons->addWidget(button);
        }
        BuildFrame(m_stack, buttons);
    }
    updateApply();
    if (!m_pages.empty())
        SetActivePage(qBound(0, m_startPage, GetPageCount() - 1));
    return true;
}

void PropertySheet::BuildFrame(QStackedWidget *stack, QLayout *buttons)
{
    m_tabs = new QTabBar(this);
    m_tabs->setExpanding(false);
    for (PropertyPage *page : m_pages)
        m_tabs->addTab(page->GetCaption().qstring());
    // Connected after the tabs are added, because QTabBar makes the first tab current by itself
    // and that signal would activate page 0 before the start page.
    Connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { PageChosen(index); });
    stack->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(stack, 1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

void PropertySheet::ShowSelection(int index)
{
    if (m_tabs) {
        // Without the blocker, moving the tab from code would emit currentChanged and enter
        // PageChosen again.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
}

void PropertySheet::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    if (vk != VK_TAB || GetKeyState(VK_CONTROL) >= 0 || GetPageCount() == 0) {
        Dialog::OnKeyDown(vk, repeat, flags);
        return;
    }
    const int step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
    // Adding the page count keeps the remainder from going negative: from page 0 of 3, a step back
    // gives (0 - 1 + 3) % 3 = 2.
    PageChosen((m_active + step + GetPageCount()) % GetPageCount());
}

void PropertySheet::PageChosen(int index)
{
    // The tab or tree item has already moved when the user clicks, so a refused change must move
    // it back to the active page.
    if (!SetActivePage(index))
        ShowSelection(m_active);
}

bool PropertySheet::leaveCurrent()
{
    PropertyPage *current = GetActivePage();
    return !current || current->OnKillActive();
}

bool PropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    // Choosing the active page again only refreshes the selection; OnKillActive and OnSetActive
    // are not called.
    if (index == m_active) {
        ShowSelection(index);
        return true;
    }
    if (!leaveCurrent())
        return false;
    PropertyPage *page = GetPage(index);
    // First showing only: the page is built, made an embedded widget and put in the stack before
    // OnInitDialog runs, so its controls exist by then. Later visits call just OnSetActive.
    if (!page->m_created) {
        page->m_created = true;
        page->EnsureBuilt();
        page->setWindowFlags(Qt::Widget);
        m_stack->addWidget(page);
        page->OnInitDialog();
    }
    m_active = index;
    m_stack->setCurrentWidget(page);
    ShowSelection(index);
    page->OnSetActive();
    return true;
}

bool PropertySheet::applyPages()
{
    // The current page must agree to be left before any page is applied.
    if (!leaveCurrent())
        return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        PropertyPage *page = GetPage(i);
        // A page never shown has no controls the user could have edited, so it is skipped.
        if (!page->m_created)
            continue;
        // A refusing page is brought to the front. Pages before it stay applied with their marks
        // cleared; there is no rollback.
        if (!page->OnApply()) {
            SetActivePage(i);
            return false;
        }
        page->m_modified = false;
    }
    updateApply();
    return true;
}

bool PropertySheet::PressButton(int button)
{
    switch (button) {
    case PSBTN_OK:
        OnOK();
        return true;
    case PSBTN_APPLYNOW:
        // The answer says that the button is known, not that the pages were applied.
        applyPages();
        return true;
    case PSBTN_CANCEL:
        OnCancel();
        return true;
    default:
        return false;
    }
}

void PropertySheet::OnOK()
{
    if (applyPages())
        EndDialog(IDOK);
}

void PropertySheet::OnCancel()
{
    for (PropertyPage *page : m_pages)
        if (page->m_created)
            page->OnCancel();
    EndDialog(IDCANCEL);
}

void PropertySheet::updateApply()
{
    bool modified = false;
    for (PropertyPage *page : m_pages)
        modified = modified || page->m_modified;
    // Before the frame is built there is no Apply button, and the call changes nothing.
    if (QWidget *apply = GetDlgItem(ID_APPLY_NOW))
        apply->setEnabled(modified);
}

void TreePropertySheet::BuildFrame(QStackedWidget *stack, QLayout *buttons)
{
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    for (int i = 0; i < GetPageCount(); ++i) {
        // Captions are paths: "View::Fonts" finds or makes the item "View", then "Fonts" below it.
        const QStringList path = GetPage(i)->GetCaption().qstring().split(QStringLiteral("::"));
        QTreeWidgetItem *parent = nullptr;
        for (int depth = 0; depth < path.size(); ++depth) {
            QTreeWidgetItem *found = nullptr;
            const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
            for (int c = 0; c < count && !found; ++c) {
                QTreeWidgetItem *item = parent ? parent->child(c) : m_tree->topLevelItem(c);
                if (item->text(0) == path[depth])
                    found = item;
            }
            if (!found) {
                found = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
                found->setText(0, path[depth]);
                found->setData(0, Qt::UserRole, -1);
            }
            // Only the last part of the path gets the page's index; other items keep -1 unless a
            // page's own caption ends there. An item first made as a parent can thus become a page
            // later.
            if (depth == path.size() - 1)
                found->setData(0, Qt::UserRole, i);
            parent = found;
        }
    }
    m_tree->expandAll();
    Connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item, QTreeWidgetItem *) {
        // A caption that is no page stands for the first page below it.
        while (item && item->data(0, Qt::UserRole).toInt() < 0 && item->childCount())
            item = item->child(0);
        if (item)
            PageChosen(item->data(0, Qt::UserRole).toInt());
    });

    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setAutoFillBackground(true);
    m_title->setBackgroundRole(QPalette::Dark);
    m_title->setForegroundRole(QPalette::BrightText);
    m_title->setMargin(4);

    auto *right = new QVBoxLayout;
    right->addWidget(m_title);
    right->addWidget(stack, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(m_tree);
    top->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
}

void TreePropertySheet::ShowSelection(int index)
{
    if (!m_tree)
        return;
    // The handler would call PageChosen again for a selection made from code, so the tree is
    // silenced and the title is set here directly.
    const QSignalBlocker quiet(m_tree);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == index) {
            m_tree->setCurrentItem(*it);
            m_title->setText((*it)->text(0));
        }
}

} // namespace ui
