/*
 * Runs the lookup shared by the sources of objects that have a picture and orders. GetValue loads
 * on the first call, sends qualified fields to the derived class, and otherwise tries computed
 * texts for kind 0 before named and detail fields. Loading waits for a lookup because a virtual
 * call from this constructor would not reach the derived class.
 */
#include "render/infosources/objectfieldssource.h"

#include "document/document.h"
#include "render/infosources/fieldlookup.h"

#include <utility>

// A null imageId means the picture is still to be found; a pointer to an empty id means there is
// none, and OwnImage is not asked.
ObjectFieldsSource::ObjectFieldsSource(CTheDocument *document, CObjectID object, const CString *imageId)
    : CInfoSource(document), m_object(std::move(object)), m_imageId(imageId ? *imageId : CString()),
      m_imageKnown(imageId != nullptr)
{
}

const CString &ObjectFieldsSource::imageId(CTheDocument &document)
{
    if (!m_imageKnown) {
        m_imageId = OwnImage(document);
        m_imageKnown = true;
    }
    return m_imageId;
}

bool ObjectFieldsSource::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    CTheDocument *document = GetDocument();
    if (!document || (NeedsId() && m_object.id.IsEmpty()))
        return false;
    if (!m_loaded) {
        m_loaded = true; // set even when the object does not exist
        Load(*document);
    }
    if (object)
        return GetQualifiedValue(*document, *object, field, flags, value, kind);
    if (kind == 0) {
        CString text;
        // A field recognised with an empty text is not an answer here, so GetNamedOrDetailValue
        // still gets to search for it.
        if ((OwnComputedText(*document, field, text) ||
             infosource::ObjectComputedText(*document, m_object, [&] { return imageId(*document); }, field, text)) &&
            !text.IsEmpty()) {
            infosource::PutText(value, text);
            return true;
        }
    }
    return GetNamedOrDetailValue(*document, field, flags, value, kind);
}
