/*
 * Swaps a dialog's control for a progress bar that counts in percent and starts at zero.
 */
#include "images/percentbar.h"

#include "platform/ui/dialogs/dialog.h"

#include <QProgressBar>

QProgressBar *SubclassPercentBar(ui::Dialog &dialog, UINT id)
{
    auto *bar = new QProgressBar;
    bar->setRange(0, kPercent);
    bar->setValue(0);
    bar->setTextVisible(false);
    dialog.SubclassDlgItem(id, bar);
    return bar;
}
