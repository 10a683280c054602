/*
 * Creates the import from disk dialog, handing back its base type.
 */
#include "groups/images/groupimportdialogs.h"

#include "images/import/imagesfromdiskdlg.h"

ui::Dialog *MakeImagesFromDiskDialog(CTheDocument *document, QWidget *parent)
{
    return new CImagesFromDiskDlg(document, parent);
}
