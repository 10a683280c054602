#pragma once
// Data exchange between a window's controls and its members: DataExchange carries the direction,
// the DDX_ functions move one value each way, the DDV_ functions check a saved value. A field that
// cannot be read or is out of range shows our message through the prompter, puts the focus on the
// control with its text selected and aborts the exchange (UpdateData answers false; the dialog
// stays open). Numbers are written and read in the C locale.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <exception>

class QWidget;

namespace ui {

// Ids of the exchange messages (platform/ui/strings.inc).
constexpr UINT IDS_PARSE_INT = 61210;
constexpr UINT IDS_PARSE_UINT = 61211;
constexpr UINT IDS_PARSE_REAL = 61212;
constexpr UINT IDS_PARSE_INT_RANGE = 61213;
constexpr UINT IDS_PARSE_REAL_RANGE = 61214;
constexpr UINT IDS_PARSE_STRING_SIZE = 61215;

// Thrown by DataExchange::Fail; UpdateData catches it.
class DataExchangeFailure : public std::exception {
public:
    const char *what() const noexcept override { return "data exchange failed"; }
};

class DataExchange {
public:
    DataExchange(QWidget *window, bool saving) : m_bSaveAndValidate(saving), m_pDlgWnd(window) {}

    const bool m_bSaveAndValidate; // true: controls to members (and checks)
    QWidget *const m_pDlgWnd;

    // Control `id` of the window, noted as the one a failure points at; throws std::invalid_argument
    // when the window has no such control (a template fault).
    QWidget *PrepareCtrl(UINT id);
    QWidget *LastControl() const { return m_lastControl; }
    // Shows `message` (when not empty) as a warning box, focuses the last control, selects its text
    // and throws DataExchangeFailure.
    [[noreturn]] void Fail(const CString &message = CString());

private:
    QWidget *m_lastControl = nullptr;
};

// Text of an edit, static, button or editable combo. Numbers: "%d", "%u", "%ld" and "%.15g" text;
// reading accepts spaces around the number and nothing else.
void DDX_Text(DataExchange &dx, UINT id, CString &value);
void DDX_Text(DataExchange &dx, UINT id, int &value);
void DDX_Text(DataExchange &dx, UINT id, UINT &value);
void DDX_Text(DataExchange &dx, UINT id, long &value);
void DDX_Text(DataExchange &dx, UINT id, double &value);
// 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(DataExchange &dx, UINT id, int &value);
// The index of the checked button in the radio group that starts at `id`; -1 none.
void DDX_Radio(DataExchange &dx, UINT id, int &value);
// Combo selection index (-1 none); loading sends no CBN_SELCHANGE.
void DDX_CBIndex(DataExchange &dx, UINT id, int &value);
// Saving: the combo's text. Loading: selects the first item starting with `value` (any case), else
// an editable combo shows `value`.
void DDX_CBString(DataExchange &dx, UINT id, CString &value);
// List-box current row (-1 none); loading sends no LBN_SELCHANGE.
void DDX_LBIndex(DataExchange &dx, UINT id, int &value);
// Puts the member widget in the place of control `id` the first time (see Subclass).
void DDX_Control(DataExchange &dx, UINT id, QWidget &member);

// Checks of the value just saved; they do nothing while loading.
void DDV_MinMaxInt(DataExchange &dx, int value, int min, int max);
void DDV_MinMaxUInt(DataExchange &dx, UINT value, UINT min, UINT max);
void DDV_MinMaxLong(DataExchange &dx, long value, long min, long max);
void DDV_MinMaxDouble(DataExchange &dx, double value, double min, double max);
void DDV_MaxChars(DataExchange &dx, const CString &value, int count);

} // namespace ui
