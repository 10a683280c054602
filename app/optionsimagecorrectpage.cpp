// The options page of image correction and the keypad's correction keys.
#include "app/optionspages.h"

#include <QAbstractButton>
#include <QComboBox>

namespace {

// The action of each code, in code order.
const char *const kActionTexts[COptions::LastCorrectAction + 1] = {
    "--", "+R", "-R", "+G", "-G", "+B", "-B", "+Int.", "-Int.", "+Con.", "-Con.", "+Sat.", "-Sat."};

// The keys in the order of COptions::Record::ImagesCorrect: digits 0 to 9, "/", "*", "-", "+", ".",
// each with its label and its place on a keypad (column, row).
struct KeyPlace {
    const char *label;
    // Grid position, not dialog units: columns run from 0 to 3 and rows from 0 at the top to 4.
    int column, row;
};
// The index in this table is also the index into ImagesCorrect and the argument of KeyControl, so
// the three must keep the same order. The place on the keypad is free of that order.
const KeyPlace kKeys[COptions::KeypadKeys] = {{"0", 0, 4}, {"1", 0, 3}, {"2", 1, 3}, {"3", 2, 3}, {"4", 0, 2},
                                              {"5", 1, 2}, {"6", 2, 2}, {"7", 0, 1}, {"8", 1, 1}, {"9", 2, 1},
                                              {"/", 1, 0}, {"*", 2, 0}, {"-", 3, 0}, {"+", 3, 1}, {".", 2, 4}};

const ui::DialogTemplate &imageCorrectTemplate()
{
    using K = ui::ControlKind;
    constexpr UINT kTab = WS_TABSTOP;
    // Made by a function run once, because the labels and lists of the keys are computed from
    // kKeys and appended to the fixed controls.
    static const ui::DialogTemplate tpl = [] {
        ui::DialogTemplate t{746,
                             CString("Image Correct"),
                             250,
                             175,
                             CString("MS Shell Dlg"),
                             8,
                             true,
                             false,
                             {
                                 {IDC_CORRECT_DIRECTION_KEYS, K::CheckBox, CString("&Arrow keys always select images"),
                                  7, 7, 236, 10, kTab},
                                 {IDC_CORRECT_SPINS, K::CheckBox, CString("Show +/- &buttons"), 7, 20, 236, 10, kTab},
                                 {IDC_CORRECT_USE_KEYPAD, K::CheckBox,
                                  CString("Use numberic &keyboard to color correct"), 7, 33, 236, 10, kTab},
                             }};
        for (int key = 0; key < COptions::KeypadKeys; ++key) {
            // Columns are 57 units apart and rows 17, starting at 15 and 50. The "+" key, column 3
            // and row 1, gets x = 15 + 171 = 186 and y = 67; its list starts at 196 and ends at
            // 238, inside the width of 250.
            const int x = 15 + kKeys[key].column * 57;
            const int y = 50 + kKeys[key].row * 17;
            t.controls.push_back({3690 + UINT(key), K::Static, CString(kKeys[key].label), x, y + 2, 8, 8, SS_RIGHT});
            t.controls.push_back({COptionsImageCorrectPpg::KeyControl(key), K::ComboList, CString(), x + 10, y, 42, 120,
                                  kTab | WS_GROUP});
        }
        // Added after the keys because the order of a template's controls is also their tab order.
        // Row 4 of the keys starts at y = 118, so 140 lies below it.
        t.controls.push_back(
            {IDC_CORRECT_USE_DEVICE, K::CheckBox, CString("Use &Digital Input Module"), 7, 140, 236, 10, kTab});
        // The control has to exist although it is marked hidden, since DoDataExchange passes its
        // value through it.
        t.controls.push_back({IDC_CORRECT_FACE_DETECT, K::CheckBox, CString("Use &face detection"), 7, 153, 236, 10,
                              kTab | ui::TS_HIDDEN});
        return t;
    }();
    return tpl;
}

int asInt(bool value)
{
    return value ? 1 : 0;
}

} // namespace

// Gives the control id of a key's list. The digits have consecutive ids, while the five signs have
// ids of their own, hence a table instead of a sum. `key` must be from 0 to KeypadKeys - 1; it is
// not checked.
UINT COptionsImageCorrectPpg::KeyControl(int key)
{
    static const UINT ids[COptions::KeypadKeys] = {
        IDC_CORRECT_KEY_0,     IDC_CORRECT_KEY_0 + 1, IDC_CORRECT_KEY_0 + 2,  IDC_CORRECT_KEY_0 + 3,
        IDC_CORRECT_KEY_0 + 4, IDC_CORRECT_KEY_0 + 5, IDC_CORRECT_KEY_0 + 6,  IDC_CORRECT_KEY_0 + 7,
        IDC_CORRECT_KEY_0 + 8, IDC_CORRECT_KEY_0 + 9, IDC_CORRECT_KEY_DIVIDE, IDC_CORRECT_KEY_MULTIPLY,
        IDC_CORRECT_KEY_MINUS, IDC_CORRECT_KEY_PLUS,  IDC_CORRECT_KEY_DOT};
    return ids[key];
}

COptionsImageCorrectPpg::COptionsImageCorrectPpg(COptionsDlg &sheet) : CMyPropertyPage(&imageCorrectTemplate(), sheet)
{
    OnBnClicked(IDC_CORRECT_USE_KEYPAD, [this] { enableKeys(); });
}

bool COptionsImageCorrectPpg::OnInitDialog()
{
    m_values = m_sheet.m_record;
    // The lists must exist before they can be filled, and must be filled before the base
    // OnInitDialog, whose data exchange selects an entry by index.
    EnsureBuilt();
    for (int key = 0; key < COptions::KeypadKeys; ++key)
        if (auto *combo = qobject_cast<QComboBox *>(GetDlgItem(KeyControl(key))))
            for (const char *text : kActionTexts)
                combo->addItem(QString::fromLatin1(text));
    const bool shown = CMyPropertyPage::OnInitDialog();
    enableKeys();
    return shown;
}

// Works on m_values, the page's own copy, so the sheet's record is not touched before OnOK.
void COptionsImageCorrectPpg::DoDataExchange(ui::DataExchange &dx)
{
    const auto check = [&dx](UINT id, bool &value) {
        int state = asInt(value);
        ui::DDX_Check(dx, id, state);
        value = state != 0;
    };
    check(IDC_CORRECT_DIRECTION_KEYS, m_values.ImagesCorrectDirectionKeys);
    check(IDC_CORRECT_SPINS, m_values.ImagesCorrectSpins);
    check(IDC_CORRECT_USE_KEYPAD, m_values.ImagesCorrectUseKbd);
    for (int key = 0; key < COptions::KeypadKeys; ++key)
        ui::DDX_CBIndex(dx, KeyControl(key), m_values.ImagesCorrect[key]);
    check(IDC_CORRECT_USE_DEVICE, m_values.ImagesCorrectUseDevice);
    check(IDC_CORRECT_FACE_DETECT, m_values.ImagesCorrectUseFaceDetect);
}

// Disabling the lists does not clear them: their choices are still read and stored, and are there
// again when the keypad is switched back on.
void COptionsImageCorrectPpg::enableKeys()
{
    auto *keypad = qobject_cast<QAbstractButton *>(GetDlgItem(IDC_CORRECT_USE_KEYPAD));
    const bool on = keypad && keypad->isChecked();
    for (int key = 0; key < COptions::KeypadKeys; ++key)
        if (QWidget *combo = GetDlgItem(KeyControl(key)))
            combo->setEnabled(on);
}

void COptionsImageCorrectPpg::OnOK()
{
    // Copies back just the fields this page edits. m_values is a whole record taken when the page
    // opened, so assigning all of it would undo what other pages have since written to the working
    // copy, such as the units from the General page.
    COptions::Record &r = m_sheet.m_record;
    r.ImagesCorrectDirectionKeys = m_values.ImagesCorrectDirectionKeys;
    r.ImagesCorrectSpins = m_values.ImagesCorrectSpins;
    r.ImagesCorrectUseKbd = m_values.ImagesCorrectUseKbd;
    std::copy(std::begin(m_values.ImagesCorrect), std::end(m_values.ImagesCorrect), std::begin(r.ImagesCorrect));
    r.ImagesCorrectUseDevice = m_values.ImagesCorrectUseDevice;
    r.ImagesCorrectUseFaceDetect = m_values.ImagesCorrectUseFaceDetect;
}
