/*
 * Opens the row names dialog on the program-wide rules and writes them back once it is accepted.
 */
#include "groups/names/groupnamesrownamesdlg.h"

#include "groups/names/groupnamesrownames.h"

GroupNamesRowNamesDlg::GroupNamesRowNamesDlg(QWidget *parent)
    : RowNamesDlg(parent, GroupNamesRowNames().Read(), ShowPrependAppend)
{
}

bool GroupNamesRowNamesDlg::Run()
{
    if (!RowNamesDlg::Run())
        return false;
    GroupNamesRowNames().Write(Settings());
    return true;
}
