#pragma once
// The lookup order that the subject, family and folder sources share: the precondition, the
// first-use load, an object qualifier, the computed fields (kind 0; an empty text falls through
// with the same name), the named fields and the detail chain. Each source supplies the steps.
#include "document/subjects/infosource.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"

class ObjectFieldsSource : public CInfoSource {
public:
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

protected:
    // `imageId` null: the object's own picture, which OwnImage asks of the document.
    ObjectFieldsSource(CTheDocument *document, CObjectID object, const CString *imageId);

    // Without an id only a folder source answers (a subject or family source needs its object).
    virtual bool NeedsId() const { return true; }
    // Reads the related ids and the detail values once.
    virtual void Load(CTheDocument &document) = 0;
    // The object's own picture (empty: none); asked after the load, at most once, and only for a
    // picture field when no picture was given.
    virtual CString OwnImage(CTheDocument &document) = 0;
    // A field of the related object the qualifier names ("folder", "family", "file").
    virtual bool GetQualifiedValue(CTheDocument &document, const CString &object, const CString &field, UINT32 flags,
                                   VARIANT *value, int kind) = 0;
    // The source's own computed fields beside the picture and order fields every object has.
    virtual bool OwnComputedText(CTheDocument &document, const CString &field, CString &text) = 0;
    // The named fields, then the detail chain ending at the document's own GetValue.
    virtual bool GetNamedOrDetailValue(CTheDocument &document, const CString &field, UINT32 flags, VARIANT *value,
                                       int kind) = 0;

    CObjectID m_object;

private:
    const CString &imageId(CTheDocument &document);

    CString m_imageId;
    bool m_imageKnown;
    bool m_loaded = false;
};
