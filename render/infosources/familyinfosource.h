#pragma once
// The info source of one family: the computed fields of its picture, home folder, family set and
// orders, its name and keys, and the detail chain through its own details, its home folder and
// that folder's parents, the job and the document. Detail values are read on the first lookup.
#include "model/details/details.h"
#include "render/infosources/fieldlookup.h"
#include "render/infosources/objectfieldssource.h"

class CFamilyInfoSource : public ObjectFieldsSource {
public:
    // The source for the family with that picture.
    CFamilyInfoSource(CTheDocument *document, const CString &familyId, const CString &imageId);
    // The source for the family with its own picture (GetFamilyImage).
    CFamilyInfoSource(CTheDocument *document, const CString &familyId);

protected:
    void Load(CTheDocument &document) override;
    CString OwnImage(CTheDocument &document) override;
    bool GetQualifiedValue(CTheDocument &document, const CString &object, const CString &field, UINT32 flags,
                           VARIANT *value, int kind) override;
    bool OwnComputedText(CTheDocument &document, const CString &field, CString &text) override;
    bool GetNamedOrDetailValue(CTheDocument &document, const CString &field, UINT32 flags, VARIANT *value,
                               int kind) override;

private:
    bool m_exists = false;
    CString m_setId;
    CString m_folderId;
    CDetails m_familyDetails;
    CDetails m_folderDetails;
    CDetails m_jobDetails;
    infosource::FolderChain m_folders;
};
