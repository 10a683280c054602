/*
 * Lets the user edit the shared merge options in a modal form of radio groups and a set name. The
 * options are copied into members when the dialog opens, exchanged with the controls by
 * DoDataExchange, and written back only in OnOK, so Cancel leaves them as they were. Each radio
 * group is held as the index of its chosen button, which ties the order of the template's rows to
 * the stored values.
 */
#include "document/dialogs/filemergesetupdlg.h"

#include "document/merge/mergedata.h"
#include "foundation/text/localetext.h"
#include "platform/text/datetime.h"

namespace {

constexpr UINT IDC_DETAILS_GROUP = 3390;
constexpr UINT IDC_PRIMARY_GROUP = 3391;
constexpr UINT IDC_PRE_ORDERS_GROUP = 3392;

// Gives the local date as short text, by way of the DATE value that the formatter takes; it is the
// name suggested for a pre-order set.
CString today()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DATE date = 0;
    SystemTimeToVariantTime(&now, &date);
    return FormatShortDateText(date);
}

} // namespace

const ui::DialogTemplate &CFileMergeSetupDlg::Template()
{
    using K = ui::ControlKind;
    // WS_GROUP starts a new radio group, which runs until the next control with that flag. Buttons
    // count from 0 within it: "Leave existing details" is 0 and "Update existing fields" is 3.
    // Moving a row or its flag changes what the stored modes mean.
    constexpr UINT tab = WS_TABSTOP, group = WS_TABSTOP | WS_GROUP;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Merge setup"),
        252,
        262,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {IDC_DETAILS_GROUP, K::GroupBox, CString("Details of existing objects"), 7, 7, 238, 62},
            {IDC_DETAILS_MODE, K::Radio, CString("&Leave existing details"), 15, 19, 220, 10, group},
            {3130, K::Radio, CString("&Replace all existing details"), 15, 31, 220, 10, tab},
            {3131, K::Radio, CString("Only replace existing fields if &blank"), 15, 43, 220, 10, tab},
            {3132, K::Radio, CString("&Update existing fields"), 15, 55, 220, 10, tab},
            {IDC_PRIMARY_GROUP, K::GroupBox, CString("Primary images"), 7, 75, 238, 50},
            {IDC_PRIMARY_MODE, K::Radio, CString("Merged primary images become &primary"), 15, 87, 220, 10, group},
            {3396, K::Radio, CString("&Keep the primary images there are"), 15, 99, 220, 10, tab},
            {3397, K::Radio, CString("&No primary image where the jobs meet"), 15, 111, 220, 10, tab},
            {IDC_PRE_ORDERS_GROUP, K::GroupBox, CString("Pre-orders of the default set"), 7, 131, 238, 103},
            {IDC_PRE_ORDER_MODE, K::Radio, CString("&Only into objects without pre-orders"), 15, 143, 220, 10, group},
            {3399, K::Radio, CString("Re&place the pre-orders there are"), 15, 155, 220, 10, tab},
            {3400, K::Radio, CString("&Add to the pre-orders there are"), 15, 167, 220, 10, tab},
            {3410, K::Radio, CString("Into a ne&w pre-order set named below"), 15, 179, 220, 10, tab},
            {IDC_DEFAULT_SET, K::Radio, CString("Keep them in the &default set"), 15, 195, 220, 10, group},
            {IDC_NAMED_SET, K::Radio, CString("Put them in the &set named:"), 15, 207, 105, 10, tab},
            {IDC_SET_NAME, K::Edit, CString(), 122, 206, 115, 12, group | WS_BORDER | ES_AUTOHSCROLL},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 141, 241, 50, 14, group},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 195, 241, 50, 14, tab},
        }};
    return tpl;
}

CFileMergeSetupDlg::CFileMergeSetupDlg(QWidget *parent) : ui::Dialog(&Template(), parent)
{
    // Both buttons of the named-set choice re-read it: the edit follows whichever the user clicks.
    for (UINT id : {IDC_PRE_ORDER_MODE, 3399u, 3400u, 3410u, IDC_DEFAULT_SET, IDC_NAMED_SET})
        OnBnClicked(id, [this] {
            // The members must be read from the controls first, because enableSetName looks at
            // m_namedSet and not at the buttons.
            UpdateData(true);
            enableSetName();
        });
}

bool CFileMergeSetupDlg::OnInitDialog()
{
    const MergeOptions &options = MergeOptions::Current();
    m_detailsMode = options.detailsMode;
    m_primaryImageMode = options.primaryImageMode;
    m_preOrderSetMode = options.preOrderSetMode;
    // 0 is the default-set button and 1 the named-set button, in their template order.
    m_namedSet = options.usePreOrderSet ? 1 : 0;
    // Today's date is offered only when no name is stored.
    m_setName = options.preOrderSetName.IsEmpty() ? today() : options.preOrderSetName;
    // The members are filled before this call so that the base class can show them in the
    // controls; the edit is then enabled or greyed to match the loaded choice.
    const bool result = ui::Dialog::OnInitDialog();
    enableSetName();
    return result;
}

void CFileMergeSetupDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Radio(dx, IDC_DETAILS_MODE, m_detailsMode);
    ui::DDX_Radio(dx, IDC_PRIMARY_MODE, m_primaryImageMode);
    ui::DDX_Radio(dx, IDC_PRE_ORDER_MODE, m_preOrderSetMode);
    ui::DDX_Radio(dx, IDC_DEFAULT_SET, m_namedSet);
    ui::DDX_Text(dx, IDC_SET_NAME, m_setName);
}

void CFileMergeSetupDlg::enableSetName()
{
    // Greying the edit does not clear it: OnOK stores the name even when the default set is
    // chosen, so it is offered again next time.
    GetDlgItem(IDC_SET_NAME)->setEnabled(m_namedSet == 1);
}

void CFileMergeSetupDlg::OnOK()
{
    // When the controls cannot be read, the dialog stays open and no option has been changed.
    if (!UpdateData(true))
        return;
    MergeOptions &options = MergeOptions::Current();
    options.SetDetailsMode(m_detailsMode);
    options.primaryImageMode = m_primaryImageMode;
    options.preOrderSetMode = m_preOrderSetMode;
    options.usePreOrderSet = m_namedSet == 1;
    options.preOrderSetName = m_setName;
    EndDialog(IDOK);
}
