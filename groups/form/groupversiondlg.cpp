/*
 * Edits copies of a version and a group's description pair, and records in a set of flags which
 * values the user touched, so the caller can write just those. Control handlers update the copies
 * as the user works, and a loading flag holds the edit handlers back while the dialog is being
 * filled. The template list is built from the document's group templates by filter and folder, and
 * choosing an entry updates preview, version and flags together. The filter option and a chosen
 * folder are stored at once, so Cancel does not undo them.
 */
#include "groups/form/groupversiondlg.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/graphics/memdc.h"
#include "imaging/include/hvz/image.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "render/devices/componentcalls.h"
#include "render/colour/icm.h"
#include "render/devices/renderbitmap.h"
#include "render/devices/renderdevice.h"
#include "templates/designs.h"
#include "templates/templateset.h"

#include <QComboBox>
#include <QStringList>

#include <set>

namespace {

constexpr COLORREF kPreviewPaper = 0xFFFFFF;
constexpr COLORREF kPreviewFrame = 0x808080;
const char16_t kFolderSeparator = u'/';

// The paths "a", "a/b", "a/b/c" of "a/b/c"; none for an empty path.
std::vector<CString> pathPrefixes(const CString &path)
{
    std::vector<CString> prefixes;
    // Splitting an empty string yields one empty part, which would come out as a prefix without
    // this test.
    if (path.IsEmpty())
        return prefixes;
    // Empty parts are kept, so joining all the parts gives back exactly the folder string the
    // templates carry.
    const QStringList parts = path.qstring().split(QChar(kFolderSeparator));
    for (int i = 0; i < parts.size(); ++i)
        prefixes.push_back(CString(parts.mid(0, i + 1).join(QChar(kFolderSeparator))));
    return prefixes;
}

} // namespace

// A null item is allowed and leaves just the background.
void CGroupVersionDlg::CPreviewCtl::SetImage(const ComPtr<IImage> &item)
{
    m_item = item;
    RedrawCtl();
}

void CGroupVersionDlg::CPreviewCtl::DrawCtl(CDC *dc, const CRect &client, const CRect &)
{
    CMemDC buffer(dc, client);
    // The buffer covers the whole control when flushed, so all of it has to be filled, also when
    // there is no template to show.
    buffer.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    PageSize size;
    // An item with a zero side has no proportions to fit, so it is treated like no item.
    if (m_item && SUCCEEDED(m_item->GetSize(&size)) && size.width != 0 && size.height != 0) {
        // A turned template is fitted by the frame that bounds it.
        const RECT placed = FitItemInto(size, RECT{client.left, client.top, client.right, client.bottom});
        const CRect paper(placed.left, placed.top, placed.right, placed.bottom);
        buffer.FillSolidRect(paper, kPreviewPaper);
        {
            // The inner block ends the device before the frame is drawn into the same buffer.
            DisplayDevice device(buffer.GetSafeHdc());
            sRgbSourceSpace space;
            DrawItemOnto(device, space, m_item.get(), size, placed, placed);
        }
        // The frame lies one pixel outside the paper, so it hides nothing of the template's edge.
        buffer.Draw3dRect(CRect(paper.left - 1, paper.top - 1, paper.right + 1, paper.bottom + 1), kPreviewFrame,
                          kPreviewFrame);
    }
    buffer.Flush();
}

const ui::DialogTemplate &CGroupVersionDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT kEdit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    // The caption is not shown as it stands: OnInitDialog splits it at the bars. The subtype and
    // version code rows occupy the same place, and OnInitDialog shows only one of them.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Group|New Version|Set Details"),
        469,
        306,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {IDC_SUBTYPE_LABEL, K::Static, CString("&Subtype:"), 7, 9, 60, 8, SS_LEFT},
            {IDC_SUBTYPE, K::Edit, CString(), 70, 7, 150, 12, kEdit},
            {IDC_CODE_LABEL, K::Static, CString("Version &code:"), 7, 9, 60, 8, SS_LEFT},
            {IDC_CODE, K::Edit, CString(), 70, 7, 150, 12, kEdit},
            {IDC_DESCRIPTION_LABEL, K::Static, CString("&Description (optional, used in VZF):"), 7, 27, 130, 8,
             SS_LEFT},
            {IDC_DESCRIPTION, K::Edit, CString(), 140, 25, 322, 12, kEdit},
            {UINT(-1), K::GroupBox, CString("&Page template"), 7, 44, 455, 216, 0},
            {IDC_TEMPLATES_LABEL, K::Static, CString("T&emplates:"), 14, 58, 40, 8, SS_LEFT},
            {IDC_ALL, K::Radio, CString("&all"), 56, 57, 30, 10, WS_TABSTOP | WS_GROUP},
            {IDC_FOLDER, K::Radio, CString("&folder"), 90, 57, 40, 10, 0},
            {IDC_FOLDERS, K::ComboList, CString(), 134, 56, 150, 120, WS_TABSTOP | WS_GROUP},
            {IDC_PAGES, K::Custom, CString("Pages"), 14, 74, 150, 180, WS_TABSTOP | WS_BORDER,
             CString("hvzButtonListCtl")},
            {IDC_PREVIEW, K::Custom, CString("Pages"), 170, 74, 285, 180, 0, CString("hvzOwnerCtl")},
            {UINT(-1), K::Static, CString("&Names format:"), 7, 268, 60, 8, SS_LEFT},
            {IDC_NAME_FORMAT, K::Edit, CString(), 70, 266, 220, 12, kEdit},
            {IDC_EXCLUDE, K::CheckBox, CString("Exclude from &online ordering"), 300, 267, 150, 10, WS_TABSTOP},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 358, 285, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 412, 285, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

CGroupVersionDlg::CGroupVersionDlg(CTheDocument &document, const CGroupVersion &version, const DescriptionPair &group,
                                   int mode, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_document(document), m_version(version), m_group(group), m_mode(mode),
      m_pages(this)
{
    // The template names both window classes for its custom controls, so they must be registered
    // before the dialog creates its controls.
    CButtonListCtl::RegisterButtonListClass();
    RegisterOwnerCtlClass();
    // Only the code decides whether OK is available, so this is the one edit that also refreshes
    // the button.
    OnEnChange(IDC_CODE, [this] {
        onEdit(IDC_CODE, m_version.Code, kCodeChanged);
        updateOk();
    });
    OnEnChange(IDC_DESCRIPTION, [this] { onEdit(IDC_DESCRIPTION, m_version.Description, kDescriptionChanged); });
    OnEnChange(IDC_NAME_FORMAT, [this] { onEdit(IDC_NAME_FORMAT, m_version.NameFormat, kNameFormatChanged); });
    OnEnChange(IDC_SUBTYPE, [this] { onEdit(IDC_SUBTYPE, m_group.second, kSubTypeChanged); });
    OnBnClicked(IDC_EXCLUDE, [this] {
        int checked = 0;
        ui::DataExchange dx(this, true);
        ui::DDX_Check(dx, IDC_EXCLUDE, checked);
        m_version.ExcludeOnline = checked != 0;
        m_flags |= kExcludeChanged;
    });
    OnBnClicked(IDC_ALL, [this] { onFilterChanged(); });
    OnBnClicked(IDC_FOLDER, [this] { onFilterChanged(); });
    OnControl(ui::CBN_SELCHANGE, IDC_FOLDERS, [this] { onFolderChosen(); });
}

void CGroupVersionDlg::DoDataExchange(ui::DataExchange &dx)
{
    // Ties the list object to its control, which is why OnInitDialog exchanges data before it
    // fills the list.
    DDX_GridControl(dx, IDC_PAGES, m_pages);
    ui::DDX_Text(dx, IDC_CODE, m_version.Code);
    ui::DDX_Text(dx, IDC_DESCRIPTION, m_version.Description);
    ui::DDX_Text(dx, IDC_NAME_FORMAT, m_version.NameFormat);
    ui::DDX_Text(dx, IDC_SUBTYPE, m_group.second);
    // The exchange works on an int, so the flag is converted before and after it; this serves both
    // directions.
    int exclude = m_version.ExcludeOnline ? 1 : 0;
    ui::DDX_Check(dx, IDC_EXCLUDE, exclude);
    m_version.ExcludeOnline = exclude != 0;
    // The value is the position in the radio group: 0 for all, 1 for folder.
    ui::DDX_Radio(dx, IDC_ALL, m_filter);
}

bool CGroupVersionDlg::OnInitDialog()
{
    // Filling the edits sends the same change notices as typing. Unguarded, they would mark
    // untouched fields as changed, and the blanks shown for differing values would then be written
    // to the selected items.
    m_loading = true;
    const QStringList parts = Template().caption.qstring().split(u'|');
    // Joins the first part with the second or third, giving "Group New Version" or "Group Set
    // Details".
    setWindowTitle(parts.value(0) + u' ' + parts.value(m_mode == NewVersion ? 1 : 2));
    m_preview.SubclassOwnerCtl(IDC_PREVIEW, this);

    fillTemplateFolders();
    m_filter = GetOptions().FilterTemplates ? 1 : 0;
    UpdateData(false);
    UpdateData(true);
    GetOptions().FilterTemplates = m_filter == 1;
    GetDlgItem(IDC_FOLDERS)->setEnabled(m_filter == 1);

    fillTemplates();
    // Shows the template without going through chooseTemplate, which would flag the layout as
    // changed merely by opening the dialog.
    if (!m_version.PageLayout.IsEmpty())
        setPreview(m_version.PageLayout);

    // Subtype is offered only when the mode is for groups alone; otherwise code and description
    // take its place.
    const bool groupsOnly = m_mode == GroupDetails;
    for (UINT id : {IDC_CODE_LABEL, IDC_CODE, IDC_DESCRIPTION_LABEL, IDC_DESCRIPTION})
        GetDlgItem(id)->setVisible(!groupsOnly);
    for (UINT id : {IDC_SUBTYPE_LABEL, IDC_SUBTYPE})
        GetDlgItem(id)->setVisible(groupsOnly);
    GotoDlgCtrl(GetDlgItem(groupsOnly ? IDC_SUBTYPE : IDC_CODE));
    updateOk();
    m_loading = false;
    // False tells the dialog that the focus has already been set; true would move it to the first
    // control.
    return false;
}

CTemplateSet *CGroupVersionDlg::templateSet() const
{
    // Null when the document has no designs; the callers test for it and then show no templates.
    CDesigns *designs = m_document.GetDesigns();
    return designs ? &designs->GetGroups() : nullptr;
}

void CGroupVersionDlg::fillTemplateFolders()
{
    auto *combo = static_cast<QComboBox *>(GetDlgItem(IDC_FOLDERS));
    combo->setUpdatesEnabled(false);
    combo->clear();
    m_folderIndexes.clear();
    // Folder names are case-sensitive: two paths differing in case are two folders, so the paths are
    // taken from the templates themselves (the set's own folder list merges them).
    std::set<CString> paths;
    if (const CTemplateSet *set = templateSet())
        for (const CTemplateSet::Entry &entry : set->GetEntries())
            paths.insert(entry.folder);
    // Parent folders get an entry even when they hold no template themselves. For "a/b" and "a/c"
    // the entries are "a" at 0, "a/b" at 1 and "a/c" at 2: the second "a" is refused by emplace,
    // so the stored indexes stay equal to the positions in the list.
    for (const CString &path : paths)
        for (const CString &prefix : pathPrefixes(path))
            if (m_folderIndexes.emplace(prefix, combo->count()).second)
                combo->addItem(prefix.qstring());
    // A folder that no template lies in or under is not found, and the list then shows no choice.
    const auto chosen = m_folderIndexes.find(m_document.GetTemplateFolder());
    combo->setCurrentIndex(chosen == m_folderIndexes.end() ? -1 : chosen->second);
    combo->setUpdatesEnabled(true);
}

void CGroupVersionDlg::fillTemplates()
{
    // The list is rebuilt from scratch, and the entry matching the version's template is marked
    // again. A chosen template that the filter hides remains the version's template.
    m_pages.RemoveAllEntries();
    CTemplateSet *set = templateSet();
    if (!set)
        return;
    // A null folder takes every template; otherwise the folder must match exactly, so templates in
    // its subfolders are left out.
    auto addFolder = [&](const CString *folder) {
        for (const CTemplateSet::Entry &entry : set->GetEntries())
            if (!folder || entry.folder == *folder)
                m_pages.AddEntry(entry.key, set->GetEntryName(entry.key), entry.key == m_version.PageLayout);
    };
    if (m_filter == 0) {
        addFolder(nullptr);
        return;
    }
    // Filtering shows the templates outside any folder, then those on each level down to the
    // chosen one. For "a/b" these are the top level, "a" and "a/b", but not "a/b/c".
    const CString root;
    addFolder(&root);
    for (const CString &prefix : pathPrefixes(m_document.GetTemplateFolder()))
        addFolder(&prefix);
}

void CGroupVersionDlg::setPreview(const CString &key)
{
    // Emptied first, so that none of the early returns leaves the previous template's picture
    // standing.
    m_preview.SetImage(nullptr);
    CTemplateSet *set = templateSet();
    if (key.IsEmpty() || !set || !set->Contains(key))
        return;
    try {
        m_preview.SetImage(rendercalls::QueryOptional<IImage>(set->GetOrientedImage(key, true, false)));
    } catch (...) {
        // A template that cannot be loaded leaves the preview empty.
        m_preview.SetImage(nullptr);
    }
}

void CGroupVersionDlg::chooseTemplate(const CString &key)
{
    // User choices reach the version only through here, which keeps the picture, the template key
    // and the change flag in step.
    setPreview(key);
    m_version.PageLayout = key;
    m_flags |= kLayoutChanged;
}

void CGroupVersionDlg::OnListSelect(CButtonListCtl &, const CString &key)
{
    // Losing the selection keeps the template chosen before.
    if (!key.IsEmpty())
        chooseTemplate(key);
}

void CGroupVersionDlg::OnListClick(CButtonListCtl &list)
{
    // A click on the template already chosen changes no selection, yet counts as a choice.
    const std::set<int> &rows = list.GetSelectedRows();
    if (rows.empty())
        return;
    Variant data = list.GetRowData(*rows.begin());
    // The text member of the variant may be read only once the variant holds that type, hence the
    // conversion first.
    data.changeType(VT_BSTR);
    const CString key(data.bstrVal);
    // Other keys are left to OnListSelect, which handles a change of selection.
    if (key == m_version.PageLayout)
        chooseTemplate(key);
}

void CGroupVersionDlg::OnListDblClick(CButtonListCtl &)
{
    // Ends as OK does, so a new version still needs its code and "all" still clears the folder.
    OnOK();
}

void CGroupVersionDlg::onEdit(UINT id, CString &value, UINT flag)
{
    // The value refers to a field of the dialog's own copies; notices sent while the controls are
    // being filled must neither overwrite it nor set its flag.
    if (m_loading)
        return;
    value = GetDlgItemText(id);
    m_flags |= flag;
}

void CGroupVersionDlg::updateOk()
{
    // A single space counts as a code, since the text is not trimmed. In the other modes OK stays
    // enabled.
    GetDlgItem(IDOK)->setEnabled(m_mode != NewVersion || !GetDlgItemText(IDC_CODE).IsEmpty());
}

void CGroupVersionDlg::onFilterChanged()
{
    if (m_loading)
        return;
    // Exchanges just the radio buttons; the full exchange would run over the other fields as well.
    ui::DataExchange dx(this, true);
    ui::DDX_Radio(dx, IDC_ALL, m_filter);
    GetOptions().FilterTemplates = m_filter == 1;
    GetDlgItem(IDC_FOLDERS)->setEnabled(m_filter == 1);
    fillTemplates();
}

void CGroupVersionDlg::onFolderChosen()
{
    const auto *combo = static_cast<const QComboBox *>(GetDlgItem(IDC_FOLDERS));
    // The entries are full paths, so the text shown can be stored directly as the folder.
    m_document.SetTemplateFolder(CString(combo->currentText()));
    fillTemplates();
}

void CGroupVersionDlg::OnOK()
{
    // Enter reaches here even while the button is disabled: a new version needs its code.
    if (!GetDlgItem(IDOK)->isEnabled())
        return;
    // With all templates shown no folder is in force, so the document's folder is cleared, but
    // only on OK; Cancel keeps it.
    if (m_filter == 0)
        m_document.SetTemplateFolder(CString());
    // No final exchange is needed, because the handlers have already put each change into the
    // copies.
    EndDialog(IDOK);
}
