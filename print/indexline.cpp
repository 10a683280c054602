/*
 * Holds the index line's settings in one object for the process, moves them to and from the
 * profile through a single field table, and edits them in a dialog. The dialog works on its own
 * copy: OnInitDialog fills the copy, DoDataExchange moves it to and from the controls, and OnOK
 * alone writes it back. Saving to the profile is a separate call, so OK by itself changes only
 * memory.
 */
#include "print/indexline.h"

#include "images/dialoglabel.h"
#include "foundation/settings/profiletable.h"
#include "platform/ui/strings.h"
#include "print/printstrings.h"

#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>

#include <iterator>

namespace {

const char16_t kIndexLineSection[] = u"Index Line";
// An entry's place in these lists is the number stored in the settings: the combo box index goes
// straight into Position or Align, and the list's length gives the highest value accepted on
// loading. Reordering entries would change what saved settings mean.
const char *const kPositions[] = {"anywhere", "right or left", "below or above"};
const char *const kAlignments[] = {"left", "right", "centered"};
// The menu's codes, in the order of their labels (strings 865 to 873).
const char *const kFieldCodes[] = {"@F", "@f", "@D", "@T", "@n", "@t", "@c", "@p", "@q"};

// A missing value keeps the held one; a position or alignment beyond its list reads as 0.
const profile::Field<IndexLineSettings> kIndexLineFields[] = {
    {u"Height", &IndexLineSettings::Height},
    {u"Gap", &IndexLineSettings::Gap},
    {u"Position", &IndexLineSettings::Position, int(std::size(kPositions)) - 1},
    {u"Align", &IndexLineSettings::Align, int(std::size(kAlignments)) - 1},
    {u"Text", &IndexLineSettings::Text},
};

} // namespace

IndexLineSettings &GetIndexLineSettings()
{
    // Built with its defaults on the first call, so there are values to fall back on before
    // anything is loaded.
    static IndexLineSettings settings;
    return settings;
}

void LoadIndexLineSettings()
{
    IndexLineSettings &s = GetIndexLineSettings();
    // The same object gives the fallback values and receives the result, so a second load starts
    // from the current values, not from the defaults.
    profile::LoadFields(kIndexLineSection, kIndexLineFields, s, s);
}

void SaveIndexLineSettings()
{
    profile::SaveFields(kIndexLineSection, kIndexLineFields, GetIndexLineSettings());
}

const ui::DialogTemplate &CIndexLineSetupDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP, group = WS_TABSTOP | WS_GROUP, edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    // Built once and kept, because the constructor hands the template's address to the base
    // dialog.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Index Line"),
        247,
        101,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::Static, CString("Line &height is"), 7, 9, 52, 8, SS_LEFT},
            {IDC_HEIGHT, K::Edit, CString(), 62, 7, 25, 12, edit | ES_NUMBER | WS_GROUP},
            {kLabel, K::Static, CString("pts (height may reduce to fit)"), 92, 9, 148, 8, SS_LEFT},
            {kLabel, K::Static, CString("Leave a &gap of "), 7, 26, 52, 8, SS_LEFT},
            {IDC_GAP, K::Edit, CString(), 62, 24, 25, 12, edit | ES_NUMBER | WS_GROUP},
            {kLabel, K::Static, CString("% of line height between image && line"), 92, 26, 148, 8, SS_LEFT},
            {kLabel, K::Static, CString("&Position"), 7, 43, 52, 8, SS_LEFT},
            {IDC_POSITION, K::ComboList, CString(), 62, 41, 76, 60, group},
            {kLabel, K::Static, CString("and &align"), 144, 43, 34, 8, SS_LEFT},
            {IDC_ALIGN, K::ComboList, CString(), 180, 41, 60, 60, group},
            {kLabel, K::Static, CString("&Text"), 7, 60, 52, 8, SS_LEFT},
            {IDC_TEXT, K::Edit, CString(), 62, 58, 158, 12, edit | WS_GROUP},
            {IDC_FIELD_MENU, K::PushButton, CString(">"), 224, 57, 16, 14, group},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 136, 80, 50, 14, group},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 190, 80, 50, 14, tab},
        }};
    return tpl;
}

CIndexLineSetupDlg::CIndexLineSetupDlg(QWidget *parent) : ui::Dialog(&Template(), parent)
{
    // The field menu loads its labels by string number, so the strings are registered before the
    // menu can be opened.
    RegisterPrintStrings();
    OnBnClicked(IDC_FIELD_MENU, [this] { onFieldMenu(); });
}

bool CIndexLineSetupDlg::OnInitDialog()
{
    // The combo boxes are fetched and filled below, so the controls have to exist by then.
    EnsureBuilt();
    auto *position = qobject_cast<QComboBox *>(GetDlgItem(IDC_POSITION));
    for (const char *text : kPositions)
        position->addItem(QString::fromLatin1(text));
    auto *align = qobject_cast<QComboBox *>(GetDlgItem(IDC_ALIGN));
    for (const char *text : kAlignments)
        align->addItem(QString::fromLatin1(text));
    // Taken afresh at each opening, and before the base class goes on with the initialisation; a
    // cancelled dialog leaves its edits in this copy.
    m_values = GetIndexLineSettings();
    return ui::Dialog::OnInitDialog();
}

void CIndexLineSetupDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Text(dx, IDC_HEIGHT, m_values.Height);
    ui::DDX_Text(dx, IDC_GAP, m_values.Gap);
    ui::DDX_CBIndex(dx, IDC_POSITION, m_values.Position);
    ui::DDX_CBIndex(dx, IDC_ALIGN, m_values.Align);
    ui::DDX_Text(dx, IDC_TEXT, m_values.Text);
}

void CIndexLineSetupDlg::onFieldMenu()
{
    QMenu menu(this);
    // Labels and codes run in step: i = 0 pairs the first string with "@F", i = 8 the last with
    // "@q". The tab puts the code in the menu's shortcut column.
    for (std::size_t i = 0; i < std::size(kFieldCodes); ++i)
        menu.addAction(ui::LoadString(IDS_INDEX_FIELD_FIRST + UINT(i)).qstring() + QLatin1Char('\t') +
                       QString::fromLatin1(kFieldCodes[i]))
            ->setData(int(i));
    // exec returns null when the menu is closed without a choice, and the text then stays as it
    // is.
    const QAction *chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return;
    // QLineEdit::insert replaces the selection as one step of the edit's undo history.
    qobject_cast<QLineEdit *>(GetDlgItem(IDC_TEXT))->insert(QString::fromLatin1(kFieldCodes[chosen->data().toInt()]));
}

void CIndexLineSetupDlg::OnOK()
{
    // When the exchange fails the dialog stays open and the shared settings are untouched.
    if (!UpdateData(true))
        return;
    GetIndexLineSettings() = m_values;
    EndDialog(IDOK);
}
