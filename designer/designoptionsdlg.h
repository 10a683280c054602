#pragma once
// The designer's options sheet ("Options") and its one page, "Grid" (dialog 651): the grid rules of
// layouts (inches or millimetres) and of designs in abstract units. OK copies the page into the
// designer settings; Cancel leaves them untouched. Any spacing or subdivision count that parses is
// accepted, 0 and negative ones too (the grid computation bounds them).
#include "platform/ui/dialogs/propertysheet.h"

class QWidget;

class CDesignOptionsGridPpg : public ui::PropertyPage {
public:
    static constexpr UINT IDD = 651;
    // "Layouts"
    static constexpr UINT IDC_ABSOLUTE_AUTO = 3283;
    static constexpr UINT IDC_ABSOLUTE_SPACING = 3284;
    static constexpr UINT IDC_ABSOLUTE_UNITS = 3285;
    static constexpr UINT IDC_ABSOLUTE_SUBDIVISIONS = 3282;
    // "Designs/Items"
    static constexpr UINT IDC_ABSTRACT_AUTO = 3279;
    static constexpr UINT IDC_ABSTRACT_SPACING = 3280;
    static constexpr UINT IDC_ABSTRACT_UNITS = 3281;
    static constexpr UINT IDC_ABSTRACT_SUBDIVISIONS = 3278;

    CDesignOptionsGridPpg();

    // The eight grid settings as the page holds them (list indexes -1 until the page is shown).
    int m_absoluteAuto = 0;
    float m_absoluteSpacing = 0;
    int m_absoluteUnits = -1;
    int m_absoluteSubdivisions = 0;
    int m_abstractAuto = 0;
    float m_abstractSpacing = 0;
    int m_abstractUnits = -1;
    int m_abstractSubdivisions = 0;

protected:
    // Fills the lists and the controls from the settings, then greys what automatic spacing covers.
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    // Copies the members into the settings.
    void OnOK() override;

private:
    // While a group's "Automatic spacing" is checked, its spacing, units and subdivisions are greyed.
    void updateEnabling();
};

class CDesignOptionsDlg : public ui::PropertySheet {
public:
    // Caption string 1394, `parent` the designer frame.
    explicit CDesignOptionsDlg(QWidget *parent = nullptr);
    CDesignOptionsGridPpg &GridPage() { return m_grid; }

private:
    CDesignOptionsGridPpg m_grid;
};

// Runs the options sheet modally over `frame`; true when it was closed with OK (the canvas then lays
// out again).
bool ShowDesignOptions(QWidget *frame);
