#pragma once
// The designer's program-wide settings: the canvas's display switches, the grid spacing rules for
// designs in abstract units and for layouts in inches or millimetres, and the arrow keys' nudge
// steps. One record for the whole run, loaded at start-up and saved at exit by the settings pass
// (profile section "Designer Settings"); the options sheet, the view's commands and the tools bar
// change it, the canvas reads it at each layout.
//
// Stored forms: the flags as 0 or 1 (any non-zero number reads as on); the list indexes shifted by
// one (see below); spacings and nudge steps as text "%.1f" with a point in every locale, read as the
// leading decimal number of the text (none reads as 0), so 0.26 comes back as 0.3.

// What GridAbstractSpacing is measured in (an index of the options page's list); stored 1 and 2,
// read back 0 for a stored 1 and 1 for any other number.
constexpr int kAbstractGridUnits = 0;
constexpr int kAbstractGridPercent = 1;
// What GridAbsoluteSpacing is measured in; stored 1, 2 and 3 (any other index 0), read back 1 for
// a stored 2, 2 for a stored 3 and 0 for any other number.
constexpr int kAbsoluteGridInches = 0;
constexpr int kAbsoluteGridCentimetres = 1;
constexpr int kAbsoluteGridPercent = 2;
// The unit of the absolute nudge steps; any non-zero stored number reads as millimetres.
constexpr int kNudgeInches = 0;
constexpr int kNudgeMillimetres = 1;

struct DesignerSettings {
    bool ShowRulers = true;
    bool ShowCutMarks = true;
    bool ShowGrid = false;
    bool SnapToGrid = true;
    // Grid of designs in abstract units (unit code 1).
    bool GridAbstractAuto = true;
    int GridAbstractUnits = kAbstractGridUnits;
    float GridAbstractSpacing = 1;    // between major gridlines
    int GridAbstractSubdivisions = 2; // minor divisions per major step
    // Grid of layouts in inches or millimetres (unit codes 3 and 4).
    bool GridAbsoluteAuto = true;
    int GridAbsoluteUnits = kAbsoluteGridInches;
    float GridAbsoluteSpacing = 1;
    int GridAbsoluteSubdivisions = 4;
    // Arrow-key steps: in design units for abstract designs, else in NudgeAbsoluteUnits.
    double NudgeAbstractX = 0.1;
    double NudgeAbstractY = 0.1;
    int NudgeAbsoluteUnits = kNudgeInches;
    double NudgeAbsoluteX = 0.1;
    double NudgeAbsoluteY = 0.1;
};

DesignerSettings &GetDesignerSettings();
// Read and write every key in the order of the record; a missing key reads as the record's default.
void LoadDesignerSettings();
void SaveDesignerSettings();
