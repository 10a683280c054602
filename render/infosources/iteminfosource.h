#pragma once
// The info source of one subject: the computed fields of its picture, home folder, first family and
// orders, its name, keys and height, and the detail chain through its own details, its home folder
// and that folder's parents, its family, the job and the document. Detail values are read on the
// first lookup and kept; names, counts, order texts and picture data are asked at every lookup.
#include "model/details/details.h"
#include "render/infosources/fieldlookup.h"
#include "render/infosources/objectfieldssource.h"

class CItemInfoSource : public ObjectFieldsSource {
public:
    // The source for the subject with that picture.
    CItemInfoSource(CTheDocument *document, const CString &itemId, const CString &imageId);
    // The source for the subject with its own picture (GetItemImage).
    CItemInfoSource(CTheDocument *document, const CString &itemId);

    // For a source asked once and then dropped: its home folder, family and job are read when the
    // lookup first needs them, which is then the same moment as the first lookup, so a field the
    // subject's own details answer reads nothing else.
    struct AskedOnce {};
    CItemInfoSource(CTheDocument *document, const CString &itemId, AskedOnce);

protected:
    void Load(CTheDocument &document) override;
    CString OwnImage(CTheDocument &document) override;
    bool GetQualifiedValue(CTheDocument &document, const CString &object, const CString &field, UINT32 flags,
                           VARIANT *value, int kind) override;
    bool OwnComputedText(CTheDocument &document, const CString &field, CString &text) override;
    bool GetNamedOrDetailValue(CTheDocument &document, const CString &field, UINT32 flags, VARIANT *value,
                               int kind) override;

private:
    bool namedText(CTheDocument &document, const CString &field, CString &text);
    // Each reads its part once, at its first call: the home folder's id, details and parent chain;
    // the family's id and details; the job's details.
    void readFolder(CTheDocument &document);
    void readFamily(CTheDocument &document);
    const CDetails &jobDetails(CTheDocument &document);

    bool m_askedOnce = false;
    bool m_exists = false;
    bool m_folderRead = false;
    bool m_familyRead = false;
    bool m_jobRead = false;
    CString m_folderId;
    CString m_familyId;
    CDetails m_itemDetails;
    CDetails m_folderDetails;
    CDetails m_familyDetails;
    CDetails m_jobDetails;
    infosource::FolderChain m_folders;
};
