/*
 * Edits the shared group names import settings through a dialog whose rows come from one table.
 * OnInitDialog copies the settings into members, DoDataExchange moves those to and from the
 * controls, and OnOK writes them back. In between, each click on a listed radio button or check
 * box runs applyRules, which reads the controls and enables the edits that fit the choices.
 * kPositionRows ties the parts together: the template, the number exchange, the enabling and the
 * storing all walk it by index.
 */
#include "document/dialogs/groupnamesimportsetupdlg.h"

#include "document/document.h"
#include "document/documentstrings.h"
#include "platform/ui/strings.h"
#include "platform/text/wconv.h"

#include <QLineEdit>

namespace {

using GroupNamesSettings = GroupNamesImportSettings;
using GroupNamesDlg = CGroupNamesImportSetupDlg;

// Shared by labels and group boxes that the code never looks up by id.
constexpr UINT IDC_STATIC = UINT(-1);

// The field positions in the order of their rows, with the first of their three edits.
struct PositionRow {
    const char *label;
    // The "to" and "field#" edits must have the next two ids, since they are reached as firstId +
    // 1 and firstId + 2.
    UINT firstId;
    // A pointer to member lets the same row read the settings in OnInitDialog and write them in
    // OnOK.
    ColumnPosition GroupNamesSettings::*position;
};
// The order is fixed by use: m_numbers and the used array in applyRules are indexed alike, and
// kPositions must equal the number of rows.
const PositionRow kPositionRows[] = {
    {"&Subject field", GroupNamesDlg::IDC_SUBJECT_FROM, &GroupNamesSettings::FieldItem},
    {"&Row field", GroupNamesDlg::IDC_ROW_FROM, &GroupNamesSettings::FieldRow},
    {"&Position field", GroupNamesDlg::IDC_POSITION_FROM, &GroupNamesSettings::FieldRowPosition},
    {"R&ow/position field", GroupNamesDlg::IDC_ROW_POSITION_FROM, &GroupNamesSettings::FieldRowAndPosition},
    {"Folder name", GroupNamesDlg::IDC_FOLDER_NAME_FROM, &GroupNamesSettings::FieldNamed},
    {"Row name", GroupNamesDlg::IDC_ROW_NAME_FROM, &GroupNamesSettings::FieldRowName},
};
enum PositionIndex { Subject, Row, Position, RowAndPosition, FolderName, RowName };

// In the order of the three edits of a row and of the headings above them, so index 2 is the field
// number everywhere.
int ColumnPosition::*const kMembers[] = {&ColumnPosition::From, &ColumnPosition::To, &ColumnPosition::No};

// Every control whose click re-applies the enabling rules.
constexpr UINT kGroupNamesClickables[] = {GroupNamesDlg::IDC_FIXED,       GroupNamesDlg::IDC_DELIMITED,
                                          GroupNamesDlg::IDC_BY_TAB,      GroupNamesDlg::IDC_BY_CHARACTER,
                                          GroupNamesDlg::IDC_ONE_FIELD,   GroupNamesDlg::IDC_TWO_FIELDS,
                                          GroupNamesDlg::IDC_FOLDER_NAME, GroupNamesDlg::IDC_ROW_NAME};

// Layout of the field position rows, in dialog units.
constexpr int kFirstRowY = 92, kRowStep = 15, kLabelX = 14, kEditX = 110, kEditStep = 35, kEditWidth = 30;

// Zero means "not given" and shows as an empty edit; numberOf turns the empty edit back into 0, so
// the value survives a round trip.
CString numberText(int value)
{
    CString text;
    if (value)
        text.Format(CString("%i"), value);
    return text;
}

// An empty text gives 0, any other its leading decimal number.
int numberOf(const CString &text)
{
    // The trimmed temporary lives until the end of this expression, which is long enough for the
    // call; a pointer kept in a variable would dangle.
    return _wtoi(reinterpret_cast<const char16_t *>(text.qstring().trimmed().utf16()));
}

// Builds the control list in code because the position rows repeat. WS_GROUP starts a new radio
// group, so the order and the style of the radio buttons determine the indexes that DoDataExchange
// sees.
std::vector<ui::ControlRow> controlRows()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP, group = WS_TABSTOP | WS_GROUP;
    constexpr UINT number = group | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER;
    std::vector<ui::ControlRow> rows = {
        {IDC_STATIC, K::GroupBox, CString("Type"), 7, 7, 120, 58},
        {GroupNamesDlg::IDC_FIXED, K::Radio, CString("&Fixed"), 14, 19, 45, 10, group},
        {GroupNamesDlg::IDC_DELIMITED, K::Radio, CString("&Delimited"), 62, 19, 55, 10, tab},
        {GroupNamesDlg::IDC_BY_TAB, K::Radio, CString("by T&AB"), 24, 33, 40, 10, group},
        {GroupNamesDlg::IDC_BY_CHARACTER, K::Radio, CString("b&y:"), 66, 33, 24, 10, tab},
        {GroupNamesDlg::IDC_DELIMITER, K::Edit, CString(), 92, 32, 14, 12, WS_GROUP | WS_BORDER},
        {GroupNamesDlg::IDC_SKIP_FIRST_LINE, K::CheckBox, CString("I&gnore first line"), 14, 48, 100, 10, group},
        {IDC_STATIC, K::GroupBox, CString("Format of row && position data"), 134, 7, 179, 58},
        {GroupNamesDlg::IDC_ONE_FIELD, K::Radio, CString("in &1 field"), 141, 19, 60, 10, group},
        {GroupNamesDlg::IDC_TWO_FIELDS, K::Radio, CString("in &2 fields"), 204, 19, 60, 10, tab},
        {GroupNamesDlg::IDC_FOLDER_NAME, K::CheckBox, CString("Folder name field (blank = home folder)"), 141, 33, 165,
         10, group},
        {GroupNamesDlg::IDC_ROW_NAME, K::CheckBox, CString("Row name"), 141, 47, 80, 10, group},
        {IDC_STATIC, K::GroupBox, CString("Field positions"), 7, 70, 306, 112},
    };
    const char *const headings[] = {"from", "to", "field#"};
    for (int i = 0; i < 3; ++i)
        rows.push_back(
            {IDC_STATIC, K::Static, CString(headings[i]), kEditX + i * kEditStep, 80, kEditWidth, 8, SS_CENTER});
    // The six rows start at 92, 107, 122, 137, 152 and 167. The last edit ends at 179, inside the
    // group box that ends at 182; a seventh row would need a taller box and lower controls moved
    // down.
    int y = kFirstRowY;
    for (const PositionRow &row : kPositionRows) {
        // Two units lower than the edit, so that the 8 unit label sits in the middle of the 12
        // unit edit.
        rows.push_back({IDC_STATIC, K::Static, CString(row.label), kLabelX, y + 2, 90, 8, SS_LEFT});
        for (UINT i = 0; i < 3; ++i)
            rows.push_back(
                {row.firstId + i, K::Edit, CString(), kEditX + int(i) * kEditStep, y, kEditWidth, 12, number});
        y += kRowStep;
    }
    rows.insert(rows.end(),
                {
                    {IDC_STATIC, K::GroupBox, CString("Subject field to match on"), 7, 187, 306, 29},
                    {GroupNamesDlg::IDC_UNIQUE_FIELD, K::Custom, CString(), 14, 198, 180, 14, group,
                     CString("jzbMenuListCtl")},
                    {UINT(IDOK), K::DefPushButton, CString("OK"), 209, 222, 50, 14, group},
                    {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 263, 222, 50, 14, tab},
                });
    return rows;
}

} // namespace

const ui::DialogTemplate &CGroupNamesImportSetupDlg::Template()
{
    static const ui::DialogTemplate tpl{
        IDD, CString("Setup group names import"), 320, 243, CString("MS Shell Dlg 2"), 8, false, true, controlRows()};
    return tpl;
}

// The document must supply its item detail fields here, as the pointer is dereferenced at once.
// The dialog then works with its own m_fields, whose indexes the match list relies on.
CGroupNamesImportSetupDlg::CGroupNamesImportSetupDlg(CTheDocument &doc, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_fields(*doc.GetItemDetailFields())
{
    for (UINT id : kGroupNamesClickables)
        OnBnClicked(id, [this] { applyRules(); });
}

bool CGroupNamesImportSetupDlg::OnInitDialog()
{
    const GroupNamesSettings &s = GetGroupNamesImportSettings();
    m_fileType = s.FileType;
    m_byCharacter = s.FieldDelimitedTab ? 0 : 1;
    // A stored character of 0 means that there is none and gives an empty edit; OnOK maps the
    // empty edit back to 0.
    m_delimiter = s.FieldDelimiter ? CString(s.FieldDelimiter) : CString();
    m_skipFirstLine = s.SkipFirstLine;
    m_form = s.FormGroup - 1;
    m_named = s.HaveNamed;
    m_rowNames = s.HaveRowNames;
    for (int r = 0; r < kPositions; ++r)
        for (int i = 0; i < 3; ++i)
            m_numbers[r][i] = numberText(s.*kPositionRows[r].position.*kMembers[i]);
    {
        // The list takes its place before it is filled.
        ui::DataExchange dx(this, false);
        ui::DDX_Control(dx, IDC_UNIQUE_FIELD, m_unique);
    }
    // Item 0 is the key, so field i gets the number i + 1: the third field is item 3. The first
    // field whose name matches, ignoring case, wins; an empty or unknown name leaves the key
    // selected.
    m_uniqueItem = 0;
    m_unique.AddItem(MenuListInt(0), ui::LoadString(IDS_KEY));
    for (int i = 0; i < m_fields.GetCount(); ++i) {
        const CString &label = m_fields.GetAt(i).name;
        m_unique.AddItem(MenuListInt(i + 1), label);
        if (m_uniqueItem == 0 && !s.UniqueField.IsEmpty() && label.CompareNoCase(s.UniqueField) == 0)
            m_uniqueItem = i + 1;
    }
    if (auto *delimiter = qobject_cast<QLineEdit *>(GetDlgItem(IDC_DELIMITER))) {
        delimiter->setMaxLength(1);
        delimiter->setAlignment(Qt::AlignHCenter);
    }
    for (const PositionRow &row : kPositionRows)
        for (UINT i = 0; i < 3; ++i)
            if (auto *edit = qobject_cast<QLineEdit *>(GetDlgItem(row.firstId + i)))
                edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const bool result = ui::Dialog::OnInitDialog();
    // This comes after the base class's initialisation because applyRules starts by reading the
    // controls back into the members; run earlier, it would overwrite the loaded settings.
    applyRules();
    return result;
}

void CGroupNamesImportSetupDlg::DoDataExchange(ui::DataExchange &dx)
{
    // A radio group is exchanged through the id of its first button, and the member holds the
    // index within the group.
    ui::DDX_Radio(dx, IDC_FIXED, m_fileType);
    ui::DDX_Radio(dx, IDC_BY_TAB, m_byCharacter);
    ui::DDX_Text(dx, IDC_DELIMITER, m_delimiter);
    ui::DDV_MaxChars(dx, m_delimiter, 1);
    ui::DDX_Check(dx, IDC_SKIP_FIRST_LINE, m_skipFirstLine);
    ui::DDX_Radio(dx, IDC_ONE_FIELD, m_form);
    ui::DDX_Check(dx, IDC_FOLDER_NAME, m_named);
    ui::DDX_Check(dx, IDC_ROW_NAME, m_rowNames);
    for (int r = 0; r < kPositions; ++r)
        for (UINT i = 0; i < 3; ++i)
            ui::DDX_Text(dx, kPositionRows[r].firstId + i, m_numbers[r][i]);
    DDX_MenuListSel(dx, IDC_UNIQUE_FIELD, m_uniqueItem);
}

// Reads the members afresh and works from them alone. A row is usable when its value is asked for,
// and the file type then decides which of its edits count: "from" and "to" for fixed columns,
// "field#" for delimited files.
void CGroupNamesImportSetupDlg::applyRules()
{
    UpdateData(true);
    const bool delimited = m_fileType == GroupNamesSettings::Delimited;
    GetDlgItem(IDC_BY_TAB)->setEnabled(delimited);
    GetDlgItem(IDC_BY_CHARACTER)->setEnabled(delimited);
    GetDlgItem(IDC_DELIMITER)->setEnabled(delimited && m_byCharacter == 1);
    // In the order of kPositionRows. For a delimited file with row and position in two fields, and
    // neither name box checked, this enables the "field#" edits of the subject, row and position
    // rows and nothing else.
    const bool used[kPositions] = {true,
                                   m_form == GroupNamesSettings::FormTwoFields - 1,
                                   m_form == GroupNamesSettings::FormTwoFields - 1,
                                   m_form == GroupNamesSettings::FormOneField - 1,
                                   m_named != 0,
                                   m_rowNames != 0};
    for (int r = 0; r < kPositions; ++r) {
        const UINT first = kPositionRows[r].firstId;
        GetDlgItem(first)->setEnabled(used[r] && !delimited);
        GetDlgItem(first + 1)->setEnabled(used[r] && !delimited);
        GetDlgItem(first + 2)->setEnabled(used[r] && delimited);
    }
}

void CGroupNamesImportSetupDlg::OnOK()
{
    // A failed exchange keeps the dialog open with the settings untouched, since the record is
    // first written below.
    if (!UpdateData(true))
        return;
    GroupNamesSettings &s = GetGroupNamesImportSettings();
    // A radio index other than Delimited, including -1 for no button, is stored as Fixed.
    s.FileType =
        m_fileType == GroupNamesSettings::Delimited ? GroupNamesSettings::Delimited : GroupNamesSettings::Fixed;
    s.FieldDelimitedTab = m_byCharacter == 0;
    s.FieldDelimiter = m_delimiter.IsEmpty() ? 0 : m_delimiter[0];
    s.SkipFirstLine = m_skipFirstLine != 0;
    s.HaveNamed = m_named != 0;
    s.HaveRowNames = m_rowNames != 0;
    // Undoes the shift made on loading: button index 0 is form 1, and -1 goes back to form 0.
    s.FormGroup = m_form + 1;
    // Disabled edits are stored as well, so numbers entered for the other layout are still there
    // when the user switches back.
    for (int r = 0; r < kPositions; ++r)
        for (int i = 0; i < 3; ++i)
            s.*kPositionRows[r].position.*kMembers[i] = numberOf(m_numbers[r][i]);
    // The name is stored rather than the index, so the choice does not depend on the order of the
    // fields. An empty name stands for the key, as OnInitDialog expects.
    s.UniqueField = m_uniqueItem != 0 ? m_unique.GetItemText(MenuListInt(m_uniqueItem)) : CString();
    EndDialog(IDOK);
}
