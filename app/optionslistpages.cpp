// The options pages that edit lists in a grid: the paths page with its three folder-list editors,
// and the group rows page; both through TextListEditor.
#include "controls/grid/gridlist.h"
#include "app/optionscontrols.h"
#include "app/optionspages.h"

#include "foundation/files/systemutils.h"
#include "platform/ui/strings.h"

#include <QTabBar>

namespace {

constexpr UINT IDS_IMAGE_FILES = 1396;
constexpr UINT IDS_TEMPLATE_FILES = 1397;
constexpr UINT IDS_PATHS_HINT = 1398;
constexpr UINT IDS_GRAPHIC_FILES = 1403;

using K = ui::ControlKind;

// Built on the first call and kept for the rest of the run, because the page's constructor is
// handed its address rather than a copy. IDC_PATHS_PLACE is hidden and never shows anything:
// OnInitDialog only reads its rectangle to position the folder-list editors, so moving or resizing
// it here moves them.
const ui::DialogTemplate &pathsTemplate()
{
    static const ui::DialogTemplate tpl{571,
                                        CString("GQV Paths"),
                                        250,
                                        150,
                                        CString("MS Shell Dlg"),
                                        8,
                                        true,
                                        false,
                                        {
                                            {IDC_PATHS_TABS, K::Static, CString(), 7, 7, 236, 14, kTab},
                                            {3086, K::Static, CString(), 7, 21, 236, 122, SS_ETCHEDFRAME},
                                            {IDC_PATHS_PLACE, K::Static, CString(), 12, 26, 226, 114, ui::TS_HIDDEN},
                                        }};
    return tpl;
}

// One template serves all three editors of the paths page; they differ only in the list they are
// given. It has no caption because each one sits inside the page as a child.
const ui::DialogTemplate &folderListTemplate()
{
    static const ui::DialogTemplate tpl{
        572,
        CString(),
        226,
        114,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {IDC_FOLDER_GRID, K::Custom, CString(), 0, 0, 178, 82, kTab | WS_BORDER, CString("jzbGridCtl")},
            {IDC_FOLDER_UP, K::PushButton, CString(), 184, 0, 20, 14, kTab},
            {IDC_FOLDER_DOWN, K::PushButton, CString(), 206, 0, 20, 14, kTab},
            {IDC_FOLDER_NEW, K::PushButton, CString("&New"), 184, 18, 42, 14, kTab},
            {IDC_FOLDER_REMOVE, K::PushButton, CString("&Remove"), 184, 35, 42, 14, kTab},
            {IDC_FOLDER_BROWSE, K::PushButton, CString("..."), 184, 52, 42, 14, kTab},
            {IDC_FOLDER_HINT, K::Static, CString(), 0, 87, 226, 16, SS_LEFT | SS_NOPREFIX},
            {3085, K::Static, CString("Used with GQV files only"), 0, 105, 226, 8, SS_LEFT},
        }};
    return tpl;
}

// The same buttons as the folder list, less the browse button, which is why this page gives its
// editor 0 as the browse id.
const ui::DialogTemplate &groupRowsTemplate()
{
    static const ui::DialogTemplate tpl{
        687,
        CString("Group Rows"),
        250,
        150,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {IDC_ROWS_GRID, K::Custom, CString(), 7, 7, 188, 136, kTab | WS_BORDER, CString("jzbGridCtl")},
            {IDC_ROWS_UP, K::PushButton, CString(), 201, 7, 20, 14, kTab},
            {IDC_ROWS_DOWN, K::PushButton, CString(), 223, 7, 20, 14, kTab},
            {IDC_ROWS_NEW, K::PushButton, CString("&New"), 201, 25, 42, 14, kTab},
            {IDC_ROWS_REMOVE, K::PushButton, CString("&Remove"), 201, 42, 42, 14, kTab},
        }};
    return tpl;
}

} // namespace

// ---- TextListEditor ----

TextListEditor::TextListEditor(ui::Dialog &dialog, Ids ids) : m_dialog(dialog), m_ids(ids) {}

// Attaching m_grid to the dialog's control comes first, since every later step works on that grid.
// The buttons come last, because their state depends on the rows just inserted.
void TextListEditor::SetUp(const std::vector<CString> &texts)
{
    ui::DataExchange dx(&m_dialog, false);
    DDX_GridControl(dx, m_ids.grid, m_grid);
    gridlist::SetArrowIcons(m_dialog, m_ids.up, m_ids.down);

    gridlist::SetUp(m_grid, 2, 1);
    m_grid.m_bListMode = true;
    m_grid.m_bAllowColumnResize = false;
    m_grid.m_bEditByTyping = true;
    m_grid.m_bEditOnClick = true;
    GRIDITEM defaults;
    defaults.mask = GVIF_TEXT | GVIF_FORMAT;
    defaults.bTextAbsent = false;
    defaults.nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    for (int col = 0; col < 2; ++col)
        m_grid.SetColumnDefaults(col, defaults);

    // Painting is held back while the rows go in, so a long list is not redrawn row by row.
    m_grid.SetRedraw(false);
    for (const CString &text : texts) {
        // The new row's index comes from InsertRow, so the text lands in the row just made. Column
        // 0 gets an empty text; the list's own text is in column 1, which Texts and browse also
        // use.
        const int row = m_grid.InsertRow(u"");
        m_grid.SetItemText(row, 1, text);
    }
    m_grid.SetRedraw(true, true);
    EnableButtons();
}

std::vector<CString> TextListEditor::Texts()
{
    // Without this, a text still being typed in a cell would be missed when OK is pressed.
    m_grid.EndEditing();
    std::vector<CString> texts;
    // Fixed rows are skipped. With 1 fixed row and a row count of 4, rows 1 to 3 are read and
    // three texts returned.
    for (int row = m_grid.GetFixedRowCount(); row < m_grid.GetRowCount(false); ++row)
        texts.push_back(m_grid.GetItemText(row, 1));
    return texts;
}

void TextListEditor::Clicked(UINT id)
{
    if (id == m_ids.up)
        gridlist::MoveFocusRow(m_grid, -1);
    else if (id == m_ids.down)
        gridlist::MoveFocusRow(m_grid, 1);
    else if (id == m_ids.add)
        gridlist::AddRow(m_grid, 1, {});
    else if (id == m_ids.remove)
        gridlist::RemoveFocusRow(m_grid);
    else if (id == m_ids.browse)
        browse();
    // Runs after every button, since a move can make the focus row the first or last, and a
    // removal can leave no focus row at all.
    EnableButtons();
}

void TextListEditor::EnableButtons()
{
    // The focus row may lie outside the list's own rows, for instance in an empty list; then all
    // four buttons below are disabled. Example with 1 fixed row and a count of 4: row 1 can only
    // move down, row 2 both ways, row 3 only up.
    const int row = m_grid.GetFocusRow();
    const bool focused = row >= m_grid.GetFixedRowCount() && row < m_grid.GetRowCount(false);
    const auto enable = [this](UINT id, bool on) {
        // Id 0 stands for a button the dialog does not have, and is skipped before any lookup.
        if (QWidget *button = id ? m_dialog.GetDlgItem(id) : nullptr)
            button->setEnabled(on);
    };
    // The New button is not handled here: adding needs no focus row, so it stays usable in an
    // empty list.
    enable(m_ids.remove, focused);
    enable(m_ids.browse, focused);
    enable(m_ids.up, focused && row > m_grid.GetFixedRowCount());
    enable(m_ids.down, focused && row < m_grid.GetRowCount(false) - 1);
}

void TextListEditor::browse()
{
    const int row = m_grid.GetFocusRow();
    if (row < m_grid.GetFixedRowCount() || row >= m_grid.GetRowCount(false))
        return;
    // The row's present text is passed along to the folder dialog. An empty answer leaves the row
    // as it was.
    const CString folder = BrowseForFolder(&m_dialog, m_grid.GetItemText(row, 1), CString());
    if (!folder.IsEmpty()) {
        m_grid.SetItemText(row, 1, folder);
        m_grid.InvalidateRow(row);
    }
}

// ---- Folder-list editor ----

COptionsPathsPpgDlg::COptionsPathsPpgDlg(COptionsPathsPpg &page, const CString &hint)
    : ui::Dialog(&folderListTemplate()), m_page(page), m_hint(hint),
      m_editor(*this,
               {IDC_FOLDER_GRID, IDC_FOLDER_UP, IDC_FOLDER_DOWN, IDC_FOLDER_NEW, IDC_FOLDER_REMOVE, IDC_FOLDER_BROWSE})
{
    // The id is captured by value, because the loop variable is gone by the time a button is
    // clicked.
    for (UINT id : {IDC_FOLDER_UP, IDC_FOLDER_DOWN, IDC_FOLDER_NEW, IDC_FOLDER_REMOVE, IDC_FOLDER_BROWSE})
        OnBnClicked(id, [this, id] { m_editor.Clicked(id); });
    // Keeps the buttons in step with row changes that do not come from one of them.
    OnNotifyCode(GVN_ROWSCHANGED, IDC_FOLDER_GRID, [this](NMHDR &, LRESULT &) { m_editor.EnableButtons(); });
}

bool COptionsPathsPpgDlg::OnInitDialog()
{
    SetDlgItemText(IDC_FOLDER_HINT, m_hint);
    m_editor.SetUp(m_paths);
    return true;
}

// Passes the key on to the whole sheet instead of ending this child alone; without a parent sheet
// it does nothing.
void COptionsPathsPpgDlg::OnOK()
{
    if (ui::PropertySheet *sheet = m_page.GetParentSheet())
        sheet->PressButton(PSBTN_OK);
}

void COptionsPathsPpgDlg::OnCancel()
{
    if (ui::PropertySheet *sheet = m_page.GetParentSheet())
        sheet->PressButton(PSBTN_CANCEL);
}

// ---- Paths page ----

namespace {

struct PathsTab {
    UINT title;
    FolderList *list;
};
// The position in this table is also the tab's index and the index into m_children. A new entry
// therefore needs the array sizes and the loops up to 3 changed with it.
const PathsTab kPathsTabs[3] = {
    {IDS_IMAGE_FILES, &ImageFilePaths[0]},
    {IDS_GRAPHIC_FILES, &GraphicFilePaths[0]},
    {IDS_TEMPLATE_FILES, &TemplateFilePaths[0]},
};

} // namespace

COptionsPathsPpg::COptionsPathsPpg(COptionsDlg &sheet) : CMyPropertyPage(&pathsTemplate(), sheet)
{
    for (auto &child : m_children)
        child = std::make_unique<COptionsPathsPpgDlg>(*this, ui::LoadString(IDS_PATHS_HINT));
}

// The children have two owners: the unique_ptr members and, after setParent, the page as Qt
// parent. The members are destroyed before the page's QWidget base, and each deleted child leaves
// its parent's list, so none is deleted twice.
COptionsPathsPpg::~COptionsPathsPpg() = default;

bool COptionsPathsPpg::OnInitDialog()
{
    m_tabs = new QTabBar;
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    SubclassDlgItem(IDC_PATHS_TABS, m_tabs);
    const QRect place = GetDlgItem(IDC_PATHS_PLACE)->geometry();
    for (int tab = 0; tab < 3; ++tab) {
        m_tabs->addTab(ui::LoadString(kPathsTabs[tab].title).qstring());
        COptionsPathsPpgDlg &child = *m_children[tab];
        // The copy must be made before Create, because the child's OnInitDialog fills its grid
        // from m_paths.
        child.m_paths = *kPathsTabs[tab].list;
        child.setParent(this);
        child.Create();
        child.setGeometry(place);
    }
    // The width from the template is kept, but the height follows what the tab bar needs for its
    // font.
    m_tabs->resize(m_tabs->width(), m_tabs->sizeHint().height());
    m_tabs->raise(); // over the pane's frame
    // Connected only after the loop: QTabBar already emits currentChanged when its first tab is
    // added, when the other children are not yet created. The first tab is therefore shown by the
    // explicit call below.
    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { showTab(tab); });
    showTab(0);
    return CMyPropertyPage::OnInitDialog();
}

void COptionsPathsPpg::showTab(int tab)
{
    for (int i = 0; i < 3; ++i)
        m_children[i]->setVisible(i == tab);
}

void COptionsPathsPpg::OnOK()
{
    // All three tabs are stored, not just the visible one, so edits made before switching tabs are
    // kept.
    for (int tab = 0; tab < 3; ++tab) {
        COptionsPathsPpgDlg &child = *m_children[tab];
        child.Store();
        // This is the program's list itself, not the sheet's working copy, so a change takes
        // effect here. An unchanged list is not written to.
        FolderList &list = *kPathsTabs[tab].list;
        if (child.m_paths != list)
            list = child.m_paths;
    }
}

// ---- Group rows page ----

COptionsGroupRowsPpg::COptionsGroupRowsPpg(COptionsDlg &sheet)
    : CMyPropertyPage(&groupRowsTemplate(), sheet),
      m_editor(*this, {IDC_ROWS_GRID, IDC_ROWS_UP, IDC_ROWS_DOWN, IDC_ROWS_NEW, IDC_ROWS_REMOVE, 0})
{
    // No browse handler, as this page has no such button.
    for (UINT id : {IDC_ROWS_UP, IDC_ROWS_DOWN, IDC_ROWS_NEW, IDC_ROWS_REMOVE})
        OnBnClicked(id, [this, id] { m_editor.Clicked(id); });
    OnNotifyCode(GVN_ROWSCHANGED, IDC_ROWS_GRID, [this](NMHDR &, LRESULT &) { m_editor.EnableButtons(); });
}

bool COptionsGroupRowsPpg::OnInitDialog()
{
    m_editor.SetUp(m_sheet.m_record.GroupRows);
    return CMyPropertyPage::OnInitDialog();
}

void COptionsGroupRowsPpg::OnOK()
{
    // Written back without a comparison, unlike the folder lists, since this only goes into the
    // sheet's working record.
    m_sheet.m_record.GroupRows = m_editor.Texts();
}
