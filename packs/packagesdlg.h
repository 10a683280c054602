#pragma once
// CPackagesDlg (dialog 690 "Packages"): edits an offer in two grids, the packages (code, description,
// price) and the loose components: the composite and traditional group prices in two fixed rows,
// then the products (code, price). The up and down buttons move rows; the group rows are neither
// moved nor removed and nothing moves above them. OK refuses codes repeated within a grid (compared
// as the offer compares them, without case) and negative prices, focusing the offending row; it
// then fills a copy of the offer in row order, which replaces the offer only once complete. Cancel
// changes nothing.
#include "controls/grid/gridctrl.h"
#include "model/packs/packages.h"
#include "platform/ui/dialogs/dialog.h"

#include <optional>

class CPackagesDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 690;
    static constexpr UINT IDC_PACKAGES = 3401;
    static constexpr UINT IDC_PACKAGE_UP = 3402;
    static constexpr UINT IDC_PACKAGE_DOWN = 3403;
    static constexpr UINT IDC_PACKAGE_NEW = 3404;
    static constexpr UINT IDC_PACKAGE_REMOVE = 3405;
    static constexpr UINT IDC_COMPONENTS = 3406;
    static constexpr UINT IDC_COMPONENT_NEW = 3407;
    static constexpr UINT IDC_COMPONENT_REMOVE = 3408;
    static constexpr UINT IDC_COMPONENT_UP = 3409;
    static constexpr UINT IDC_COMPONENT_DOWN = 3410;

    enum Column { ColCode = 1, ColDescription, ColPrice, ColumnCount };
    // Rows of the component grid: the two group prices, then the products.
    enum ComponentRow { RowCompositeGroup = 1, RowTraditionalGroup, RowFirstProduct };

    CPackagesDlg(CPackages &packages, QWidget *parent);

    static const ui::DialogTemplate &Template();
    CGridCtrl &Packages() { return m_packageGrid; }
    CGridCtrl &Components() { return m_componentGrid; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    void setUpGrid(CGridCtrl &grid);
    void fill();
    void updateButtons();
    void addComponent();
    // The first row from `first` whose code an earlier one repeats; 0 for none.
    int repeatedCode(const CGridCtrl &grid, int first) const;
    // The first row from `first` whose price is below zero; 0 for none.
    int negativePrice(const CGridCtrl &grid, int first) const;
    // Focuses the row's cell in `col` and shows the message.
    void refuse(CGridCtrl &grid, int row, int col, UINT message);
    CPackages filledOffer() const;

    CPackages &m_packages;
    CGridCtrl m_packageGrid;
    CGridCtrl m_componentGrid;
};

// The packages editor that the offer's edit runs: the dialog over `packages`; true on OK.
bool EditPackagesInDialog(QWidget *parent, CPackages &packages);
