/*
 * Keeps one process-wide factory and makes info sources through it, falling back on a source that
 * hands each request on to the document.
 */
#include "document/subjects/objectinfosource.h"

#include "document/document.h"

namespace {

ObjectInfoSourceFactory &registeredFactory()
{
    static ObjectInfoSourceFactory factory;
    return factory;
}

// Answers every request with the document's own fields.
class DocumentFieldsSource : public CInfoSource {
public:
    explicit DocumentFieldsSource(CTheDocument &document) : CInfoSource(&document) {}
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override
    {
        return GetDocument()->GetValue(object, field, flags, value, kind);
    }
};

} // namespace

ObjectInfoSourceFactory RegisterObjectInfoSourceFactory(ObjectInfoSourceFactory factory)
{
    // After the swap the parameter holds the replaced factory.
    std::swap(registeredFactory(), factory);
    return factory;
}

std::unique_ptr<CInfoSource> MakeObjectInfoSource(CTheDocument &document, const CObjectID &object,
                                                  const CString *imageId)
{
    // The condition tests the function object itself, so an empty factory is never called, which
    // would throw; a null source falls through to the document's.
    if (const ObjectInfoSourceFactory &factory = registeredFactory())
        if (std::unique_ptr<CInfoSource> source = factory(document, object, imageId))
            return source;
    return std::make_unique<DocumentFieldsSource>(document);
}
