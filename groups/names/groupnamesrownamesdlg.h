#pragma once
// "Row names setup" of the group names window: the program-wide rules, stored only on OK.
#include "groups/names/rownamesdlg.h"

class GroupNamesRowNamesDlg : public RowNamesDlg {
public:
    explicit GroupNamesRowNamesDlg(QWidget *parent);
    bool Run() override;
};
