#include "app/appfilestorehost.h"

#include "app/controls/propertiesdlg.h"

namespace {
constexpr int kSizesPageSet = 0; // the sheet with the "Bitmap sizes" page
} // namespace

bool AppFileStoreHost::EditJobProperties(QWidget *parent, JobPropertySizes &sizes)
{
    CPropertiesDlg sheet(kSizesPageSet, parent);
    sheet.m_nStoredImageSize = int(sizes.finalSizeKB);
    sheet.m_nPreviewSize = int(sizes.draftSizeKB);
    if (sheet.DoModal() != IDOK)
        return false;
    sizes.finalSizeKB = UINT32(sheet.m_nStoredImageSize);
    sizes.draftSizeKB = UINT32(sheet.m_nPreviewSize);
    return true;
}
