/*
 * Shows a document's folders as a tree and returns the id of the one chosen. OnInitDialog lets the
 * base class set up the controls, loads the icons, fills the tree through addFolders and then
 * selects the initial folder. addItem records every item in two maps: m_items leads from an id to
 * its item for the initial selection, m_ids from an item back to its id for OnOK.
 */
#include "document/dialogs/folderselectdlg.h"

#include "document/dialogs/folderimages.h"
#include "document/document.h"
#include "document/documentstrings.h"
#include "platform/ui/window/guard.h"
#include "platform/ui/strings.h"

#include <algorithm>
#include <set>

namespace {

constexpr UINT IDC_FOLDERS_LABEL = 3017;
constexpr int kFolderImage = 2;

} // namespace

const ui::DialogTemplate &CFolderSelectDlg::Template()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Select Folder"),
        186,
        194,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {IDC_FOLDERS_LABEL, K::Static, CString("&Folders"), 7, 7, 172, 8, SS_LEFT},
            {IDC_FOLDERS, K::Custom, CString(), 7, 17, 172, 150, WS_TABSTOP | WS_BORDER | WS_GROUP,
             CString("SysTreeView32")},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 75, 173, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 129, 173, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

CFolderSelectDlg::CFolderSelectDlg(CTheDocument &doc, const CString &folderId, QWidget *parent, bool offerNone)
    : ui::Dialog(&Template(), parent), m_doc(doc), m_folderId(folderId), m_offerNone(offerNone)
{
    m_tree.setHeaderHidden(true);
    ui::Connect(&m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { updateOk(); });
    ui::Connect(&m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

void CFolderSelectDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Control(dx, IDC_FOLDERS, m_tree);
}

bool CFolderSelectDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    m_images = FolderImageList();
    // "[none]" is filed under the empty id, so an empty m_folderId finds it below. Without this
    // item an empty id matches nothing and the focus goes to Cancel.
    if (m_offerNone)
        addItem(nullptr, ui::LoadString(IDS_NONE), CString());
    addFolders();
    const auto initial = m_items.find(m_folderId);
    if (initial != m_items.end()) {
        m_tree.setCurrentItem(initial->second);
        m_tree.scrollToItem(initial->second);
        m_tree.setFocus(Qt::OtherFocusReason);
    } else {
        GetDlgItem(IDCANCEL)->setFocus(Qt::OtherFocusReason);
    }
    // When no initial folder was found, the button's state must not depend on a selection signal.
    updateOk();
    return false; // the focus is set
}

QTreeWidgetItem *CFolderSelectDlg::addItem(QTreeWidgetItem *parent, const CString &text, const CString &folderId)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&m_tree);
    item->setText(0, text.qstring());
    m_items[folderId] = item;
    m_ids[item] = folderId;
    return item;
}

void CFolderSelectDlg::addFolders()
{
    struct Child {
        CString name, id;
    };
    // Starting with the empty id keeps the root from being listed as a folder, which would also
    // take over the "[none]" entry in m_items.
    std::set<CString> seen{CString()};
    std::vector<std::pair<CString, QTreeWidgetItem *>> pending{{CString(), nullptr}};
    // A stack replaces recursion. All children of a folder get their items before one of them is
    // popped, so the sorted order holds although the last sibling is expanded first.
    while (!pending.empty()) {
        const auto [parentId, parentItem] = pending.back();
        pending.pop_back();
        std::vector<Child> children;
        for (const CString &id : m_doc.GetChildFolders(parentId))
            if (seen.insert(id).second)
                children.push_back({m_doc.GetFolderName(id), id});
        std::stable_sort(children.begin(), children.end(),
                         [](const Child &a, const Child &b) { return a.name.CollateNoCase(b.name) < 0; });
        for (const Child &child : children) {
            QTreeWidgetItem *item = addItem(parentItem, child.name, child.id);
            // With too few images the items simply go without an icon.
            if (kFolderImage < int(m_images.size()))
                item->setIcon(0, m_images[kFolderImage]);
            pending.emplace_back(child.id, item);
        }
    }
}

void CFolderSelectDlg::updateOk()
{
    GetDlgItem(IDOK)->setEnabled(!m_tree.selectedItems().isEmpty());
}

void CFolderSelectDlg::OnOK()
{
    const QList<QTreeWidgetItem *> selected = m_tree.selectedItems();
    // The double click handler calls OnOK directly, so the disabled button alone is not enough.
    if (selected.isEmpty())
        return;
    m_folderId = m_ids.at(selected.first());
    EndDialog(IDOK);
}
