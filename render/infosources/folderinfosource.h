#pragma once
// The info source of one folder: the computed fields of its picture, orders and subject and family
// counts, its name and key, and the detail chain through its own details and its parents', the
// job and the document. Detail values are read on the first lookup and kept.
#include "model/details/details.h"
#include "render/infosources/fieldlookup.h"
#include "render/infosources/objectfieldssource.h"

class CFolderInfoSource : public ObjectFieldsSource {
public:
    // The source for the folder with that picture.
    CFolderInfoSource(CTheDocument *document, const CString &folderId, const CString &imageId);
    // The source for the folder with its own picture (GetFolderImage).
    CFolderInfoSource(CTheDocument *document, const CString &folderId);

protected:
    bool NeedsId() const override { return false; }
    void Load(CTheDocument &document) override;
    CString OwnImage(CTheDocument &document) override;
    bool GetQualifiedValue(CTheDocument &document, const CString &object, const CString &field, UINT32 flags,
                           VARIANT *value, int kind) override;
    bool OwnComputedText(CTheDocument &document, const CString &field, CString &text) override;
    bool GetNamedOrDetailValue(CTheDocument &document, const CString &field, UINT32 flags, VARIANT *value,
                               int kind) override;

private:
    CDetails m_folderDetails;
    CDetails m_jobDetails;
    infosource::FolderChain m_folders;
};
