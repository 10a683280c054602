// ImageDocument, part: its stored body and IPersistStream.
#include "imaging/src/designs/hvzd.h"
#include "imaging/src/designs/imagedocument.h"

namespace imaging {

// The map iterates in name order, which loadOwn relies on when it checks the names it reads back.
void ImageDocument::saveOwn(StoredBodyWriter &out) const
{
    out.data.put<uint32_t>(uint32_t(m_entries.size()));
    for (const Entry &e : m_entries) {
        out.variant(e.key);
        out.data.putText(e.name);
        out.frame(e.frame);
        out.region(e.region);
        out.ref(e.item.get());
    }
    out.data.put<uint32_t>(uint32_t(m_named.size()));
    for (const auto &[name, item] : m_named) {
        out.data.putText(name);
        out.ref(item.get());
    }
}

void ImageDocument::loadOwn(StoredBodyReader &in)
{
    // With 116 bytes left a count of 2 passes and 3 is refused, before any entry is read.
    const uint32_t entries = in.data.get<uint32_t>();
    // An entry takes 58 bytes at least (key, name, frame, clip kind), which bounds the count.
    if (entries > uint32_t(in.data.left() / 58))
        in.damaged();
    for (uint32_t i = 0; i < entries; ++i) {
        Entry e;
        e.key = in.variant();
        e.name = in.data.text();
        e.frame = in.frame();
        e.region = in.region();
        e.item = in.refAs<IImage>();
        if (!e.item)
            in.damaged();
        insertEntry(m_entries.size(), std::move(e));
    }
    const uint32_t named = in.data.get<uint32_t>();
    QString previous;
    for (uint32_t i = 0; i < named; ++i) {
        QString name = in.data.text();
        ComPtr<IImage> item = in.refAs<IImage>();
        // Names must rise strictly: a, b, b fails at the second b, so the emplace below never
        // meets a name already read.
        if (!item || (i > 0 && !(previous < name)))
            in.damaged();
        // Comes before the emplace, which moves the pointer out of item.
        hold(item.get());
        m_named.emplace(name, std::move(item));
        previous = std::move(name);
    }
}

// Lets the old content go before moving the new in, so Load calls it only once the stored design
// has been read in full.
void ImageDocument::takeOver(ImageDocument &loaded, const LoadedItems &made)
{
    letGoOfAll();
    m_entries = std::move(loaded.m_entries);
    m_named = std::move(loaded.m_named);
    loaded.m_entries.clear();
    loaded.m_named.clear();
    m_index.dropped();
    loaded.m_index.dropped();
    // Runs once per holding, so an item that is both an entry and a named object is moved twice;
    // an image with no design item behind it is skipped.
    const auto relink = [&](IImage *image) {
        const auto found = made.find(image);
        if (DesignItem *item = found != made.end() ? found->second : designItemOf(image))
            item->moveContainer(&loaded, this);
    };
    for (const Entry &e : m_entries)
        relink(e.item.get());
    for (const auto &named : m_named)
        relink(named.second.get());
    m_size = loaded.m_size;
    m_identity = loaded.m_identity;
    m_properties = std::move(loaded.m_properties);
    m_fillMode = loaded.m_fillMode;
}

HRESULT ImageDocument::GetClassID(CLSID *pClassID)
{
    return guarded<IPersistStream>([&] {
        requirePointer(pClassID);
        *pClassID = kClassId;
        return S_OK;
    });
}

HRESULT ImageDocument::IsDirty()
{
    return m_dirty ? S_OK : S_FALSE;
}

// Reads into a separate document, kept alive by top, so a failed read or a top object of another
// class is raised before this document is touched.
HRESULT ImageDocument::Load(IStream *pStm)
{
    return guarded<IPersistStream>([&] {
        requirePointer(pStm);
        LoadedItems made;
        const ComPtr<IImage> top = loadDesign(pStm, &made);
        auto *loaded = dynamic_cast<ImageDocument *>(top.get());
        if (!loaded)
            fail(HR_ERROR_INVALID_DATA, QStringLiteral("The stored design is not a document."));
        takeOver(*loaded, made);
        // changed() marks the design dirty, so the flag is cleared after it.
        changed();
        m_dirty = false;
        return S_OK;
    });
}

HRESULT ImageDocument::Save(IStream *pStm, BOOL fClearDirty)
{
    return guarded<IPersistStream>([&] {
        requirePointer(pStm);
        // A failure is raised here, so a failed save leaves the dirty flag alone.
        saveDesign(pStm, this);
        if (fClearDirty)
            m_dirty = false;
        return S_OK;
    });
}

HRESULT ImageDocument::GetSizeMax(ULARGE_INTEGER *pcbSize)
{
    return guarded<IPersistStream>([&] {
        requirePointer(pcbSize);
        // Builds the whole stored form to measure it, so the size is exact for the design as it
        // stands.
        pcbSize->QuadPart = quint64(designBytes(this).size());
        return S_OK;
    });
}

} // namespace imaging
