// CTheDocumentGQV, part: the job's settings: template folder, aspect-ratio guides, the
// properties sheet's bitmap sizes, and the program's default detail fields.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "document/document.h"
#include "filestore/filestore.h"
#include "model/details/defaultdetails.h"

// Stores a different folder (case-sensitive), raises TemplateFolderEvent and marks the job
// modified, since the folder is saved with it.
void CTheDocumentGQV::SetTemplateFolder(const CString &folder)
{
    if (folder == d->m_templateFolder)
        return;
    d->m_templateFolder = folder;
    RaiseEvent(TemplateFolderEvent(folder));
    SetModified();
}

// The properties sheet over the final and draft sizes; on OK stores them, raises
// PropertiesChangeEvent and marks the job modified.
void CTheDocumentGQV::ShowJobProperties(QWidget *parent)
{
    FileStoreHost *host = GetFileStoreHost();
    JobPropertySizes sizes{d->m_finalImageSize / 1024, d->m_draftSize / 1024};
    if (!host || !host->EditJobProperties(parent, sizes))
        return;
    d->m_finalImageSize = sizes.finalSizeKB * 1024;
    d->m_draftSize = sizes.draftSizeKB * 1024;
    RaiseEvent(PropertiesChangeEvent());
    SetModified();
}

const CAspectRatios &CTheDocumentGQV::GetAspectRatios(int)
{
    return d->m_aspectRatios;
}

void CTheDocumentGQV::SetAspectRatios(int imageType, const CAspectRatios &ratios)
{
    if (imageType != -1)
        return;
    d->m_aspectRatios = ratios;
    RaiseEvent(AspectRatiosChangeEvent());
    SetModified();
}

void CTheDocumentGQV::EditAspectRatios(QWidget *parent)
{
    FileStoreHost *host = GetFileStoreHost();
    if (!host || !host->EditAspectRatios(parent, d->m_aspectRatios))
        return;
    RaiseEvent(AspectRatiosChangeEvent());
    SetModified();
}

CAspectRatios &GetDefaultAspectRatios()
{
    static CAspectRatios defaults = [] {
        CAspectRatios loaded;
        try {
            if (!loaded.LoadDefaults())
                loaded = CAspectRatios();
        } catch (...) {
            loaded = CAspectRatios(); // a load that fails keeps the defaults as constructed
        }
        return loaded;
    }();
    return defaults;
}

bool EditDefaultAspectRatios(QWidget *parent)
{
    FileStoreHost *host = GetFileStoreHost();
    if (!host || !host->EditAspectRatios(parent, GetDefaultAspectRatios()))
        return false;
    return GetDefaultAspectRatios().SaveDefaults();
}

bool SetDefaultAspectRatios(const CAspectRatios &ratios)
{
    GetDefaultAspectRatios() = ratios;
    return GetDefaultAspectRatios().SaveDefaults();
}

DetailLevels &GetDefaultDetailFields()
{
    return GetDefaultDetailLevels(2);
}

void EditDefaultDetailFields(QWidget *parent)
{
    FileStoreHost *host = GetFileStoreHost();
    DetailLevels edited = GetDefaultDetailFields();
    if (host && host->EditDetailFields(parent, edited))
        SetDefaultDetailFields(edited);
}
