/*
 * Opens a picture file through COM objects made for the one call, loads it at a fixed colour depth
 * and then looks for a barcode. A sink connected to the picture turns the component's read events
 * into percentages, and the caller's answer goes back as continue or stop. The picture object
 * supplies the pixels and its own barcode, while the separate file object supplies the image sizes
 * and the Exif tags.
 */
#include "images/import/importfileread.h"

#include "foundation/graphics/bitmapobject.h"
#include "images/import/importbarcode.h"
#include "images/percentbar.h"
#include "imaging/include/hvz/bitmapevents.h"
#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/include/hvz/imagebarcode.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/com/connectionpoints.h"
#include "platform/com/variant.h"

#include <optional>

namespace {

constexpr LONG kColourBits = 24;

// A new object of the class offering I; null when it does not offer I; other failures raise.
template <class I> ComPtr<I> createObject(REFCLSID clsid)
{
    ComPtr<IUnknown> object;
    // The object is made as IUnknown and run before it is asked for I, so a missing interface can
    // be told from a failed creation.
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(object.put()));
    if (SUCCEEDED(hr))
        hr = OleRun(object.get());
    ComCheck(hr);
    ComPtr<I> out;
    hr = object.query(out);
    if (FAILED(hr) && hr != E_NOINTERFACE)
        RaiseComError(hr);
    return out;
}

// Treats E_NOINTERFACE as a plain answer: null then means the feature is not offered, while any
// other failure raises.
template <class I, class From> ComPtr<I> optionalInterface(const ComPtr<From> &from)
{
    ComPtr<I> out;
    const HRESULT hr = from.query(out);
    if (FAILED(hr) && hr != E_NOINTERFACE)
        RaiseComError(hr);
    return out;
}

// The reader's progress sink: each read step as a percent of the file, answered by the caller.
class ProgressSink : public ComObject<IBitmapEvents> {
public:
    explicit ProgressSink(const ImportReadProgress &progress) : m_progress(progress) {}

    BOOL Notify(LONG) override { return 1; }
    BOOL ReadProgress(IBitmap *, LONG done, LONG total, LONG, LONG, LONG, LONG, LONG, intptr_t) override
    {
        // The product is made in 64 bits because a large count times the percent factor can pass
        // the range of LONG; a total of 0 reports 0.
        const int percent = total > 0 ? int(qint64(done) * kPercent / total) : 0;
        // An empty callback lets the read go on.
        return !m_progress || m_progress(percent) ? 1 : 0;
    }
    BOOL WriteProgress(LONG, LONG, LONG, LONG, LONG, intptr_t) override { return 1; }

private:
    // Held by reference, so the callback must outlive the sink.
    const ImportReadProgress &m_progress;
};

// The sink connected to the picture's progress point for the scope; nothing when the picture offers
// no point or refuses the connection.
class ProgressConnection {
public:
    ProgressConnection(const ComPtr<IBitmap> &picture, IBitmapEvents *sink)
    {
        const ComPtr<IConnectionPointContainer> container = optionalInterface<IConnectionPointContainer>(picture);
        if (!container || FAILED(container->FindConnectionPoint(IID_IBitmapEvents, m_point.put())))
            return;
        // A refused connection clears the point, so the destructor does not call Unadvise with a
        // cookie it never got.
        if (FAILED(m_point->Advise(sink, &m_cookie)))
            m_point.reset();
    }
    ~ProgressConnection()
    {
        if (m_point)
            m_point->Unadvise(m_cookie);
    }
    ProgressConnection(const ProgressConnection &) = delete;
    ProgressConnection &operator=(const ProgressConnection &) = delete;

private:
    ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

// The largest picture of a file holding several (a tie keeps the earlier).
CSize largestImage(IBitmapFile *file, LONG count)
{
    CSize wanted;
    LONG w = 0;
    LONG h = 0;
    // The file's own width and height are the starting value, and a listed image replaces it when
    // its area is strictly larger. Areas are compared in 64 bits: 50000 by 50000 is 2,500,000,000,
    // above the largest signed 32-bit value.
    ComCheck(file->GetWidth(&w));
    ComCheck(file->GetHeight(&h));
    wanted = CSize(w, h);
    for (LONG i = 0; i < count; ++i) {
        CSize size;
        ComCheck(file->GetImageSize(i, &size));
        if (qint64(size.cx) * size.cy > qint64(wanted.cx) * wanted.cy)
            wanted = size;
    }
    return wanted;
}

// The text of an Exif tag; nothing when absent or not text.
bool tagText(IImageMetadata *metadata, LONG tag, CString &text)
{
    Variant value;
    if (metadata->GetTag(tag, &value) != S_OK || value.vt != VT_BSTR)
        return false;
    text = BstrToCString(value.bstrVal);
    return true;
}

CString exifBarcode(const ComPtr<IBitmapFile> &file)
{
    const ComPtr<IImageMetadata> metadata = optionalInterface<IImageMetadata>(file);
    if (!metadata)
        return CString();
    CString barcode;
    CString text;
    if (tagText(metadata.get(), EXIF_TAG_USER_COMMENT, text))
        barcode = UserCommentBarcode(text);
    // An Auxiliary item that is present but empty also replaces the UserComment's barcode, leaving
    // none.
    if (tagText(metadata.get(), EXIF_TAG_IMAGE_DESCRIPTION, text))
        if (const std::optional<CString> auxiliary = ImageDescriptionBarcode(text))
            barcode = *auxiliary;
    return barcode;
}

CString pictureBarcode(const ComPtr<IBitmap> &picture)
{
    const ComPtr<IImageBarcode> reader = optionalInterface<IImageBarcode>(picture);
    if (!reader)
        return CString();
    BSTR text = nullptr;
    ComCheck(reader->GetBarcode(&text));
    const CString barcode = BstrToCString(text);
    SysFreeString(text);
    return barcode;
}

} // namespace

ImportFileRead LoadImageFile(const CString &path, const ImportReadOptions &options, const ImportReadProgress &progress)
{
    ImportFileRead result;
    ComPtr<IBitmap> picture = CreateBitmapObject();
    const ComPtr<IBitmapFile> file = createObject<IBitmapFile>(CLSID_BitmapFile);
    // Anything but S_OK, other success codes included, counts as not opened and leaves both
    // picture and barcode empty.
    if (!picture || !file || file->Open(path) != S_OK)
        return result;
    ComCheck(picture->Initialize(0));
    ComCheck(picture->PrepareLoad(0, 0));

    LONG size = 0;
    ComCheck(file->GetSize(&size));
    // Whole steps: 100000 bytes give 3, and 32767 bytes give 0, for which no sink is connected.
    const LONG steps = size / kImportProgressStepBytes;
    bool read = false;
    {
        const ComPtr<ProgressSink> sink = MakeCom<ProgressSink>(progress);
        // Declared after the sink so that it is destroyed first: the sink is disconnected before
        // this scope lets go of it. Both are gone before the barcode is looked for.
        std::optional<ProgressConnection> connection;
        if (steps > 0) {
            ComCheck(picture->SetProgressEvents(steps, 0));
            connection.emplace(picture, sink.get());
        }
        LONG count = 0;
        ComCheck(file->GetImageCount(&count));
        HRESULT hr = S_OK;
        if (count < 2)
            hr = picture->LoadFile(path, kColourBits);
        else
            hr = picture->LoadFileImage(path, largestImage(file.get(), count), kColourBits);
        // A read the progress answer stopped gives nothing more; other failures raise.
        if (hr == E_ABORT)
            return result;
        ComCheck(hr);
        // A success code other than S_OK gives no picture but still lets the barcode probes below
        // run.
        read = hr == S_OK;
    }
    if (options.useBarcode)
        result.barcode = pictureBarcode(picture);
    if (options.useExif && result.barcode.IsEmpty())
        result.barcode = exifBarcode(file);
    if (read)
        result.picture = picture;
    return result;
}
