#include "app/appfilestorehost.h"
#include "templates/designs.h"

#include "controls/options/propertiesdlg.h"
#include "document/detailfieldseditor.h"
#include "app/aspectratiosdlg.h"

namespace {
constexpr int kSizesPageSet = 0; // the sheet with the "Bitmap sizes" page
} // namespace

bool AppFileStoreHost::EditAspectRatios(QWidget *parent, CAspectRatios &ratios)
{
    return CAspectRatiosDlg::Edit(ratios, parent);
}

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

CDesigns *AppFileStoreHost::CreateDesigns()
{
    return ::CreateDesigns().release();
}

void AppFileStoreHost::DeleteDesigns(CDesigns *designs)
{
    delete designs;
}

CPacks *AppFileStoreHost::GetDesignsPacks(CDesigns *designs)
{
    return &designs->GetPacks();
}

void AppFileStoreHost::SetDesignsSourceFolder(CDesigns *designs, const CString &folder)
{
    designs->SetSourceFolder(folder);
}

void AppFileStoreHost::SetDesignsSourceJob(CDesigns *designs, const CString &jobWorkspace, const CString &workspace,
                                           const CString &folder)
{
    designs->SetSourceJob(jobWorkspace, workspace, folder);
}

bool AppFileStoreHost::HasDetailFieldsSheet()
{
    return HasDetailFieldsEditor();
}

bool AppFileStoreHost::EditDetailFields(QWidget *parent, DetailLevels &levels)
{
    return EditDetailFieldsSheet(parent, levels);
}
