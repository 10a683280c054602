/*
 * Lists a design set's folders and templates in a grid, flags templates that share a file title or
 * key within one type code, and lets the user filter the rows, export them or choose one. Opening
 * the dialog sets up the grid, then fills it; after that, filtering only changes row heights. The
 * user values stored while filling are what the filter tests later, so both sides must agree on
 * them. Option clicks and non-empty searches walk the rows by posted messages, one row each,
 * tagged with a generation number. Export repeats the row test itself, so it need not wait for
 * that walk.
 */
#include "templates/designsreportdlg.h"

#include "foundation/errors/errorreport.h"
#include "foundation/files/savefile.h"
#include "foundation/text/pathtexts.h"
#include "foundation/text/texthelpers.h"
#include "platform/com/comerror.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/prompter.h"
#include "templates/designs.h"
#include "templates/templatestrings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <map>
#include <utility>
#include <vector>

namespace {

constexpr UINT IDS_TEXT_FILES = 577;
constexpr UINT IDS_EXPORT_REPORT_TITLE = 661;
constexpr COLORREF kFolderColour = 0xE6E6E6;
// A COLORREF is 0x00BBGGRR, so this is red 255, green 230, blue 230: a light red, not a light
// blue.
constexpr COLORREF kDuplicateColour = 0xE6E6FF;

// The constructor passes this object's address to the base class, so it has static storage and is
// built on the first call.
const ui::DialogTemplate &reportTemplate()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD_DESIGNS_REPORT,
        CString("Template Report"),
        497,
        330,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {UINT(-1), K::Static, CString("&Search:"), 7, 9, 30, 8, SS_LEFT},
            {IDC_REPORT_SEARCH, K::Edit, CString(), 40, 7, 150, 14, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
            {IDC_REPORT_FOLDERS_ONLY, K::CheckBox, CString("Show &folders only"), 205, 9, 90, 10, WS_TABSTOP},
            {IDC_REPORT_ISSUES_ONLY, K::CheckBox, CString("Show &issues only"), 300, 9, 90, 10, WS_TABSTOP},
            {IDC_REPORT_GRID, K::Custom, CString("Folder/Filename (description)|Type|Key|Issue"), 7, 26, 483, 252,
             WS_TABSTOP | WS_BORDER, CString("jzbGridCtl")},
            {IDC_REPORT_SUMMARY, K::Static, CString(), 7, 282, 483, 8, SS_LEFT | SS_NOPREFIX},
            {UINT(-1), K::Static, CString("Note: The ID of a template is its filename - they should be unique."), 7,
             294, 483, 8, SS_LEFT | SS_NOPREFIX},
            {IDC_REPORT_EXPORT, K::PushButton, CString("&Export ..."), 386, 309, 50, 14, WS_TABSTOP},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 440, 309, 50, 14, WS_TABSTOP | WS_GROUP},
        }};
    return tpl;
}

// The grid's caption in the dialog template doubles as the list of column titles, separated by
// bars. Without a grid row the result is empty and the titles come out blank.
CString gridCaption()
{
    for (const ui::ControlRow &row : reportTemplate().controls)
        if (row.id == IDC_REPORT_GRID)
            return row.text;
    return CString();
}

// The export folder, for the life of the process.
CString &lastExportFolder()
{
    static CString folder;
    return folder;
}

// Template identity: type code first, then the text without regard to case.
struct TypedTextLess {
    // Texts that differ only in case compare as equal, so they land under one map key: {5, "Menu"}
    // and {5, "menu"} share an entry, while {6, "menu"} gets its own.
    bool operator()(const std::pair<int, CString> &a, const std::pair<int, CString> &b) const
    {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.CompareNoCase(b.second) < 0;
    }
};
using DuplicateIndex = std::map<std::pair<int, CString>, std::vector<int>, TypedTextLess>;

} // namespace

CDesignsReportDlg::CDesignsReportDlg(const CDesignSets *designs, QWidget *parent)
    : ui::Dialog(&reportTemplate(), parent), m_designs(designs)
{
    OnBnClicked(IDC_REPORT_FOLDERS_ONLY, [this] { onOptionClicked(); });
    OnBnClicked(IDC_REPORT_ISSUES_ONLY, [this] { onOptionClicked(); });
    OnEnChange(IDC_REPORT_SEARCH, [this] { onSearchChanged(); });
    OnBnClicked(IDC_REPORT_EXPORT, [this] { onExport(); });
    OnNotifyCode(GVN_DBLCLICK, IDC_REPORT_GRID,
                 [this](NMHDR &record, LRESULT &result) { onGridDblClick(record, result); });
}

// Codes 1 and 2 give the same text, so the text cannot stand for the type; duplicate detection
// compares the codes. The table has 13 entries, and the bounds here and in BuildReport must change
// together with it.
CString CDesignsReportDlg::TypeText(int type)
{
    static const char16_t *const texts[] = {u"P/layout", u"P/item",  u"P/item",  u"dummy",   u"G/page",
                                            u"C/Page",   u"C/block", u"C/board", u"S/strip", u"F/header",
                                            u"S/layout", u"O/item",  u"O/header"};
    return type >= 0 && type <= 12 ? CString(texts[type]) : CString();
}

void CDesignsReportDlg::DoDataExchange(ui::DataExchange &dx)
{
    DDX_GridControl(dx, IDC_REPORT_GRID, m_grid);
    ui::DDX_Text(dx, IDC_REPORT_SEARCH, m_strSearch);
    ui::DDX_Check(dx, IDC_REPORT_FOLDERS_ONLY, m_bFoldersOnly);
    ui::DDX_Check(dx, IDC_REPORT_ISSUES_ONLY, m_bIssuesOnly);
}

// SetUpGrid has to run before BuildReport, which fills the columns and adds rows below the header
// row made there.
bool CDesignsReportDlg::OnInitDialog()
{
    const bool result = ui::Dialog::OnInitDialog();
    SetUpGrid();
    BuildReport();
    if (QWidget *search = GetDlgItem(IDC_REPORT_SEARCH))
        search->setFocus();
    return result;
}

void CDesignsReportDlg::SetUpGrid()
{
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    const double bx = units.BaseX();
    const double by = units.BaseY();
    m_grid.m_bEditable = false;
    m_grid.m_bListMode = true;
    m_grid.m_bSingleRowSelection = true;
    m_grid.m_bAllowColumnResize = false;
    m_grid.m_bFixedRowClicks = false;
    m_grid.SetColumnCount(5);
    m_grid.SetRowCount(1);
    m_grid.SetFixedRowCount(1);
    m_grid.SetFixedColumnCount(1);
    // Dialog units are a quarter of the base width and an eighth of the base height. With a base
    // height of 13, 9 units give 14.625, cut to 14 pixels.
    m_grid.SetRowHeight(0, int(9 * by / 8));
    m_grid.SetColumnWidth(0, int(6.5 * bx / 4));

    GRIDITEM defaults;
    defaults.mask = GVIF_TYPE | GVIF_STATE | GVIF_FORMAT;
    defaults.nType = GVT_INTEGER;
    defaults.nState = GVIS_READONLY;
    defaults.nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    m_grid.SetColumnDefaults(0, defaults);

    CString titles = gridCaption();
    // Each pass takes the text before the first bar and keeps the rest. The fourth pass finds no
    // bar and takes all that is left, "Issue"; a caption with fewer parts leaves the remaining
    // titles blank.
    for (int col = 1; col <= 4; ++col) {
        const int bar = titles.Find(u'|');
        m_grid.SetItemText(0, col, bar < 0 ? titles : titles.Left(bar));
        titles = bar < 0 ? CString() : titles.Mid(bar + 1);
        m_grid.SetItemFormat(0, col, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    const int weights[] = {6, 1, 2, 2};
    for (int col = 1; col <= 4; ++col)
        m_grid.SetColumnWidth(col, weights[col - 1]);
    m_grid.SetStretchAllColumns();
}

// Works in three steps: count the rows, fill them while collecting file titles and keys, then mark
// duplicates. Marking has to wait for the complete listing because two equal templates can sit in
// different folders. A null listing gives no folders, so only the header row remains and the
// summary shows zeros.
void CDesignsReportDlg::BuildReport()
{
    const std::vector<CString> folders = m_designs ? m_designs->GetFolders() : std::vector<CString>();

    // Rows first, so the grid grows once.
    int rows = 1;
    for (size_t f = 0; f < folders.size(); ++f) {
        ++rows;
        for (int i = 0; i < m_designs->GetTemplateCount(int(f)); ++i) {
            const int type = m_designs->GetTemplateHeader(int(f), i).type;
            // Adds 1 only for a listed type. The fill loop below must skip by the same test, or
            // its row numbers would run past the grid and folderOf. Two folders with 3 and 1
            // listed templates give 1 + 2 + 4 = 7 rows.
            rows += type >= 0 && type <= 12;
        }
    }
    m_grid.SetRedraw(false);
    m_grid.SetRowCount(rows);

    LOGFONT bold = m_grid.GetFont();
    bold.lfWeight = 700;
    DuplicateIndex byId;
    DuplicateIndex byKey;
    // Maps a template row to its folder row, so that an issue found later can also be flagged on
    // the folder.
    std::vector<int> folderOf(size_t(rows), 0);
    int row = 1;
    int templates = 0;
    int listed = 0;
    for (size_t f = 0; f < folders.size(); ++f) {
        const int folderRow = row++;
        GRIDITEM item;
        item.row = folderRow;
        item.col = 1;
        item.mask = GVIF_TEXT | GVIF_FONT | GVIF_ELLIPSIS;
        item.strText = folders[f];
        item.lfFont = bold;
        item.nEllipsis = GVE_PATH;
        m_grid.SetItem(item);
        for (int col = 1; col <= 4; ++col)
            m_grid.SetItemBkColour(folderRow, col, kFolderColour);
        // The 0 marks a folder row for IsRowShown. No row data is set here, which is how a double
        // click tells a folder from a template.
        m_grid.SetItemUserValue(folderRow, 0, 0);

        for (int i = 0; i < m_designs->GetTemplateCount(int(f)); ++i) {
            // Counted before the type test, so the summary's total includes templates that get no
            // row, while the running number in column 0 counts listed ones only.
            ++templates;
            const CString path = m_designs->GetTemplatePath(int(f), i);
            const CDesignHeader header = m_designs->GetTemplateHeader(int(f), i);
            if (header.type < 0 || header.type > 12)
                continue;
            const int r = row++;
            m_grid.SetItemValue(r, 0, Variant(int32_t(++listed)));
            CString name = GetFileName(path);
            if (!header.description.IsEmpty())
                name += u" (" + header.description + u")";
            m_grid.SetItemText(r, 1, name);
            m_grid.SetItemEllipsis(r, 1, GVE_WORD);
            m_grid.SetItemText(r, 2, TypeText(header.type));
            m_grid.SetItemText(r, 3, header.key);
            m_grid.SetItemUserValue(r, 0, 1);
            m_grid.SetRowData(r, Variant(path));
            folderOf[size_t(r)] = folderRow;
            byId[{header.type, GetFileTitle(path)}].push_back(r);
            // Empty keys stay out of the index; otherwise all templates of one type without a key
            // would count as duplicates of each other.
            if (m_checkKeys && !header.key.IsEmpty())
                byKey[{header.type, header.key}].push_back(r);
        }
    }
    m_grid.AutoSizeColumn(0, int(11.5 * ui::DialogUnits::Standard().BaseX() / 4));

    std::vector<int> issues(size_t(rows), 0); // bit 1 id, bit 2 key
    // Flags each row of an entry that has two or more members and returns the number of such
    // entries, not of rows. Three templates of one type titled "Menu", "menu" and "MENU" flag
    // three rows but count as one duplicate id.
    auto mark = [&](const DuplicateIndex &index, int bit) {
        int groups = 0;
        for (const auto &[identity, members] : index) {
            if (members.size() < 2)
                continue;
            ++groups;
            for (int r : members)
                issues[size_t(r)] |= bit;
        }
        return groups;
    };
    const int idGroups = mark(byId, 1);
    const int keyGroups = mark(byKey, 2);
    for (int r = 1; r < rows; ++r) {
        if (!issues[size_t(r)])
            continue;
        m_grid.SetItemUserValue(r, 4, 1);
        m_grid.SetItemUserValue(folderOf[size_t(r)], 4, 1);
        // The text grows with the bits: 1 gives "dup/id", 2 gives "dup/key" and 3 gives
        // "dup/id/key". The coloured cell is the one that holds the repeated value.
        CString text = u"dup";
        if (issues[size_t(r)] & 1) {
            text += u"/id";
            m_grid.SetItemBkColour(r, 1, kDuplicateColour);
        }
        if (issues[size_t(r)] & 2) {
            text += u"/key";
            m_grid.SetItemBkColour(r, 3, kDuplicateColour);
        }
        m_grid.SetItemText(r, 4, text);
    }
    m_grid.SetRedraw(true, true);

    QString summary = QStringLiteral("Summary: %1 folders, %2 templates").arg(folders.size()).arg(templates);
    if (idGroups > 0)
        summary += QStringLiteral(", %1 duplicate ids").arg(idGroups);
    if (keyGroups > 0)
        summary += QStringLiteral(", %1 duplicate keys").arg(keyGroups);
    SetDlgItemText(IDC_REPORT_SUMMARY, summary);
}

// Folder rows pass regardless of the search text, but with the issues option only when one of
// their templates is flagged. Both options together therefore leave just the folders that contain
// duplicates.
bool CDesignsReportDlg::IsRowShown(int row) const
{
    const bool folderRow = m_grid.GetItemUserValue(row, 0) == 0;
    if (!folderRow && m_bFoldersOnly)
        return false;
    if (m_bIssuesOnly && m_grid.GetItemUserValue(row, 4) == 0)
        return false;
    if (folderRow || m_searchKey.IsEmpty())
        return true;
    // Column 0, the running number, is not searched. The key is already upper case, so
    // upper-casing the cell makes the match ignore case: "g/pa" finds "G/page", and "dup" finds
    // the flagged rows.
    for (int col = 1; col <= 4; ++col) {
        CString text = m_grid.GetItemText(row, col);
        if (text.MakeUpper().Find(m_searchKey) >= 0)
            return true;
    }
    return false;
}

// A hidden row keeps its place with height 0, so row numbers, row data and user values stay valid
// under any filter.
void CDesignsReportDlg::applyFilter(int row)
{
    m_grid.SetRowHeight(row, IsRowShown(row) ? m_grid.GetDefaultRowHeight() : 0);
}

// Handles one row and posts the step for the next, so other messages get their turn in between. A
// step from an older generation ends here without a successor, which stops its whole chain. The
// scroll bars are reset once, after the last row.
LRESULT CDesignsReportDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_FILTER_STEP)
        return ui::Dialog::WindowProc(message, wParam, lParam);
    const int row = int(wParam);
    if (unsigned(lParam) != m_generation || row < 1 || row >= m_grid.GetRowCount())
        return 1;
    applyFilter(row);
    if (row + 1 < m_grid.GetRowCount())
        PostMessage(WM_FILTER_STEP, WPARAM(row + 1), LPARAM(m_generation));
    else
        m_grid.ResetScrollBars();
    return 1;
}

// Raising the generation makes a step of the previous run harmless even if it still arrives. With
// only the header row there is nothing to post.
void CDesignsReportDlg::restartFilter()
{
    ui::RemovePostedMessages(this, WM_FILTER_STEP);
    ++m_generation;
    if (m_grid.GetRowCount() > 1)
        PostMessage(WM_FILTER_STEP, 1, LPARAM(m_generation));
}

void CDesignsReportDlg::onOptionClicked()
{
    // The box has already changed its state; the members take it over.
    UpdateData(true);
    restartFilter();
}

void CDesignsReportDlg::onSearchChanged()
{
    UpdateData(true);
    m_searchKey = m_strSearch;
    // The key must be in upper case before the run starts, because IsRowShown compares it with
    // upper-cased cells.
    if (!m_searchKey.IsEmpty()) {
        m_searchKey.MakeUpper();
        restartFilter();
        return;
    }
    // With an empty search no cell text has to be compared, so the rows are all updated at once.
    // Pending steps are cancelled first, as in restartFilter.
    ui::RemovePostedMessages(this, WM_FILTER_STEP);
    ++m_generation;
    m_grid.SetRedraw(false);
    for (int row = 1; row < m_grid.GetRowCount(); ++row)
        applyFilter(row);
    m_grid.SetRedraw(true, true);
}

void CDesignsReportDlg::onGridDblClick(NMHDR &record, LRESULT &result)
{
    const int row = reinterpret_cast<NM_GRIDVIEW &>(record).iRow;
    // The header row and positions outside the grid give an empty value, as folder rows do; these
    // only beep and leave the dialog open.
    const Variant data = row > 0 && row < m_grid.GetRowCount() ? m_grid.GetRowData(row) : Variant();
    if (data.vt == VT_EMPTY) {
        ui::MessageBeep();
        return;
    }
    Variant text;
    ComCheck(VariantChangeType(&text, &data, 0, VT_BSTR));
    // The path is stored before the dialog ends, since the caller reads it afterwards.
    m_strChosenPath = CString(text.bstrVal);
    result = 0;
    EndDialog(IDOK);
}

// Builds the whole text in memory before touching the file. The rows are chosen by IsRowShown, not
// by height, so an export during a filter run is still complete.
void CDesignsReportDlg::ExportTo(const CString &path) const
{
    QByteArray out("\xEF\xBB\xBF");
    // The header row, then every row the filter shows.
    for (int row = 0; row < m_grid.GetRowCount(); ++row) {
        if (row > 0 && !IsRowShown(row))
            continue;
        // Column 4 can go unquoted because it holds only the header title, nothing, or a "dup"
        // text without commas or quotes.
        const CString line = QuotedField(m_grid.GetItemText(row, 1)) + u"," + QuotedField(m_grid.GetItemText(row, 2)) +
                             u"," + QuotedField(m_grid.GetItemText(row, 3)) + u"," + m_grid.GetItemText(row, 4) +
                             u"\r\n";
        out += line.qstring().toUtf8();
    }
    if (const int error = savefile::WriteFileWhole(path, out))
        savefile::RaiseFileError(error);
}

void CDesignsReportDlg::onExport()
{
    const CString filter =
        TemplateString(IDS_TEXT_FILES) + u" (*.txt)|*.txt|" + TemplateString(IDS_ALL_FILES) + u" (*.*)|*.*||";
    ui::FileDialog dialog(false, u"txt", CString(),
                          OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                              OFN_CREATEPROMPT | OFN_ENABLESIZING,
                          filter, this);
    dialog.SetTitle(TemplateString(IDS_EXPORT_REPORT_TITLE));
    dialog.SetInitialFolder(lastExportFolder());
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    // Remembered before writing, so the next export starts in this folder even if this one fails.
    lastExportFolder() = QFileInfo(NativePath(path)).absolutePath();
    ui::WaitCursor wait;
    // A failed write is reported to the user here and does not leave the handler; the dialog stays
    // open.
    try {
        ExportTo(path);
    } catch (...) {
        ReportCurrentExceptionForFile(NativePath(path));
    }
}
