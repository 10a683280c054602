#pragma once
// A provider of named field values for template text. Page text names a field, optionally after an
// object qualifier ("@folder:name"), and a page asks its info sources in turn until one answers.
// Sources that do not know a field fall back on the job's document, itself an info source.
#include "imaging/include/hvz/image.h"
#include "platform/text/cstring.h"
#include "platform/types.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

class CTheDocument;
class CInfoPage;
struct ItemProperties;

class CInfoSource {
public:
    // The document is not owned; it may be null.
    explicit CInfoSource(CTheDocument *document) : m_document(document) {}
    virtual ~CInfoSource() = default;

    CTheDocument *GetDocument() const { return m_document; }

    // Arguments of the lookups: object is the qualifier, null for the source's own object; field the
    // name without "@", quotes or "?"; flags bit 0x01 the name was quoted, 0x02 it began with "?",
    // 0x10 passed through to the loading of picture files; value is filled by the source (the caller
    // gives it empty); kind 0 asks for text, 1 for an object (a picture as VT_UNKNOWN). True when
    // found; an unknown qualifier or field answers false, never an error.
    virtual bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field,
                              UINT32 flags, VARIANT *value, int kind)
    {
        (void)properties;
        return GetValue(object, field, flags, value, kind);
    }
    virtual bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) = 0;

    // The records of a source that repeats over several (repeat sections of text items).
    virtual bool IsMultiple() { return false; }
    virtual void Rewind() {}
    virtual bool NextRecord() { return false; }
    virtual bool IsRowBreak() { return false; }
    virtual CString GetRowHeader() { return CString(); }
    virtual CString GetRowTrailer() { return CString(); }
    virtual void EndRecords() {}
    // The page that a page-area item of a design shows; null by default.
    virtual CInfoPage *GetEmbeddedPage(INT32 kind, const CString &name, const ItemProperties *properties)
    {
        (void)kind, (void)name, (void)properties;
        return nullptr;
    }

private:
    CTheDocument *m_document;
};

// A page as the info sources hand it on to the page areas of designs: a source that also gives its
// picture for a page mode (0 display, 1 preview, 2 final).
class CInfoPage : public CInfoSource {
public:
    using CInfoSource::CInfoSource;
    // Null when the page has no picture for the mode.
    virtual ComPtr<IImage> GetComposition(INT32 mode) = 0;
};
