/*
 * Lets the user pick which prepared size of one image serves for previews. The list is filled from
 * the store, and each line carries its size as item data, so the choice is read back as a number
 * and not parsed from the text. OK only records the choice in m_chosen; the option itself is read
 * here but not written.
 */
#include "images/imagepreviewdlg.h"

#include "controls/options/options.h"

#include <QListWidget>

namespace {

// Stands for the thumbnail line among sizes that are otherwise in Kb.
constexpr int kThumbnail = 0;
constexpr UINT kSizesLabel = 0xFFFF;

QListWidget *sizeList(const ui::Dialog &dialog)
{
    return qobject_cast<QListWidget *>(dialog.GetDlgItem(CImagePreviewDlg::IDC_SIZES));
}

} // namespace

const ui::DialogTemplate &CImagePreviewDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Image Preview"),
        160,
        140,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kSizesLabel, K::Static, CString("Size to use for previews"), 7, 7, 146, 8, SS_LEFT},
            {IDC_SIZES, K::ListBox, CString(), 7, 18, 146, 96, tab | WS_BORDER | WS_GROUP},
            {IDOK, K::DefPushButton, CString("OK"), 49, 120, 50, 14, tab | WS_GROUP},
            {IDCANCEL, K::PushButton, CString("Cancel"), 103, 120, 50, 14, tab},
        }};
    return tpl;
}

CImagePreviewDlg::CImagePreviewDlg(CImagePreviewSizes &store, int key, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_store(store), m_key(key)
{
    OnControl(ui::LBN_SELCHANGE, IDC_SIZES, [this] { updateOk(); });
    OnControl(ui::LBN_DBLCLK, IDC_SIZES, [this] { OnOK(); });
}

bool CImagePreviewDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    const int current = GetOptions().GetImageDraftSize(m_key);
    QListWidget *list = sizeList(*this);
    const auto add = [&](const QString &text, int size) {
        // Giving the list as parent both appends the line and hands its ownership to the list.
        auto *line = new QListWidgetItem(text, list);
        line->setData(Qt::UserRole, size);
        if (size == current)
            list->setCurrentItem(line);
    };
    add(QStringLiteral("[thumbnail]"), kThumbnail);
    for (int size : m_store.GetPreparedSizes(m_key))
        add(QStringLiteral("%1Kb").arg(size), size);
    // Needed even without a selection change: if no line matches the current size, nothing is
    // selected and OK must start disabled.
    updateOk();
    return true;
}

void CImagePreviewDlg::updateOk()
{
    if (QWidget *ok = GetDlgItem(IDOK))
        ok->setEnabled(!sizeList(*this)->selectedItems().isEmpty());
}

void CImagePreviewDlg::OnOK()
{
    const QList<QListWidgetItem *> selected = sizeList(*this)->selectedItems();
    // Double-clicks call this directly, without passing through the OK button's enabled state, so
    // an empty selection is tested again.
    if (selected.isEmpty())
        return;
    m_chosen = selected.front()->data(Qt::UserRole).toInt();
    EndDialog(IDOK);
}
