/*
 * Collects the settings for populating a subject field. The constructor copies the stored settings
 * and scope into members, DoDataExchange moves them to and from the controls, and OnOK writes them
 * back, so Cancel leaves the stored values alone. Between those points the controls hold the
 * truth: applyRules reads the radios and the chosen field's type and enables what that combination
 * uses, OK included. The least length of a random value depends on the number of subjects and the
 * size of the alphabet, and is checked as the controls are read.
 */
#include "details/dialogs/detailspopulatedlg.h"

#include "app/selectfielddlg.h"
#include "details/data/detailslevel.h"
#include "document/dialogs/folderselectdlg.h"
#include "document/document.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/strings.h"

#include <QAbstractButton>

namespace {

constexpr UINT IDS_NONE = 1360;
// Random values have room for this many times as many values as there are subjects.
constexpr long long kRandomRoomFactor = 1000;
// Nine digits at most give 999,999,999, which fits a signed 32-bit integer; ten digits might not.
constexpr int kMaxIntegerLength = 9; // digits an integer field holds
constexpr int kMaxTextLength = 32;
constexpr int kDigits = 10;
constexpr int kLetters = 26;

// The number of different characters at each position: 26 or 52 for letters, 10 for numbers
// whatever the case setting, and 36 or 62 for the mixture, which also serves any other kind.
int alphabetSize(int randomKind, bool bothCases)
{
    const int letters = bothCases ? 2 * kLetters : kLetters;
    switch (randomKind) {
    case PopulateSettings::Letters:
        return letters;
    case PopulateSettings::Numbers:
        return kDigits;
    default:
        return letters + kDigits;
    }
}

} // namespace

// Created on the first call with both choices off. Callers get a reference to the one object,
// which OnOK assigns to.
PopulateScope &GetPopulateScope()
{
    static PopulateScope scope;
    return scope;
}

const ui::DialogTemplate &CDetailsPopulateDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT kEdit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    // The three mode radios come first so that they form one group; the random kinds form another.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Populate field"),
        260,
        290,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {UINT(-1), K::GroupBox, CString("Populate this field"), 7, 7, 246, 36},
            {IDC_FIELD, K::Custom, CString(), 15, 21, 110, 14, WS_TABSTOP | WS_GROUP, CString("jzbMenuListCtl")},
            {IDC_TYPE, K::Static, CString(), 131, 24, 110, 8, SS_LEFT | SS_NOPREFIX},
            {UINT(-1), K::GroupBox, CString("With"), 7, 47, 246, 166},
            {IDC_SEQUENTIAL, K::Radio, CString("&Sequential number"), 15, 59, 90, 10, WS_TABSTOP | WS_GROUP},
            {IDC_RANDOM, K::Radio, CString("&Random number/text"), 15, 88, 100, 10, 0},
            {IDC_FIXED, K::Radio, CString("&Fixed text"), 15, 188, 60, 10, 0},
            {IDC_STARTING_AT, K::Static, CString("starting at"), 108, 60, 40, 8, SS_LEFT},
            {IDC_START, K::Edit, CString(), 150, 58, 50, 12, kEdit | WS_GROUP},
            {IDC_LEADING_ZEROS, K::CheckBox, CString("with leading &zeros"), 30, 73, 120, 10, WS_TABSTOP},
            {IDC_MIXTURE, K::Radio, CString("&mixture of letters and numbers"), 30, 101, 140, 10,
             WS_TABSTOP | WS_GROUP},
            {IDC_LETTERS, K::Radio, CString("&letters only"), 30, 113, 140, 10, 0},
            {IDC_NUMBERS, K::Radio, CString("&numbers only"), 30, 125, 140, 10, 0},
            {IDC_BOTH_CASES, K::CheckBox, CString("use &both uppercase and lowercase letters"), 30, 139, 180, 10,
             WS_TABSTOP | WS_GROUP},
            {IDC_LENGTH_LABEL, K::Static, CString("L&ength of"), 15, 156, 40, 8, SS_LEFT},
            {IDC_LENGTH, K::Edit, CString(), 58, 154, 30, 12, kEdit},
            {IDC_CHARACTERS, K::Static, CString("characters"), 92, 156, 50, 8, SS_LEFT},
            {IDC_PREFIX_LABEL, K::Static, CString("&Prefix with"), 15, 172, 40, 8, SS_LEFT},
            {IDC_PREFIX, K::Edit, CString(), 58, 170, 100, 12, kEdit},
            {IDC_FIXED_TEXT, K::Edit, CString(), 78, 186, 167, 12, kEdit},
            {IDC_OVERWRITE, K::CheckBox, CString("&Overwrite all existing values (use this option with care)"), 7, 219,
             246, 10, WS_TABSTOP},
            {IDC_FOLDER_ONLY, K::CheckBox, CString("For this folder onl&y"), 7, 235, 80, 10, WS_TABSTOP},
            {IDC_FOLDER_NAME, K::Static, CString(), 90, 236, 110, 8, SS_LEFT | SS_NOPREFIX},
            {IDC_SELECT_FOLDER, K::PushButton, CString("Select"), 203, 233, 50, 14, WS_TABSTOP},
            {IDC_SELECTED_ONLY, K::CheckBox, CString("Selected only"), 7, 251, 80, 10, WS_TABSTOP},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 149, 269, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 203, 269, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

// Raises the length until the number of possible values reaches 1000 times the subjects. For 20
// subjects 20,000 values are needed: digits give 10, 100, 1000, 10,000 and then 100,000, so length
// 5, while 26 letters reach 456,976 at length 4. An alphabet of one character is turned away first
// because its room would never grow and the loop would not end.
int CDetailsPopulateDlg::MinimumRandomLength(long long subjects, int alphabet)
{
    if (subjects <= 0 || alphabet < 2)
        return 1;
    const long long needed = kRandomRoomFactor * subjects;
    int length = 1;
    for (long long room = alphabet; room < needed; room *= alphabet)
        ++length;
    return length;
}

// The level's fields, the subject count and the settings are taken once, here. The flags are held
// as ints because DDX_Check exchanges ints, and OnOK turns them back into bools.
CDetailsPopulateDlg::CDetailsPopulateDlg(CTheDocument &document, const CString &folderId, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_document(document),
      m_fields(LevelDetailFields(document, DetailsLevel::Subjects)),
      m_subjects(static_cast<long long>(document.GetItems().size())), m_folderId(folderId),
      m_settings(GetPopulateSettings()), m_scope(GetPopulateScope())
{
    // The template names this control class for IDC_FIELD, so it is registered before the dialog
    // creates its controls.
    CMenuList::RegisterMenuListClass();
    m_leadingZeros = m_settings.leadingZeros ? 1 : 0;
    m_bothCases = m_settings.bothCases ? 1 : 0;
    m_overwrite = m_settings.overwriteAll ? 1 : 0;
    m_folderOnly = m_scope.folderOnly ? 1 : 0;
    m_selectedOnly = m_scope.selectedOnly ? 1 : 0;

    OnNotifyCode(MLN_SELCHANGE, IDC_FIELD, [this](NMHDR &, LRESULT &) { onFieldChange(); });
    // These are the buttons whose state applyRules reads. The box for both cases is left out
    // because no control's enabling depends on it.
    for (UINT id : {IDC_SEQUENTIAL, IDC_RANDOM, IDC_FIXED, IDC_MIXTURE, IDC_LETTERS, IDC_NUMBERS, IDC_LEADING_ZEROS})
        OnBnClicked(id, [this] { applyRules(); });
    // The two scope boxes exclude each other, but clearing one does not tick the other, so both
    // may be off.
    OnBnClicked(IDC_FOLDER_ONLY, [this] {
        if (isChecked(IDC_FOLDER_ONLY))
            setChecked(IDC_SELECTED_ONLY, false);
    });
    OnBnClicked(IDC_SELECTED_ONLY, [this] {
        if (isChecked(IDC_SELECTED_ONLY))
            setChecked(IDC_FOLDER_ONLY, false);
    });
    OnBnClicked(IDC_SELECT_FOLDER, [this] { onSelectFolder(); });
}

void CDetailsPopulateDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Control(dx, IDC_FIELD, m_list);
    // DDX_Radio exchanges the zero-based position within a group that starts at WS_GROUP. The
    // order of the radios in the template therefore has to agree with the values of
    // PopulateSettings, here for the mode and below for the random kind.
    ui::DDX_Radio(dx, IDC_SEQUENTIAL, m_settings.mode);
    ui::DDX_Text(dx, IDC_START, m_settings.start);
    ui::DDX_Check(dx, IDC_LEADING_ZEROS, m_leadingZeros);
    ui::DDX_Radio(dx, IDC_MIXTURE, m_settings.randomKind);
    ui::DDX_Check(dx, IDC_BOTH_CASES, m_bothCases);
    ui::DDX_Text(dx, IDC_LENGTH, m_settings.length);
    // Must come after the mode, random kind and both-cases exchanges: minimumLength reads the
    // random radio and the two members, and would otherwise work out the bound from the previous
    // choices.
    ui::DDV_MinMaxInt(dx, m_settings.length, minimumLength(), maximumLength());
    ui::DDX_Text(dx, IDC_PREFIX, m_settings.prefix);
    ui::DDX_Text(dx, IDC_FIXED_TEXT, m_settings.fixedText);
    ui::DDX_Check(dx, IDC_OVERWRITE, m_overwrite);
    ui::DDX_Check(dx, IDC_FOLDER_ONLY, m_folderOnly);
    ui::DDX_Check(dx, IDC_SELECTED_ONLY, m_selectedOnly);
}

// The base call ties m_list to its control and sets the radios from the settings. Only then can
// the list be filled and applyRules read the chosen mode.
bool CDetailsPopulateDlg::OnInitDialog()
{
    const bool result = ui::Dialog::OnInitDialog();
    FillFieldList(m_list, m_fields, m_settings.fieldName);
    showFolder();
    applyRules();
    onFieldChange();
    return result;
}

void CDetailsPopulateDlg::onFieldChange()
{
    // Without a chosen field the type text is cleared, and applyRules, seeing neither a text nor
    // an integer field, disables OK.
    const CDetailsField *field = SelectedListField(m_list, m_fields);
    SetDlgItemText(IDC_TYPE, field ? CSelectFieldDlg::TypeText(field->type) : CString());
    applyRules();
}

// A control that is absent or is not a button counts as unchecked.
bool CDetailsPopulateDlg::isChecked(UINT id) const
{
    const auto *button = qobject_cast<const QAbstractButton *>(GetDlgItem(id));
    return button && button->isChecked();
}

void CDetailsPopulateDlg::setChecked(UINT id, bool checked)
{
    if (auto *button = qobject_cast<QAbstractButton *>(GetDlgItem(id)))
        button->setChecked(checked);
}

// Works from the controls and not from m_settings, which keeps its old values until the next
// UpdateData. It can run any number of times, as it depends only on the current state.
void CDetailsPopulateDlg::applyRules()
{
    const CDetailsField *field = SelectedListField(m_list, m_fields);
    const bool text = field && field->type == DetailText;
    const bool integer = field && field->type == DetailInteger;
    const bool usable = text || integer;
    // Sequential is the fallback when neither of the other two radios is checked.
    const int mode = isChecked(IDC_RANDOM)  ? PopulateSettings::Random
                     : isChecked(IDC_FIXED) ? PopulateSettings::FixedText
                                            : PopulateSettings::Sequential;
    // An integer field takes random numbers only.
    if (integer && mode == PopulateSettings::Random)
        setChecked(IDC_NUMBERS, true);
    // Read after the numbers radio may have been set above; read earlier, it could leave OK
    // disabled for an integer field with random numbers.
    const bool numbers = isChecked(IDC_NUMBERS);
    const bool sequential = mode == PopulateSettings::Sequential;
    const bool random = mode == PopulateSettings::Random;

    const auto enable = [this](std::initializer_list<UINT> ids, bool on) {
        for (UINT id : ids)
            GetDlgItem(id)->setEnabled(on);
    };
    enable({IDC_SEQUENTIAL, IDC_RANDOM, IDC_OVERWRITE}, usable);
    enable({IDC_STARTING_AT, IDC_START}, usable && sequential);
    enable({IDC_LEADING_ZEROS}, text && sequential);
    enable({IDC_MIXTURE, IDC_LETTERS}, text && random);
    enable({IDC_NUMBERS}, usable && random);
    enable({IDC_BOTH_CASES}, text && random && !numbers);
    // The length has two uses: the width of a sequential number with leading zeros, which only
    // text fields offer, and the size of a random value.
    enable({IDC_LENGTH_LABEL, IDC_LENGTH, IDC_CHARACTERS},
           (text && sequential && isChecked(IDC_LEADING_ZEROS)) || (usable && random));
    enable({IDC_PREFIX_LABEL, IDC_PREFIX}, usable && mode != PopulateSettings::FixedText);
    enable({IDC_FIXED_TEXT}, usable && mode == PopulateSettings::FixedText);
    // A text field accepts each mode. An integer field accepts sequential or random numbers, so
    // choosing fixed text for it disables OK.
    enable({UINT(IDOK)}, text || (integer && (sequential || (random && numbers))));
}

void CDetailsPopulateDlg::showFolder()
{
    SetDlgItemText(IDC_FOLDER_NAME,
                   m_folderId.IsEmpty() ? ui::LoadString(IDS_NONE) : m_document.GetFolderName(m_folderId));
}

// Cancelling the selection leaves the folder and both boxes alone. Choosing a folder implies
// working on it, so the folder box is ticked and its rival cleared. m_folderId changes at once,
// not on this dialog's OK.
void CDetailsPopulateDlg::onSelectFolder()
{
    CFolderSelectDlg select(m_document, m_folderId, this);
    if (select.DoModal() != IDOK)
        return;
    m_folderId = select.GetFolderId();
    showFolder();
    setChecked(IDC_FOLDER_ONLY, true);
    setChecked(IDC_SELECTED_ONLY, false);
    applyRules();
}

// Only random values need room to differ; the other modes accept a length from 1.
int CDetailsPopulateDlg::minimumLength() const
{
    if (!isChecked(IDC_RANDOM))
        return 1;
    return MinimumRandomLength(m_subjects, alphabetSize(m_settings.randomKind, m_bothCases != 0));
}

// Without a chosen field the larger text limit applies.
int CDetailsPopulateDlg::maximumLength() const
{
    const CDetailsField *field = SelectedListField(m_list, m_fields);
    return field && field->type == DetailInteger ? kMaxIntegerLength : kMaxTextLength;
}

void CDetailsPopulateDlg::OnOK()
{
    const CDetailsField *field = SelectedListField(m_list, m_fields);
    // The order matters: UpdateData comes last, so that nothing is read or checked while no field
    // is chosen or the rules have OK disabled. If it fails, the dialog stays open and the stored
    // settings are untouched.
    if (!field || !GetDlgItem(IDOK)->isEnabled() || !UpdateData(true))
        return;
    m_settings.fieldName = field->name;
    // The name is stored in upper case, and the next dialog passes it in that form to
    // FillFieldList.
    m_settings.fieldName.MakeUpper();
    m_settings.leadingZeros = m_leadingZeros != 0;
    m_settings.bothCases = m_bothCases != 0;
    m_settings.overwriteAll = m_overwrite != 0;
    GetPopulateSettings() = m_settings;
    GetPopulateScope() = {m_folderOnly != 0, m_selectedOnly != 0};
    EndDialog(IDOK);
}
