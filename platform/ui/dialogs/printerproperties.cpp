#include "platform/ui/dialogs/printerproperties.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/prompter.h"

#include <QComboBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QRadioButton>

namespace {

bool checked(const QDialog &dialog, const char *name)
{
    const auto *button = dialog.findChild<QRadioButton *>(QLatin1String(name));
    return button && button->isChecked();
}

// Qt 5.15's dialog hands the size and orientation chosen to a PDF printer but not to a CUPS queue's:
// they are read from its controls and set.
void takeChoice(const QDialog &dialog, QPrinter &printer)
{
    if (const auto *sizes = dialog.findChild<QComboBox *>(QStringLiteral("pageSizeCombo"))) {
        const QVariant size = sizes->currentData();
        if (size.canConvert<QPageSize>() && size.value<QPageSize>().isValid())
            printer.setPageSize(size.value<QPageSize>());
    }
    if (checked(dialog, "landscape") || checked(dialog, "reverseLandscape"))
        printer.setPageOrientation(QPageLayout::Landscape);
    else if (checked(dialog, "portrait") || checked(dialog, "reversePortrait"))
        printer.setPageOrientation(QPageLayout::Portrait);
}

} // namespace

int RunPrinterProperties(QWidget *parent, QPrinter &printer)
{
    QPageSetupDialog dialog(&printer, parent);
    if (ui::GetPrompter().RunDialog(dialog) != QDialog::Accepted)
        return IDCANCEL;
    takeChoice(dialog, printer);
    return IDOK;
}
