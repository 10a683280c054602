#pragma once
// The info source of one subject: the computed fields of its picture, home folder, first family and
// orders, its name, keys and height, and the detail chain through its own details, its home folder
// and that folder's parents, its family, the job and the document. Detail values are read on the
// first lookup and kept; names, counts, order texts and picture data are asked at every lookup.
#include "model/details/details.h"
#include "render/infosources/fieldlookup.h"
#include "render/infosources/objectfieldssource.h"

#include <optional>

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
    // The home folder and its parent chain, the first family: each read once, when first needed.
    struct Folder {
        CString id;
        CDetails details;
        infosource::FolderChain chain;
    };
    struct Family {
        CString id;
        CDetails details;
    };

    bool namedText(CTheDocument &document, const CString &field, CString &text);
    Folder &folder(CTheDocument &document);
    const Family &family(CTheDocument &document);
    const CDetails &jobDetails(CTheDocument &document);
    const CDetails &itemDetails() const;
    // Whether the load found the subject in the document.
    bool exists() const { return m_itemDetails.has_value(); }

    bool m_askedOnce = false;
    // Read by the load, and only for a subject the document has: an empty set made and dropped
    // for every source would cost more than the look-up that reads it.
    std::optional<CDetails> m_itemDetails;
    std::optional<Folder> m_folder;
    std::optional<Family> m_family;
    std::optional<CDetails> m_jobDetails;
};
