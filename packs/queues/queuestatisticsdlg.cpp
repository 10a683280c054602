/*
 * Shows queue counts in a grid and writes the same table to a text file. Opening the dialog and
 * clicking a radio button both lead to recount(), which replaces m_table and refills the rows from
 * it. The export writes m_table as it stands, so the file holds the last successful count. The
 * choices pass between the buttons and two int members through DoDataExchange, and from there into
 * the program options.
 */
#include "packs/queues/queuestatisticsdlg.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/errors/errorreport.h"
#include "foundation/text/pathtexts.h"
#include "foundation/text/texthelpers.h"
#include "packs/packsstrings.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"

#include <QFileInfo>

namespace {

// Split at the bars by setUpGrid into one heading per column, so the fields must follow the order
// of the Column enum.
const CString kGridHeadings("Packs|Total|Unprinted|Held");
constexpr UINT kNumberFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;

} // namespace

const ui::DialogTemplate &CQueueStatisticsDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    // Static, so the address given to ui::Dialog stays valid after the call. WS_GROUP starts each
    // radio group, and the order of the buttons within a group, not their ids, gives the stored
    // index: description is 0, unit is 3. Reordering them would change what the saved options
    // mean.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Queue Statistics"),
        262,
        204,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {IDC_GRID, K::Custom, kGridHeadings, 7, 7, 248, 126, tab | WS_BORDER, CString("jzbGridCtl")},
            {IDC_BY_DESCRIPTION, K::Radio, CString("&description"), 7, 140, 60, 10, tab | WS_GROUP},
            {IDC_BY_PRICE_CODE, K::Radio, CString("&price code"), 70, 140, 60, 10, 0},
            {IDC_BY_SIZE_CODE, K::Radio, CString("&size code"), 133, 140, 60, 10, 0},
            {IDC_BY_UNIT, K::Radio, CString("&unit"), 196, 140, 50, 10, 0},
            {IDC_SELECTED_QUEUE, K::Radio, CString("se&lected queue"), 7, 156, 70, 10, tab | WS_GROUP},
            {IDC_ALL_QUEUES, K::Radio, CString("&all queues"), 80, 156, 60, 10, 0},
            {IDC_EXPORT, K::PushButton, CString("&Export ..."), 7, 183, 50, 14, tab | WS_GROUP},
            {IDOK, K::DefPushButton, CString("OK"), 205, 183, 50, 14, tab | WS_GROUP},
        }};
    return tpl;
}

// The document is held by reference and must outlive the dialog; the queue key is kept as it was
// at opening.
CQueueStatisticsDlg::CQueueStatisticsDlg(CTheDocument &document, const CString &queueKey, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_document(document), m_queueKey(queueKey)
{
    // One handler serves all six buttons, because it reads both groups back and need not know
    // which was clicked.
    for (UINT id :
         {IDC_BY_DESCRIPTION, IDC_BY_PRICE_CODE, IDC_BY_SIZE_CODE, IDC_BY_UNIT, IDC_SELECTED_QUEUE, IDC_ALL_QUEUES})
        OnBnClicked(id, [this] { choiceChanged(); });
    OnBnClicked(IDC_EXPORT, [this] { exportClicked(); });
}

bool CQueueStatisticsDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    try {
        setUpGrid();
        const COptions &options = GetOptions();
        // Both members must be set before recount(), which counts by them; the buttons take them
        // over only in UpdateData(false).
        m_groupBy = options.GroupBy;
        m_queues = options.All ? 1 : 0;
        recount();
    } catch (...) {
        ReportCurrentException();
        // The options' values may already be in the members when the count fails, so they are put
        // back to "no choice".
        m_groupBy = -1;
        m_queues = -1;
        return false;
    }
    UpdateData(false);
    return true;
}

void CQueueStatisticsDlg::DoDataExchange(ui::DataExchange &dx)
{
    DDX_GridControl(dx, IDC_GRID, m_grid);
    ui::DDX_Radio(dx, IDC_BY_DESCRIPTION, m_groupBy);
    ui::DDX_Radio(dx, IDC_SELECTED_QUEUE, m_queues);
}

void CQueueStatisticsDlg::setUpGrid()
{
    m_grid.m_bEditable = false;
    m_grid.m_bListMode = true;
    m_grid.m_bFixedRowClicks = false;
    m_grid.SetColumnCount(ColumnCount);
    m_grid.SetFixedRowCount(1);
    // A working copy, since NextCsvField takes each field off the front of the string it gets.
    CString headings = kGridHeadings;
    for (int col = 0; col < ColumnCount && !headings.IsEmpty(); ++col)
        m_grid.SetItemText(0, col, NextCsvField(headings, u'|'));
    GRIDITEM number;
    number.mask = GVIF_FORMAT;
    number.nFormat = kNumberFormat;
    // Starts at ColTotal, so the group names keep the grid's own alignment.
    for (int col = ColTotal; col < ColumnCount; ++col)
        m_grid.SetColumnDefaults(col, number);
    m_grid.SetStretchColumn(ColGroup);
}

void CQueueStatisticsDlg::recount()
{
    // When the count throws, the assignment never happens and the grid is not refilled, so table
    // and rows still match.
    m_table = CountQueuePages(m_document, m_queueKey, m_queues != 0, m_groupBy, GetOptions().record.UseMetricUnits);
    fillGrid();
}

void CQueueStatisticsDlg::fillGrid()
{
    m_grid.SetRedraw(false);
    m_grid.DeleteNonFixedRows();
    for (const auto &[group, counts] : m_table) {
        // Only the displayed text is replaced; m_table keeps the empty group.
        const CString text = group.IsEmpty() ? PacksString(IDS_NONE) : group;
        const int row = m_grid.InsertRow(text.GetString());
        // Must follow the column order: ColHeld is 3, so it reads index 3 - 1 = 2, the held count.
        const long numbers[] = {counts.Total, counts.Unprinted, counts.Held};
        for (int col = ColTotal; col < ColumnCount; ++col)
            m_grid.SetItemText(row, col, CString(QString::number(numbers[col - ColTotal])));
    }
    m_grid.SetRedraw(true, true);
}

void CQueueStatisticsDlg::choiceChanged()
{
    try {
        UpdateData(true);
        COptions &options = GetOptions();
        // Stored before the recount, so a choice stays in the options even when its count fails.
        options.GroupBy = m_groupBy;
        options.All = m_queues != 0;
        recount();
    } catch (...) {
        ReportCurrentException();
    }
}

void CQueueStatisticsDlg::exportClicked()
{
    const CString filter =
        PacksString(IDS_TEXT_FILES) + u" (*.txt)|*.txt|" + PacksString(IDS_ALL_FILES) + u" (*.*)|*.*||";
    ui::FileDialog dialog(false, u"txt", CString(),
                          OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                              OFN_NOCHANGEDIR | OFN_ENABLESIZING,
                          filter, this);
    dialog.SetTitle(PacksString(IDS_QUEUE_STATISTICS_EXPORT_TITLE));
    dialog.SetInitialFolder(GetOptions().ExportPath);
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    // Remembered before writing, so a failed export keeps the folder too; /out/stats.txt gives
    // /out.
    GetOptions().ExportPath = CString(QFileInfo(NativePath(path)).absolutePath());
    ui::WaitCursor wait;
    try {
        ExportTo(path);
    } catch (...) {
        // A file that cannot be written is told with the system's reason, never passed over.
        ReportCurrentException();
    }
}

void CQueueStatisticsDlg::ExportTo(const CString &path)
{
    ExportQueueStatistics(NativePath(path), m_table);
}

void RunQueueStatistics(CTheDocument &document)
{
    CQueueStatisticsDlg dialog(document, document.GetSelectedQueue(), ui::AfxGetMainWnd());
    dialog.DoModal();
}
