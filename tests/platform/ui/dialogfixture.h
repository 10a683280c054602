#pragma once
// The fixture dialog of the template tests and screenshots: the busy box's rows (static 3515 and
// Cancel) with a group box, a radio group, a check box, labels with mnemonics and their edits, a
// combo, a list box, a registered custom control (TestSwatch) and a placeholder for Subclass.
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/messagebox.h"

namespace uitest {

constexpr UINT IDC_MESSAGE = 3515;
constexpr UINT IDC_SIZEBOX = 1001;
constexpr UINT IDC_SMALL = 1002;
constexpr UINT IDC_MEDIUM = 1003;
constexpr UINT IDC_LARGE = 1004;
constexpr UINT IDC_REMEMBER = 1005;
constexpr UINT IDC_NAMELABEL = 1006;
constexpr UINT IDC_NAME = 1007;
constexpr UINT IDC_SWATCH = 1008;
constexpr UINT IDC_COUNTLABEL = 1009;
constexpr UINT IDC_COUNT = 1010;
constexpr UINT IDC_KIND = 1011;
constexpr UINT IDC_LIST = 1012;
constexpr UINT IDC_RATIO = 1013;
constexpr UINT IDC_OTHER = 1014;

inline const ui::DialogTemplate &FixtureTemplate()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        692,
        CString("Fixture"),
        186,
        186,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {IDC_MESSAGE, K::Static, CString("Working..."), 7, 7, 172, 16, SS_CENTER},
            {IDCANCEL, K::PushButton, CString("Cancel"), 67, 30, 50, 14, WS_TABSTOP},
            {IDC_SIZEBOX, K::GroupBox, CString("Size"), 7, 50, 172, 40, 0},
            {IDC_SMALL, K::Radio, CString("&Small"), 14, 62, 50, 10, WS_TABSTOP | WS_GROUP},
            {IDC_MEDIUM, K::Radio, CString("&Medium"), 70, 62, 50, 10, 0},
            {IDC_LARGE, K::Radio, CString("&Large"), 126, 62, 50, 10, 0},
            {IDC_REMEMBER, K::ThreeState, CString("&Remember"), 14, 75, 80, 10, WS_TABSTOP | WS_GROUP},
            {IDC_NAMELABEL, K::Static, CString("&Name:"), 7, 96, 40, 8, SS_LEFT},
            {IDC_NAME, K::Edit, CString(), 50, 94, 129, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
            {IDC_COUNTLABEL, K::Static, CString("&Count && ratio:"), 7, 112, 40, 16, SS_LEFT},
            {IDC_COUNT, K::Edit, CString(), 50, 110, 40, 12, WS_TABSTOP | WS_BORDER | ES_NUMBER},
            {IDC_RATIO, K::Edit, CString(), 100, 110, 40, 12, WS_TABSTOP | WS_BORDER},
            {IDC_KIND, K::ComboList, CString(), 7, 130, 80, 60, WS_TABSTOP},
            {IDC_LIST, K::ListBox, CString(), 100, 130, 79, 30, WS_TABSTOP | WS_BORDER},
            {IDC_SWATCH, K::Custom, CString(), 7, 148, 80, 12, WS_TABSTOP, CString("TestSwatch")},
            {IDC_OTHER, K::Custom, CString(), 100, 164, 79, 14, WS_TABSTOP, CString("Unregistered")},
            {IDOK, K::DefPushButton, CString("OK"), 7, 166, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

} // namespace uitest
