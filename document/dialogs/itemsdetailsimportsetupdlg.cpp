/*
 * Edits the shared settings for importing subject details from a text file, with a grid that maps
 * each value to its place in the file. OnInitDialog copies the settings into members and fills the
 * grid and the match list; OnOK reads everything back into the same record. Clicks on the choices
 * and a new selection in the match list run applyRules, which reads the controls, switches the
 * grid columns and greys the fixed rows that do not apply. Grid rows are found by position alone:
 * headings in row 0, then kFixedRows, the subject fields and "Label". Filling, greying and storing
 * must therefore keep the same order.
 */
#include "document/dialogs/itemsdetailsimportsetupdlg.h"

#include "document/document.h"
#include "document/documentstrings.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/strings.h"
#include "platform/text/wconv.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

using DetailsSettings = DetailsImportSettings;
using DetailsDlg = CItemsDetailsImportSetupDlg;

constexpr UINT IDS_DONT_SEARCH = 1399;
constexpr UINT IDC_GRID_LABEL = 3127;
constexpr UINT IDC_UNIQUE_LABEL = 3128;
constexpr UINT IDC_GROUP_NAMES = 3155;
constexpr UINT IDC_GROUPS_ONE = 3158;
constexpr UINT IDC_GROUPS_TWO = 3159;
constexpr UINT IDC_SET_TEXT = 3517;
constexpr UINT IDC_REPLACE_ALL = 3130;
constexpr UINT IDC_FILL_BLANKS = 3131;
constexpr UINT IDC_UPDATE_FIELDS = 3132;

// Stored in place of a field name when the key is matched on. An empty name means no search, so
// the key needs a marker of its own.
const CString kKeyField("{key}");
// Serves twice: as the text of the grid control in the template, and split at the bars into the
// heading cells by fillGrid.
const CString kGridHeadings("Position|From|To|Field#");

// When a fixed row is enabled, from the dialog's choices.
enum class RowRule {
    Always,
    Key,
    ImageId,
    ImageSetting,
    Order,
    GroupsFromOne,
    GroupsFromTwo,
    GroupNamed,
    GroupRowName
};

// One grid row ahead of the subject fields: its caption, the setting that it loads and stores, and
// the rule that applyRules uses to enable it.
struct FixedRow {
    const char *name;
    ColumnPosition DetailsSettings::*position;
    RowRule rule;
    int setting = -1; // ImageSetting: the check box in m_set, or 6..8 for the flags without one
};

const FixedRow kFixedRows[] = {
    {"Folder", &DetailsSettings::FieldFolder, RowRule::Always},
    {"Folder (extra)", &DetailsSettings::FieldFolder2, RowRule::Always},
    {"Family", &DetailsSettings::FieldFamily, RowRule::Always},
    {"Group - name row & position", &DetailsSettings::FieldGroupRowAndPosition, RowRule::GroupsFromOne},
    {"Group - name row", &DetailsSettings::FieldGroupRow, RowRule::GroupsFromTwo},
    {"Group - name position in row", &DetailsSettings::FieldGroupRowPosition, RowRule::GroupsFromTwo},
    {"Group folder name", &DetailsSettings::FieldGroupNamed, RowRule::GroupNamed},
    {"Group row name", &DetailsSettings::FieldGroupRowName, RowRule::GroupRowName},
    {"Key", &DetailsSettings::FieldKey, RowRule::Key},
    {"Image-id (number/tag/filename)", &DetailsSettings::FieldImage, RowRule::ImageId},
    {"Image-pose", &DetailsSettings::FieldPose, RowRule::ImageSetting, 0},
    {"Image-primary", &DetailsSettings::FieldPrimary, RowRule::ImageSetting, 1},
    {"Image-background", &DetailsSettings::FieldBackground, RowRule::ImageSetting, 2},
    {"Image-cropping", &DetailsSettings::FieldCropping, RowRule::ImageSetting, 3},
    {"Image-corrections", &DetailsSettings::FieldCorrections, RowRule::ImageSetting, 4},
    {"Image-mask", &DetailsSettings::FieldMask, RowRule::ImageSetting, 5},
    {"Image-chromakey", &DetailsSettings::FieldChromakey, RowRule::ImageSetting, 6},
    {"Image-chromakey-protect", &DetailsSettings::FieldChromaProtect, RowRule::ImageSetting, 7},
    {"Retouch-flag", &DetailsSettings::FieldRetouch, RowRule::ImageSetting, 8},
    {"Order", &DetailsSettings::FieldOrder, RowRule::Order},
};
// Row 0 holds the headings, so table entry i is grid row i + 1. The 20 entries fill rows 1 to 20
// and the subject fields start at row 21; adding an entry means moving kFirstFieldRow too.
static_assert(std::size(kFixedRows) == DetailsDlg::kFirstFieldRow - 1);
// The "Key" entry has index 8 in kFixedRows, hence row 9. The assertion above checks only the
// length of the table, so this number must be changed by hand when entries before "Key" are added,
// removed or moved.
constexpr int kKeyRow = 9;

// The image settings with a check box, in m_set order.
constexpr UINT kSetBoxes[6] = {DetailsDlg::IDC_SET_POSE,        DetailsDlg::IDC_SET_PRIMARY,
                               DetailsDlg::IDC_SET_BACKGROUND,  DetailsDlg::IDC_SET_CROPPING,
                               DetailsDlg::IDC_SET_CORRECTIONS, DetailsDlg::IDC_SET_MASK};
// Runs parallel to kSetBoxes: box i, flag i and m_set[i] belong together, and the setting numbers
// 0 to 5 in kFixedRows use the same order.
bool DetailsSettings::*const kSetFlags[6] = {&DetailsSettings::ImportPose,        &DetailsSettings::ImportPrimary,
                                             &DetailsSettings::ImportBackground,  &DetailsSettings::ImportCropping,
                                             &DetailsSettings::ImportCorrections, &DetailsSettings::ImportMask};

// Every control whose click re-applies the enabling rules.
constexpr UINT kDetailsClickables[] = {
    DetailsDlg::IDC_FIXED,
    DetailsDlg::IDC_DELIMITED,
    DetailsDlg::IDC_BY_TAB,
    DetailsDlg::IDC_BY_CHARACTER,
    DetailsDlg::IDC_SKIP_FIRST_LINE,
    DetailsDlg::IDC_LEAVE_EXISTING,
    IDC_REPLACE_ALL,
    IDC_FILL_BLANKS,
    IDC_UPDATE_FIELDS,
    DetailsDlg::IDC_GROUPS_OFF,
    IDC_GROUPS_ONE,
    IDC_GROUPS_TWO,
    DetailsDlg::IDC_GROUP_FOLDER_NAME,
    DetailsDlg::IDC_GROUP_ROW_NAME,
    DetailsDlg::IDC_MATCH_IMAGES,
    DetailsDlg::IDC_MATCH_BY_ORDER,
    DetailsDlg::IDC_MATCH_BY_ID,
    DetailsDlg::IDC_IMAGE_NUMBER,
    DetailsDlg::IDC_IMAGE_TAG,
    DetailsDlg::IDC_IMAGE_SEQUENCE,
    DetailsDlg::IDC_SET_POSE,
    DetailsDlg::IDC_SET_PRIMARY,
    DetailsDlg::IDC_SET_BACKGROUND,
    DetailsDlg::IDC_SET_CROPPING,
    DetailsDlg::IDC_SET_CORRECTIONS,
    DetailsDlg::IDC_SET_MASK,
    DetailsDlg::IDC_IMPORT_ORDER,
};

// Zero is shown as an empty cell, which readRow turns back into 0.
CString cellText(int value)
{
    CString text;
    if (value)
        text.Format(CString("%d"), value);
    return text;
}

} // namespace

// The order of the radio buttons carries meaning, because their index within the group is what
// gets stored. "Only replace existing fields if blank" is the third of its group and so stands for
// 2 in Different; reordering buttons would change what existing settings mean.
const ui::DialogTemplate &CItemsDetailsImportSetupDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP, group = WS_TABSTOP | WS_GROUP;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Setup subject details text file import"),
        400,
        262,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {IDC_FIXED, K::Radio, CString("Fi&xed"), 7, 7, 45, 10, group},
            {IDC_DELIMITED, K::Radio, CString("&Delimited"), 55, 7, 60, 10, tab},
            {IDC_BY_TAB, K::Radio, CString("by T&AB"), 7, 21, 45, 10, group},
            {IDC_BY_CHARACTER, K::Radio, CString("b&y:"), 55, 21, 28, 10, tab},
            {IDC_DELIMITER, K::Edit, CString(), 85, 20, 16, 12, group | WS_BORDER | ES_AUTOHSCROLL},
            {IDC_SKIP_FIRST_LINE, K::CheckBox, CString("I&gnore first line"), 7, 35, 100, 10, group},
            {IDC_GRID_LABEL, K::Static, CString("Field &map"), 7, 49, 80, 8, SS_LEFT},
            {IDC_GRID, K::Custom, kGridHeadings, 7, 59, 176, 196, group | WS_BORDER, CString("jzbGridCtl")},
            {IDC_UNIQUE_LABEL, K::Static, CString("Search wit&h:"), 192, 9, 50, 8, SS_LEFT},
            {IDC_UNIQUE_FIELD, K::Custom, CString(), 244, 6, 149, 14, group, CString("jzbMenuListCtl")},
            {IDC_LEAVE_EXISTING, K::Radio, CString("&Leave existing details"), 192, 25, 200, 10, group},
            {IDC_REPLACE_ALL, K::Radio, CString("&Replace all existing details"), 192, 36, 200, 10, tab},
            {IDC_FILL_BLANKS, K::Radio, CString("Only replace existing fields if &blank"), 192, 47, 200, 10, tab},
            {IDC_UPDATE_FIELDS, K::Radio, CString("&Update existing fields"), 192, 58, 200, 10, tab},
            {IDC_GROUP_NAMES, K::GroupBox, CString("Form group names"), 192, 72, 201, 40},
            {IDC_GROUPS_OFF, K::Radio, CString("O&ff"), 199, 84, 40, 10, group},
            {IDC_GROUPS_ONE, K::Radio, CString("from &1 field"), 242, 84, 60, 10, tab},
            {IDC_GROUPS_TWO, K::Radio, CString("from &2 fields"), 305, 84, 70, 10, tab},
            {IDC_GROUP_FOLDER_NAME, K::CheckBox, CString("Folder name field (blank = home folder)"), 199, 97, 145, 10,
             group},
            {IDC_GROUP_ROW_NAME, K::CheckBox, CString("Row name"), 346, 97, 44, 10, tab},
            {IDC_MATCH_IMAGES, K::CheckBox, CString("Match &with images as well"), 192, 119, 200, 10, group},
            {IDC_MATCH_BY_ORDER, K::Radio, CString("Match according to the &order in the file"), 202, 132, 190, 10,
             group},
            {IDC_MATCH_BY_ID, K::Radio, CString("Match according to the (image-&id) field"), 202, 143, 190, 10, tab},
            {IDC_IMAGE_ID_TEXT, K::Static, CString("image-id is the image:"), 212, 156, 100, 8, SS_LEFT},
            {IDC_IMAGE_NUMBER, K::Radio, CString("&number"), 212, 167, 45, 10, group},
            {IDC_IMAGE_TAG, K::Radio, CString("&tag"), 260, 167, 35, 10, tab},
            {IDC_IMAGE_SEQUENCE, K::Radio, CString("sequence-code"), 298, 167, 70, 10, tab},
            {IDC_SET_TEXT, K::Static, CString("Set"), 202, 182, 16, 8, SS_LEFT},
            {IDC_SET_POSE, K::CheckBox, CString("&pose"), 220, 181, 45, 10, group},
            {IDC_SET_PRIMARY, K::CheckBox, CString("primary"), 268, 181, 50, 10, tab},
            {IDC_SET_BACKGROUND, K::CheckBox, CString("bac&kground"), 321, 181, 60, 10, tab},
            {IDC_SET_CROPPING, K::CheckBox, CString("&cropping"), 220, 193, 45, 10, tab},
            {IDC_SET_CORRECTIONS, K::CheckBox, CString("corrections"), 268, 193, 50, 10, tab},
            {IDC_SET_MASK, K::CheckBox, CString("mask"), 321, 193, 60, 10, tab},
            {IDC_IMPORT_ORDER, K::CheckBox, CString("Import ord&er (a blank field will delete order)"), 192, 210, 200,
             10, group},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 289, 241, 50, 14, group},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 343, 241, 50, 14, tab},
        }};
    return tpl;
}

// The document must supply its item detail fields, as the pointer is dereferenced at once. The
// grid rows and the match list both use the indexes of m_fields, so it must not change while the
// dialog is open.
CItemsDetailsImportSetupDlg::CItemsDetailsImportSetupDlg(CTheDocument &doc, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_fields(*doc.GetItemDetailFields())
{
    for (UINT id : kDetailsClickables)
        OnBnClicked(id, [this] { applyRules(); });
    // The match list needs a handler of its own: choosing or leaving the key there enables or
    // greys the "Key" row.
    OnNotifyCode(MLN_SELCHANGE, IDC_UNIQUE_FIELD, [this](NMHDR &, LRESULT &) { applyRules(); });
}

bool CItemsDetailsImportSetupDlg::OnInitDialog()
{
    const DetailsSettings &s = GetDetailsImportSettings();
    m_fileType = s.FileType;
    m_byCharacter = s.FieldDelimitedTab ? 0 : 1;
    m_delimiter = s.FieldDelimiter ? CString(s.FieldDelimiter) : CString();
    m_skipFirstLine = s.SkipFirstLine;
    m_different = s.Different;
    m_formGroup = s.FormGroup;
    m_formGroupNamed = s.FormGroupNamed;
    m_formGroupRowNames = s.FormGroupRowNames;
    m_matchImages = s.ItemMatchImage;
    m_matchBy = s.MatchBy;
    m_matchImage = s.MatchImage;
    // The setting is a number but the control is a check box, so any value other than 0 shows as
    // checked and OnOK stores it as 1.
    m_importOrder = s.ImportOrder != 0;
    for (int i = 0; i < 6; ++i)
        m_set[i] = s.*kSetFlags[i];
    // These three flags have no check box. They are loaded only to decide whether their grid rows
    // are enabled, and OnOK does not write them back.
    m_chromakey = s.ImportChromakey;
    m_chromaProtect = s.ImportChromaProtect;
    m_retouch = s.ImportRetouch;
    {
        // The member controls take their places before they are filled.
        ui::DataExchange dx(this, false);
        DDX_GridControl(dx, IDC_GRID, m_grid);
        ui::DDX_Control(dx, IDC_UNIQUE_FIELD, m_unique);
    }
    // Rows must exist before applyRules greys them, and fillGrid also measures m_nameWidth, which
    // showColumns needs.
    fillGrid(s);
    fillUniqueList(s);
    if (auto *delimiter = qobject_cast<QLineEdit *>(GetDlgItem(IDC_DELIMITER)))
        delimiter->setMaxLength(1);
    const bool result = ui::Dialog::OnInitDialog();
    // Runs last because it reads all controls back into the members; before the controls show the
    // loaded values it would overwrite them.
    applyRules();
    return result;
}

// Builds the rows in the order that the rest of the class counts on. With three subject fields,
// the fixed rows are 1 to 20, the fields 21 to 23 and "Label" is 24.
void CItemsDetailsImportSetupDlg::fillGrid(const DetailsSettings &s)
{
    m_grid.m_bFixedRowClicks = false;
    m_grid.m_bAllowColumnResize = false;
    const QStringList headings = kGridHeadings.qstring().split(QLatin1Char('|'));
    m_grid.SetColumnCount(int(headings.size()));
    m_grid.SetFixedRowCount(1);
    for (int col = 0; col < headings.size(); ++col)
        m_grid.SetItemText(0, col, CString(headings[col]));
    // Drawing is held back until all rows, colours and widths are set.
    m_grid.SetRedraw(false);
    for (const FixedRow &fixed : kFixedRows)
        writeRow(m_grid.InsertRow(CString(fixed.name)), s.*fixed.position);
    // Subject fields are looked up in the settings by name, not by index, so their positions do
    // not depend on the order of the fields in the job.
    for (int i = 0; i < m_fields.GetCount(); ++i)
        writeRow(m_grid.InsertRow(m_fields.GetAt(i).name), s.GetFieldColumn(m_fields.GetAt(i).name));
    writeRow(m_grid.InsertRow(u"Label"), s.FieldLabel);
    // The names in column 0 can never be edited. This is set once here, and greyRow leaves the
    // column's read-only state alone.
    for (int row = 1; row < m_grid.GetRowCount(false); ++row)
        m_grid.SetItemReadOnly(row, 0);
    m_grid.SetItemBkColour(1, 0, kMarkedRowColour);
    m_grid.SetItemBkColour(labelRow(), 0, kMarkedRowColour);
    m_grid.AutoSizeColumn(0);
    // Taken while the column has its automatic width; showColumns later stretches the column but
    // uses this as its lower limit.
    m_nameWidth = m_grid.GetColumnWidth(0);
    m_grid.SetRedraw(true, true);
}

void CItemsDetailsImportSetupDlg::writeRow(int row, const ColumnPosition &position)
{
    m_grid.SetItemText(row, 1, cellText(position.From));
    m_grid.SetItemText(row, 2, cellText(position.To));
    m_grid.SetItemText(row, 3, cellText(position.No));
}

// The counterpart of writeRow: columns 1 to 3 go to From, To and No in that order. An empty cell,
// or one that does not start with a number, gives 0.
ColumnPosition CItemsDetailsImportSetupDlg::readRow(int row) const
{
    return {_wtoi(m_grid.GetItemText(row, 1)), _wtoi(m_grid.GetItemText(row, 2)), _wtoi(m_grid.GetItemText(row, 3))};
}

// Items 0 and 1 are "none" and the key, so field i has the number i + 2: the second field is item
// 3. OnOK takes the 2 off again.
void CItemsDetailsImportSetupDlg::fillUniqueList(const DetailsSettings &s)
{
    m_uniqueItem = 0;
    m_unique.AddItem(MenuListInt(0), ui::LoadString(IDS_NONE) + CString(" - ") + ui::LoadString(IDS_DONT_SEARCH));
    m_unique.AddItem(MenuListInt(1), ui::LoadString(IDS_KEY));
    if (s.ItemUniqueField == kKeyField)
        m_uniqueItem = 1;
    for (int i = 0; i < m_fields.GetCount(); ++i) {
        const CString &name = m_fields.GetAt(i).name;
        m_unique.AddItem(MenuListInt(i + 2), name);
        // The test for 0 lets the first matching name win and keeps a field from replacing the
        // key. A stored name that no field has leaves "none" selected, and OK then stores an empty
        // name.
        if (m_uniqueItem == 0 && name.CompareNoCase(s.ItemUniqueField) == 0)
            m_uniqueItem = i + 2;
    }
}

// The grid's cells take no part in this exchange: fillGrid writes them once and OnOK reads them,
// so the frequent UpdateData calls from applyRules leave them alone.
void CItemsDetailsImportSetupDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Radio(dx, IDC_FIXED, m_fileType);
    ui::DDX_Radio(dx, IDC_BY_TAB, m_byCharacter);
    ui::DDX_Text(dx, IDC_DELIMITER, m_delimiter);
    ui::DDX_Check(dx, IDC_SKIP_FIRST_LINE, m_skipFirstLine);
    DDX_MenuListSel(dx, IDC_UNIQUE_FIELD, m_uniqueItem);
    ui::DDX_Radio(dx, IDC_LEAVE_EXISTING, m_different);
    ui::DDX_Radio(dx, IDC_GROUPS_OFF, m_formGroup);
    ui::DDX_Check(dx, IDC_GROUP_FOLDER_NAME, m_formGroupNamed);
    ui::DDX_Check(dx, IDC_GROUP_ROW_NAME, m_formGroupRowNames);
    ui::DDX_Check(dx, IDC_MATCH_IMAGES, m_matchImages);
    ui::DDX_Radio(dx, IDC_MATCH_BY_ORDER, m_matchBy);
    ui::DDX_Radio(dx, IDC_IMAGE_NUMBER, m_matchImage);
    for (int i = 0; i < 6; ++i)
        ui::DDX_Check(dx, kSetBoxes[i], m_set[i]);
    ui::DDX_Check(dx, IDC_IMPORT_ORDER, m_importOrder);
}

// Brings the whole dialog in line with the current choices. It starts from the controls and
// recomputes every state, so it can run after any click without knowing which control changed.
void CItemsDetailsImportSetupDlg::applyRules()
{
    UpdateData(true);
    const bool delimited = m_fileType == 1;
    GetDlgItem(IDC_BY_TAB)->setEnabled(delimited);
    GetDlgItem(IDC_BY_CHARACTER)->setEnabled(delimited);
    GetDlgItem(IDC_DELIMITER)->setEnabled(delimited && m_byCharacter == 1);
    showColumns();

    // The choice of image id matters only when images are matched at all and the second button,
    // matching by the id field, is selected.
    const bool byId = m_matchImages && m_matchBy == 1;
    for (UINT id : {IDC_MATCH_BY_ORDER, IDC_MATCH_BY_ID})
        GetDlgItem(id)->setEnabled(m_matchImages);
    for (UINT id : kSetBoxes)
        GetDlgItem(id)->setEnabled(m_matchImages);
    for (UINT id : {IDC_IMAGE_ID_TEXT, IDC_IMAGE_NUMBER, IDC_IMAGE_TAG, IDC_IMAGE_SEQUENCE})
        GetDlgItem(id)->setEnabled(byId);

    // Indexed by FixedRow::setting: 0 to 5 are the check boxes and 6 to 8 the flags loaded from
    // the settings. The "Image-mask" row, setting 5, thus follows the mask box, while
    // "Retouch-flag", setting 8, follows m_retouch.
    const bool imageSettings[9] = {bool(m_set[0]), bool(m_set[1]), bool(m_set[2]),  bool(m_set[3]), bool(m_set[4]),
                                   bool(m_set[5]), m_chromakey,    m_chromaProtect, m_retouch};
    // Starts below the heading row and advances with the table, so each rule reaches the row that
    // fillGrid made from the same entry.
    int row = 1;
    for (const FixedRow &fixed : kFixedRows) {
        bool enabled = true;
        switch (fixed.rule) {
        case RowRule::Always:
            break;
        case RowRule::Key:
            enabled = m_uniqueItem == 1;
            break;
        case RowRule::ImageId:
            enabled = byId;
            break;
        case RowRule::ImageSetting:
            // Only entries with this rule carry a setting; for the others it is -1 and must not be
            // used as an index. Both conditions count: a checked box gives no editable row while
            // image matching is off.
            enabled = m_matchImages && imageSettings[fixed.setting];
            break;
        case RowRule::Order:
            enabled = m_importOrder != 0;
            break;
        case RowRule::GroupsFromOne:
            enabled = m_formGroup == 1;
            break;
        case RowRule::GroupsFromTwo:
            enabled = m_formGroup == 2;
            break;
        case RowRule::GroupNamed:
            enabled = m_formGroupNamed != 0;
            break;
        case RowRule::GroupRowName:
            enabled = m_formGroupRowNames != 0;
            break;
        }
        // Only the fixed rows pass through here; the subject fields and "Label" stay editable
        // whatever is chosen.
        greyRow(row++, enabled);
    }
}

// Shows "From" and "To" for a fixed file and "Field#" for a delimited one. A column is hidden by
// giving it width 0, so its cells keep their numbers and OnOK can still read them.
void CItemsDetailsImportSetupDlg::showColumns()
{
    const ui::DialogTemplate &tpl = Template();
    // Column widths are in pixels, so 20 horizontal dialog units are converted with the font of
    // this dialog's template.
    const int shown = ui::DialogUnits::For(tpl.fontFace, tpl.fontPoints).X(20);
    const bool fixed = m_fileType == 0;
    m_grid.SetColumnWidth(1, fixed ? shown : 0);
    m_grid.SetColumnWidth(2, fixed ? shown : 0);
    m_grid.SetColumnWidth(3, fixed ? 0 : shown);
    // The names take the room the numbers leave, and never less than they need.
    const int room =
        m_grid.contentsRect().width() - m_grid.verticalScrollBar()->sizeHint().width() - (fixed ? 2 : 1) * shown;
    // With an inner width of 300, a scroll bar of 17 and number columns of 40, the room is 300 -
    // 17 - 80 = 203 for a fixed file and 243 for a delimited one. If the names need 220, the fixed
    // layout uses 220 and becomes wider than the grid.
    m_grid.SetColumnWidth(0, std::max(m_nameWidth, room));
    m_grid.ResetScrollBars();
    m_grid.update();
}

// A greyed row keeps its cells (and OK still stores them); it only cannot be edited.
void CItemsDetailsImportSetupDlg::greyRow(int row, bool enabled)
{
    for (int col = 0; col < m_grid.GetColumnCount(); ++col) {
        m_grid.SetItemFgColour(row, col, enabled ? CLR_DEFAULT : m_grid.m_crTextColourDisabled);
        // Column 0 is skipped because enabling a row would otherwise make its name editable.
        if (col > 0)
            m_grid.SetItemReadOnly(row, col, !enabled);
    }
}

void CItemsDetailsImportSetupDlg::OnOK()
{
    // A failed exchange returns before the record is touched, and the dialog stays open.
    if (!UpdateData(true))
        return;
    // Editing has to end before readRow is called below, as that reads the cells and not an editor
    // still open over one of them.
    m_grid.EndEditing();
    DetailsSettings &s = GetDetailsImportSettings();
    s.FileType = m_fileType;
    s.FieldDelimitedTab = m_byCharacter == 0;
    // An empty edit is stored as the character 0, which OnInitDialog shows as empty again.
    s.FieldDelimiter = m_delimiter.IsEmpty() ? 0 : m_delimiter[0];
    s.SkipFirstLine = m_skipFirstLine != 0;
    s.Different = m_different;
    s.FormGroup = m_formGroup;
    s.FormGroupNamed = m_formGroupNamed != 0;
    s.FormGroupRowNames = m_formGroupRowNames != 0;
    s.ItemMatchImage = m_matchImages != 0;
    s.MatchBy = m_matchBy;
    s.MatchImage = m_matchImage;
    for (int i = 0; i < 6; ++i)
        s.*kSetFlags[i] = m_set[i] != 0;
    s.ImportOrder = m_importOrder ? 1 : 0;
    // Works on the record itself, so it has to follow the assignments of the choices above.
    s.ClampChoices();

    // Repeats the walk of fillGrid in the same order. Greyed rows and hidden columns are read too,
    // so switching a choice off does not lose the positions entered for it.
    int row = 1;
    for (const FixedRow &fixed : kFixedRows)
        s.*fixed.position = readRow(row++);
    // The field rows lie between the fixed rows and "Label"; the label row is the label's column
    // only, so a subject field named "Label" keeps its own.
    for (int i = 0; i < m_fields.GetCount(); ++i)
        s.SetFieldColumn(m_fields.GetAt(i).name, readRow(kFirstFieldRow + i));
    // Kept apart from the loop over the subject fields, since its position has a member of its own
    // in the settings.
    s.FieldLabel = readRow(labelRow());

    // FieldItem repeats the position of whichever row is matched on, so it must be set together
    // with ItemUniqueField. For item 3 the field index is 1 and the position comes from row 21 + 1
    // = 22.
    if (m_uniqueItem == 1) {
        s.ItemUniqueField = kKeyField;
        s.FieldItem = readRow(kKeyRow);
    } else if (m_uniqueItem >= 2 && m_uniqueItem - 2 < m_fields.GetCount()) {
        s.ItemUniqueField = m_fields.GetAt(m_uniqueItem - 2).name;
        s.FieldItem = readRow(kFirstFieldRow + m_uniqueItem - 2);
    } else {
        // With no search the old position is cleared as well, so that no position remains without
        // a field name.
        s.ItemUniqueField = CString();
        s.FieldItem = ColumnPosition();
    }
    EndDialog(IDOK);
}
