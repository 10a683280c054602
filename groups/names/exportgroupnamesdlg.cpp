/*
 * Runs the dialog that picks folders for the group names export. The folder tree is filled from
 * the document under one root item with the empty id, and two maps lead from folder id to item and
 * back. The check boxes only show the choice: m_ticked holds it, and setTick() keeps both in step.
 * A click arrives as Qt's change signal, is undone and then replayed through Toggle(), while
 * m_changing keeps the dialog's own changes from being taken for clicks.
 */
#include "groups/names/exportgroupnamesdlg.h"

#include "document/dialogs/folderimages.h"
#include "document/document.h"
#include "groups/groupsstrings.h"
#include "platform/ui/window/guard.h"

#include <QPlainTextEdit>

#include <algorithm>

namespace {

constexpr UINT IDS_ALL = 1376;
constexpr int kRootImage = 1;
constexpr int kFolderImage = 2;
constexpr int kGroupImage = 3;

} // namespace

const ui::DialogTemplate &CExportGroupNamesDlg::Template()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Export"),
        220,
        244,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {UINT(-1), K::Static, CString("&Groups to export"), 7, 7, 206, 8, SS_LEFT},
            {IDC_FOLDERS, K::Custom, CString(), 7, 17, 206, 130, WS_TABSTOP | WS_BORDER | WS_GROUP,
             CString("SysTreeView32")},
            {UINT(-1), K::Static, CString("&Extra exported items"), 7, 153, 206, 8, SS_LEFT},
            {IDC_EXTRA, K::Edit, CString(), 7, 163, 206, 55,
             ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN | WS_BORDER | WS_TABSTOP},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 109, 223, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 163, 223, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

CExportGroupNamesDlg::CExportGroupNamesDlg(CTheDocument &doc, const CString &extra, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_doc(doc), m_extra(extra)
{
    m_tree.setHeaderHidden(true);
    m_tree.setDragEnabled(false);
    ui::Connect(&m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (m_changing)
            return;
        // Qt turned the box already: the click asked for the other tick.
        const bool wanted = item->checkState(0) == Qt::Checked;
        // Toggle() decides by the tick the item had before the click, so that tick is put back
        // first.
        setTick(item, !wanted);
        Toggle(item);
    });
}

void CExportGroupNamesDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Control(dx, IDC_FOLDERS, m_tree);
}

bool CExportGroupNamesDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    auto *edit = static_cast<QPlainTextEdit *>(GetDlgItem(IDC_EXTRA));
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The settings' TABs become line breaks here, and OnOK() turns them back.
    edit->setPlainText(QString(m_extra.qstring()).replace(u'\t', u'\n'));
    m_images = FolderImageList();
    QTreeWidgetItem *root = addItem(nullptr, GroupsString(IDS_ALL), CString(), kRootImage);
    addFolders(root);
    root->setExpanded(true);
    updateOk();
    return true;
}

QTreeWidgetItem *CExportGroupNamesDlg::addItem(QTreeWidgetItem *parent, const CString &text, const CString &folderId,
                                               int image)
{
    // Setting the text, flags and tick of an item already in the tree emits itemChanged, which
    // would otherwise run as a click.
    m_changing = true;
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&m_tree);
    item->setText(0, text.qstring());
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    // An image number beyond the list leaves the item without an icon.
    if (image < int(m_images.size()))
        item->setIcon(0, m_images[size_t(image)]);
    m_changing = false;
    m_items[folderId] = item;
    m_ids[item] = folderId;
    return item;
}

void CExportGroupNamesDlg::addFolders(QTreeWidgetItem *root)
{
    struct Child {
        CString name, id;
    };
    // The ids already met, with the root's empty id among them, so a folder listed twice or inside
    // its own branch is added once and the walk ends.
    std::set<CString, IdLess> seen{CString()};
    std::vector<std::pair<CString, QTreeWidgetItem *>> pending{{CString(), root}};
    while (!pending.empty()) {
        // A copy, because pop_back() destroys the entry and later additions may move the others.
        const auto [parentId, parentItem] = pending.back();
        pending.pop_back();
        std::vector<Child> children;
        for (const CString &id : m_doc.GetChildFolders(parentId))
            if (seen.insert(id).second)
                children.push_back({m_doc.GetFolderName(id), id});
        // Folders whose names compare equal stay in the document's order.
        std::stable_sort(children.begin(), children.end(),
                         [](const Child &a, const Child &b) { return a.name.CollateNoCase(b.name) < 0; });
        for (const Child &child : children) {
            const int image = m_doc.FolderHasGroupPage(child.id) ? kGroupImage : kFolderImage;
            pending.emplace_back(child.id, addItem(parentItem, child.name, child.id, image));
        }
    }
}

QTreeWidgetItem *CExportGroupNamesDlg::ItemOf(const CString &folderId) const
{
    const auto found = m_items.find(folderId);
    return found == m_items.end() ? nullptr : found->second;
}

void CExportGroupNamesDlg::setTick(QTreeWidgetItem *item, bool ticked)
{
    m_changing = true;
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    m_changing = false;
    // The root has the empty id and never enters m_ticked, which therefore holds real folders
    // only.
    const CString &id = m_ids.at(item);
    if (id.IsEmpty())
        return;
    if (ticked)
        m_ticked.insert(id);
    else
        m_ticked.erase(id);
}

void CExportGroupNamesDlg::Toggle(QTreeWidgetItem *item)
{
    // Ticking walks the whole branch with a stack of items still to do, whatever ticks the items
    // below had.
    if (item->checkState(0) != Qt::Checked) {
        std::vector<QTreeWidgetItem *> pending{item};
        while (!pending.empty()) {
            QTreeWidgetItem *next = pending.back();
            pending.pop_back();
            setTick(next, true);
            for (int i = 0; i < next->childCount(); ++i)
                pending.push_back(next->child(i));
        }
    } else {
        // Unticking touches the item alone and not those below it. The root loses its tick too,
        // since it stands for the whole job.
        setTick(item, false);
        QTreeWidgetItem *root = ItemOf(CString());
        if (item != root && root->checkState(0) == Qt::Checked)
            setTick(root, false);
    }
    updateOk();
}

void CExportGroupNamesDlg::updateOk()
{
    // The root's tick does not count: in a job without folders OK stays disabled even with the
    // root ticked.
    GetDlgItem(IDOK)->setEnabled(!m_ticked.empty());
}

void CExportGroupNamesDlg::OnOK()
{
    const auto *edit = static_cast<QPlainTextEdit *>(GetDlgItem(IDC_EXTRA));
    QString extra = edit->toPlainText();
    // The pair CR LF goes first so that it gives one TAB and not a CR and a TAB: "a", line break,
    // "b" becomes "a", TAB, "b".
    extra.replace(QStringLiteral("\r\n"), QStringLiteral("\t")).replace(u'\n', u'\t');
    m_extra = CString(extra);
    EndDialog(IDOK);
}
