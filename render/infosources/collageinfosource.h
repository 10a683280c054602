#pragma once
// The info source of a collage page's pictures: their numbers, tags and file names joined with
// ", " (empty slots skipped), the folder they all share, a value every picture gives alike, and the
// detail chain through the shared folder and its parents, the job and the document.
#include "document/subjects/infosource.h"
#include "model/details/details.h"
#include "render/infosources/fieldlookup.h"

#include <QList>

class CCollageInfoSource : public CInfoSource {
public:
    // The pictures in slot order; an empty id is an empty slot. The source shares the caller's list
    // (QList copies on write).
    CCollageInfoSource(CTheDocument *document, const QList<CString> &imageIds);

    // Qualifiers: "folder" asks the shared folder's details, "file" the job's, any other is asked of
    // every picture (GetCommonImageValue). Flags and kind go unchanged to every lookup.
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

    // The value every picture of the collage gives (a CImageInfoSource per picture, empty slots
    // included): found only when all are found with equal values (same type and contents, strings
    // byte for byte); not found for an empty collage.
    bool GetCommonImageValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind);

private:
    void load(CTheDocument &document);
    // The picture fields joined over the filled slots; false for another field.
    bool joinedText(CTheDocument &document, const CString &field, CString &text);

    QList<CString> m_imageIds;
    CString m_folderId;
    CDetails m_folderDetails;
    CDetails m_jobDetails;
    infosource::FolderChain m_folders;
    bool m_loaded = false;
};
