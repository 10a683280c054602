#include "platform/ui/printerproperties.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/prompter.h"

#include <QPageSetupDialog>

int RunPrinterProperties(QWidget *parent, QPrinter &printer)
{
    QPageSetupDialog dialog(&printer, parent);
    // QPageSetupDialog::exec, which the prompter runs, writes the choice into the printer on OK.
    return ui::GetPrompter().RunDialog(dialog) == QDialog::Accepted ? IDOK : IDCANCEL;
}
