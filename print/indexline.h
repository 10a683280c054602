#pragma once
// The index line: one line of text the print outputs can print beside each page's picture, a
// template of short field codes expanded per page. Its settings live in the profile section
// "Index Line", read at start-up and written at exit; the dialog CIndexLineSetupDlg (dialog 175)
// edits them in memory.
#include "platform/text/cstring.h"
#include "platform/ui/dialogs/dialog.h"

struct IndexLineSettings {
    int Height = 12;  // points; the line may be made smaller to fit
    int Gap = 50;     // between picture and line, in percent of the line's height
    int Position = 0; // 0 anywhere, 1 right or left, 2 below or above
    int Align = 0;    // 0 left, 1 right, 2 centred
    CString Text = CString("@f @D @T @n @q @p");
};

// The process's settings.
IndexLineSettings &GetIndexLineSettings();
// "Height", "Gap", "Position", "Align" and "Text"; missing values keep their defaults, a position or
// alignment outside 0-2 reads as 0.
void LoadIndexLineSettings();
void SaveIndexLineSettings();

// Dialog 175 "Index Line": the five settings and, from the button beside the text, a menu of the
// field codes that replaces the text's selection with the chosen code as one undoable edit. OK
// takes the values as they are; Cancel changes nothing.
class CIndexLineSetupDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 175;
    static constexpr UINT IDC_FIELD_MENU = 2601;
    static constexpr UINT IDC_GAP = 2602;
    static constexpr UINT IDC_HEIGHT = 2603;
    static constexpr UINT IDC_POSITION = 2604;
    static constexpr UINT IDC_ALIGN = 2605;
    static constexpr UINT IDC_TEXT = 2606;

    explicit CIndexLineSetupDlg(QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    void onFieldMenu();

    IndexLineSettings m_values;
};
