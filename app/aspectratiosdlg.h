#pragma once
// CAspectRatiosDlg (dialog 165 "Aspect Ratio Guides"): edits a job's aspect-ratio guides in a grid,
// one row per guide (description, width, height, a colour swatch, on), the image trim and the
// program-wide choice of dotted or solid guide lines ("SolidARLines"). A locked guide's row is
// read-only except its On box; it is neither removed nor moved, and nothing moves above it. OK
// reads every row before it changes anything: a Width, Height or Color cell that is not a whole
// number keeps the dialog open with the focus on that cell. The head guide is never touched;
// Cancel changes nothing. An Enter that ends a cell edit is the cell editor's (it never reaches the
// dialog); Enter elsewhere presses OK.
#include "controls/grid/gridctrl.h"
#include "model/images/aspectratios.h"
#include "platform/ui/dialogs/dialog.h"

#include <optional>
#include <vector>

class CAspectRatiosDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 165;
    static constexpr UINT IDC_UP = 1102;
    static constexpr UINT IDC_DOWN = 1103;
    static constexpr UINT IDC_GRID = 1105;
    static constexpr UINT IDC_NEW = 1106;
    static constexpr UINT IDC_REMOVE = 1107;
    static constexpr UINT IDC_TRIM = 3468;
    static constexpr UINT IDC_TRIM_X = 3469;
    static constexpr UINT IDC_TRIM_Y = 3470;
    static constexpr UINT IDC_DOTTED = 3738;
    static constexpr UINT IDC_SOLID = 3739;

    // Grid columns after the fixed column 0.
    enum Column { ColDescription = 1, ColWidth, ColHeight, ColColor, ColOn, ColumnCount };

    CAspectRatiosDlg(CAspectRatios &ratios, QWidget *parent);

    // Runs the dialog on `ratios`; true when the user closed it with OK, and they have then been
    // changed. Telling others and storing are the caller's.
    static bool Edit(CAspectRatios &ratios, QWidget *parent);

    static const ui::DialogTemplate &Template();
    CGridCtrl &Grid() { return m_grid; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    void setUpGrid();
    void setRow(int row, const CAspectRatioGuide &guide);
    // The guides of the rows; none, with the focus on the first cell that is not a whole number.
    std::optional<std::vector<CAspectRatioGuide>> readRows();
    // A locked guide's row: read-only but for its On box.
    bool isLocked(int row) const;
    void updateButtons();
    void trimClicked();
    void add();
    void remove();
    void move(int by);
    void drawSwatch(const NMHDR &record);
    void chooseColour(int row, int col);

    CAspectRatios &m_ratios;
    CGridCtrl m_grid;
    int m_trim = 0;
    int m_trimX = 0;
    int m_trimY = 0;
    int m_lines = 0; // 0 dotted, 1 solid
};
