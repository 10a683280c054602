/*
 * Puts the COM interfaces of the picture object on top of one PictureState. Most methods check
 * their arguments inside guarded, pass the work to the state or a helper and return S_OK; helpers
 * report refusals through fail. Loading decodes into a local Picture and gives it to the state
 * together with an identity only at the end, so input that cannot be decoded does not replace the
 * current picture. Methods that return a picture build a separate Bitmap, and GetDC and ReleaseDC
 * form a pair around a lent device context.
 */
#include "imaging/src/pictures/bitmap.h"

#include "imaging/src/barcodes/barcodereader.h"
#include "imaging/src/codecs/bmpfile.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/codecs/jpegfile.h"
#include "imaging/src/filters/masks.h"
#include "imaging/src/pictures/persistedpicture.h"
#include "imaging/src/pictures/picturedraw.h"
#include "imaging/src/codecs/picturefile.h"
#include "imaging/src/pictures/samples.h"

#include <cmath>
#include <limits>

namespace imaging {

namespace {

QString pathText(LPCWSTR path)
{
    requirePointer(path);
    return QString::fromUtf16(path);
}

// The flags are the bits per pixel wanted: 8 asks for grey, 24 for colour, and 0 leaves the choice
// to the stored image. Any other value is refused, 32 included.
ColourMode colourMode(LONG flags)
{
    switch (flags) {
    case 0:
        return ColourMode::AsStored;
    case 8:
        return ColourMode::Grey;
    case 24:
        return ColourMode::Colour;
    default:
        fail(E_INVALIDARG, QStringLiteral("The picture cannot be loaded with the flags %1.").arg(flags));
    }
}

// The picture object behind an argument; other implementations of IBitmap are refused.
const PictureState &stateOf(IBitmap *picture)
{
    requirePointer(picture);
    const Bitmap *bitmap = Bitmap::of(picture);
    if (!bitmap)
        fail(E_INVALIDARG, QStringLiteral("The picture is not one of the image component."));
    return bitmap->state();
}

// Reads a stream from its position to its end.
QByteArray readToEnd(IStream *stream)
{
    constexpr ULONG kSlice = 1 << 20;
    QByteArray bytes;
    for (;;) {
        const int at = bytes.size();
        // Sizes are ints and a full slice is added before each read, so the sum has to fit: beyond
        // 2147483647 - 1048576 = 2146435071 bytes the stream is refused instead of letting the
        // addition overflow.
        if (at > std::numeric_limits<int>::max() - int(kSlice))
            fail(E_OUTOFMEMORY, QStringLiteral("The picture in the stream is too large."));
        bytes.resize(at + int(kSlice));
        ULONG got = 0;
        const HRESULT hr = stream->Read(bytes.data() + at, kSlice, &got);
        if (FAILED(hr))
            fail(hr, QStringLiteral("The picture could not be read from the stream."));
        // Cuts the slice back to what arrived. A stream of 1.5 MiB that fills each request gives
        // 1048576 and then 524288 bytes; the loop ends there if the stream answers S_FALSE, else
        // on the next read, which gets 0. A short read with S_OK is not taken for the end.
        bytes.resize(at + int(got));
        if (got == 0 || hr == S_FALSE)
            return bytes;
    }
}

// VARIANT_TRUE is -1, so a plain conversion of the bool, which gives 1, would not compare equal to
// it.
VARIANT_BOOL variantBool(bool b)
{
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

// Initialize and its aliases on the other interfaces.
void resetOptions(PictureState &state, LONG options)
{
    if (options != 0)
        fail(E_INVALIDARG, QStringLiteral("The picture has no option %1.").arg(options));
    state.resetOptions();
}

// LoadFromStream and its alias on IBitmapFileStream.
void loadFromStream(PictureState &state, IStream *stream, LONG flags)
{
    requirePointer(stream);
    // Flags are checked before the stream is touched, so a refused call leaves its position alone.
    const ColourMode mode = colourMode(flags);
    const QByteArray bytes = readToEnd(stream);
    Picture loaded;
    QString why;
    if (!readPictureBytes(bytes, mode, PictureBytes::Stream, loaded, &why))
        fail(HR_ERROR_INVALID_DATA, QStringLiteral("The stream holds no readable picture: %1").arg(why));
    // The identity comes from the bytes as read, not from the decoded pixels.
    state.loaded(std::move(loaded), bytesIdentity(bytes));
}

} // namespace

HRESULT Bitmap::Initialize(LONG options)
{
    return guarded([&] {
        resetOptions(m_state, options);
        return S_OK;
    });
}

HRESULT Bitmap::PrepareLoad(LONG form, LONG level)
{
    return guarded([&] {
        jpegQuality(level); // refuses a level above 100
        m_state.setPersistOptions(form, level);
        return S_OK;
    });
}

HRESULT Bitmap::GetWidth(LONG *width)
{
    return guarded([&] {
        requirePointer(width);
        *width = m_state.width();
        return S_OK;
    });
}

HRESULT Bitmap::GetHeight(LONG *height)
{
    return guarded([&] {
        requirePointer(height);
        *height = m_state.height();
        return S_OK;
    });
}

HRESULT Bitmap::LoadFile(LPCWSTR path, LONG flags)
{
    return guarded([&] {
        const QString file = pathText(path);
        Picture loaded;
        QString why;
        if (!readPictureFile(file, colourMode(flags), loaded, fileProgress(), &why))
            refuseLoad(why);
        // Runs only after a successful read. The flags go into the identity along with the file,
        // because they decide how its pixels were turned into a picture.
        m_state.loaded(std::move(loaded), fileIdentity(file, flags));
        return S_OK;
    });
}

HRESULT Bitmap::LoadFileImage(LPCWSTR path, CSize size, LONG flags)
{
    return guarded([&] {
        const QString file = pathText(path);
        Picture loaded;
        QString why;
        if (!readPictureFileImage(file, QSize(size.cx, size.cy), colourMode(flags), loaded, fileProgress(), &why))
            refuseLoad(why);
        // Builds on the identity LoadFile would give and adds the method name and the requested
        // size, since the size affects which pixels result.
        m_state.loaded(std::move(loaded), derivedIdentity(fileIdentity(file, flags), "LoadFileImage",
                                                          identityArguments({size.cx, size.cy})));
        return S_OK;
    });
}

HRESULT Bitmap::SaveFile(LPCWSTR path, LONG type, LONG bits, LONG quality)
{
    return guarded([&] {
        const QString file = pathText(path);
        writePictureFile(file, type, bits, quality, m_state.picture(), fileProgress());
        return S_OK;
    });
}

HRESULT Bitmap::SaveToStream(IStream *stream, LONG type, LONG bits, LONG quality)
{
    return guarded([&] {
        requirePointer(stream);
        // The whole file is encoded in memory before writeToStream is called, so a picture that
        // cannot be encoded leaves the stream unwritten.
        writeToStream(stream, encodePictureFile(type, bits, quality, m_state.picture()));
        return S_OK;
    });
}

// The unnamed flag is ignored: nothing in this object changes when it is saved.
HRESULT Bitmap::Save(IStream *stream, BOOL)
{
    return guarded([&] {
        requirePointer(stream);
        savePersistedPicture(stream, m_state);
        return S_OK;
    });
}

HRESULT Bitmap::Load(IStream *stream, LONG reserved)
{
    return guarded([&] {
        requirePointer(stream);
        if (reserved != 0)
            fail(E_INVALIDARG, QStringLiteral("The picture cannot be loaded with the option %1.").arg(reserved));
        PictureIdentity identity;
        // Reading the record also fills in the identity, which is passed on as it is. The state
        // receives both through restored, where the methods that decode picture files use loaded.
        Picture loaded = loadPersistedPicture(stream, &identity);
        m_state.restored(std::move(loaded), identity);
        return S_OK;
    });
}

HRESULT Bitmap::Create(LONG width, LONG height, LONG bits, LONG reserved)
{
    return guarded([&] {
        if (reserved != 0)
            fail(E_INVALIDARG, QStringLiteral("A picture cannot be created with the option %1.").arg(reserved));
        m_state.create(width, height, bits);
        return S_OK;
    });
}

HRESULT Bitmap::CopyFrom(IBitmap *source)
{
    return guarded([&] {
        // The source may be this same object, in which case copyFrom receives a reference to
        // m_state itself. The same holds for CopyRect below.
        m_state.copyFrom(stateOf(source));
        return S_OK;
    });
}

HRESULT Bitmap::CopyRect(IBitmap *source, const CRect *rect)
{
    return guarded([&] {
        const PictureState &from = stateOf(source);
        requirePointer(rect);
        m_state.copyRect(from, *rect);
        return S_OK;
    });
}

// Answers whether the picture still carries the encoded bytes it was decoded from; no pixels or
// planes are examined.
HRESULT Bitmap::HasExtraPlane(VARIANT_BOOL *kept)
{
    return guarded([&] {
        requirePointer(kept);
        *kept = variantBool(!m_state.content().source.bytes.isEmpty());
        return S_OK;
    });
}

HRESULT Bitmap::Invert()
{
    return guarded([&] {
        m_state.invert();
        return S_OK;
    });
}

HRESULT Bitmap::MakeGrey()
{
    return guarded([&] {
        m_state.makeGrey();
        return S_OK;
    });
}

// Resize and Resample make the same call and differ only in the filter: bilinear here, the quality
// filter there.
HRESULT Bitmap::Resize(LONG width, LONG height, LONG bits)
{
    return guarded([&] {
        m_state.scale(width, height, bits, ScaleFilter::Bilinear);
        return S_OK;
    });
}

HRESULT Bitmap::Resample(LONG width, LONG height, LONG bits)
{
    return guarded([&] {
        m_state.scale(width, height, bits, ScaleFilter::Quality);
        return S_OK;
    });
}

HRESULT Bitmap::ReduceToPixels(LONG pixels, LONG bits)
{
    return guarded([&] {
        m_state.reduceToPixels(pixels, bits);
        return S_OK;
    });
}

HRESULT Bitmap::HasMask(VARIANT_BOOL *has)
{
    return guarded([&] {
        requirePointer(has);
        *has = variantBool(!m_state.content().mask.isNull());
        return S_OK;
    });
}

HRESULT Bitmap::ClearMask()
{
    return guarded([&] {
        m_state.clearMask();
        return S_OK;
    });
}

HRESULT Bitmap::SetMaskHue(float hue, float tolerance, float softness, float low, float high)
{
    return guarded([&] {
        // The five values are passed by position, so their order here has to follow the members of
        // the type that setMaskHue takes.
        m_state.setMaskHue({hue, tolerance, softness, low, high});
        return S_OK;
    });
}

HRESULT Bitmap::SetMaskColor(LONG colour)
{
    return guarded([&] {
        m_state.setMaskColour(colour);
        return S_OK;
    });
}

// A null mask is a valid argument and removes the current one, as ClearMask does. Any other
// argument has to be a picture of this component, or stateOf refuses it.
HRESULT Bitmap::SetMask(IBitmap *mask)
{
    return guarded([&] {
        if (mask)
            m_state.setMask(stateOf(mask));
        else
            m_state.clearMask();
        return S_OK;
    });
}

// A mask picture is grey in mask polarity already when it comes from GetMask; the writer of soft
// masks inverts grey images itself, so inverting here would invert every mask it writes.
HRESULT Bitmap::PrepareMask()
{
    return guarded([&] {
        m_state.makeGrey();
        return S_OK;
    });
}

HRESULT Bitmap::Process(IBitmapProcess *processor, LONG mode)
{
    return guarded([&] {
        requirePointer(processor);
        if (mode != 1)
            fail(E_INVALIDARG, QStringLiteral("The picture cannot be processed in mode %1.").arg(mode));
        m_state.process(processor);
        return S_OK;
    });
}

// The same turn as RotateFill with the fill fixed to white, 0xFFFFFF.
HRESULT Bitmap::Rotate(double t)
{
    return guarded([&] {
        m_state.rotate(t, 0xFFFFFF);
        return S_OK;
    });
}

// FlipY and FlipX share one state method; the bool alone selects the direction, true being FlipX.
HRESULT Bitmap::FlipY()
{
    return Object::guarded<IBitmapTransform>([&] {
        m_state.flip(false);
        return S_OK;
    });
}

HRESULT Bitmap::FlipX()
{
    return Object::guarded<IBitmapTransform>([&] {
        m_state.flip(true);
        return S_OK;
    });
}

HRESULT Bitmap::Sharpen(USHORT kernel, USHORT strength)
{
    return Object::guarded<IBitmapTransform>([&] {
        m_state.sharpen(kernel, strength);
        return S_OK;
    });
}

HRESULT Bitmap::RotateFill(double t, LONG reserved, LONG fill)
{
    return Object::guarded<IBitmapRotator>([&] {
        if (reserved != 0)
            fail(E_INVALIDARG, QStringLiteral("The reserved argument of a turn must be 0."));
        // Only 24-bit colours pass. The lower bound matters because of the cast below: -1 would
        // otherwise become 4294967295.
        if (fill < 0 || fill > 0xFFFFFF)
            fail(E_INVALIDARG, QStringLiteral("%1 is not a colour.").arg(fill));
        m_state.rotate(t, uint32_t(fill));
        return S_OK;
    });
}

// A picture without a mask is not an error: handOut gets an empty picture, sets the result to null
// and the call still returns S_OK, so callers have to test the pointer. A mask that exists is
// handed out as a new picture with this picture's resolution.
HRESULT Bitmap::GetMask(IBitmap **mask)
{
    return Object::guarded<IBitmapMask>([&] {
        const Picture &picture = m_state.content();
        handOut(picture.mask.isNull() ? Picture() : pictureOfMask(picture.mask, picture.dpiX1000, picture.dpiY1000),
                mask);
        return S_OK;
    });
}

HRESULT Bitmap::SetSaturation(float factor)
{
    return Object::guarded<IBitmapAdjust>([&] {
        m_state.setSaturation(factor);
        return S_OK;
    });
}

HRESULT Bitmap::GetTransparencyKind(LONG *kind)
{
    return Object::guarded<IBitmapAdjust>([&] {
        requirePointer(kind);
        *kind = m_state.content().transparency.kind;
        return S_OK;
    });
}

HRESULT Bitmap::GetTransparencyColour(LONG *colour)
{
    return Object::guarded<IBitmapAdjust>([&] {
        requirePointer(colour);
        *colour = LONG(m_state.content().transparency.colour); // kNoColour reads as -1
        return S_OK;
    });
}

// Hands out the mask recorded with the transparency information, which is a different image from
// the one GetMask returns. Without one the result is null and S_OK, as there.
HRESULT Bitmap::GetTransparencyMask(IBitmap **mask)
{
    return Object::guarded<IBitmapAdjust>([&] {
        const Picture &picture = m_state.content();
        const QImage &recorded = picture.transparency.mask;
        handOut(recorded.isNull() ? Picture() : pictureOfMask(recorded, picture.dpiX1000, picture.dpiY1000), mask);
        return S_OK;
    });
}

HRESULT Bitmap::ApplyTable(VARIANT table)
{
    return Object::guarded<IBitmapLut>([&] {
        m_state.applyTable(table);
        return S_OK;
    });
}

// S_FALSE tells the caller that applyKeyProfile returned false. It still counts as success for the
// SUCCEEDED macro, so callers have to compare the value itself.
HRESULT Bitmap::ApplyProfile(BSTR profile)
{
    return Object::guarded<IBitmapChromaKey>(
        [&] { return m_state.applyKeyProfile(BstrToQString(profile)) ? S_OK : S_FALSE; });
}

HRESULT Bitmap::ApplySamples(BSTR opaque, BSTR garbage, double turns)
{
    return Object::guarded<IBitmapChromaKeySamples>([&] {
        // Refuses NaN and the infinities, which would otherwise pass through the arithmetic below
        // into the key areas.
        if (!std::isfinite(turns))
            fail(E_INVALIDARG, QStringLiteral("The turn is not a number."));
        KeyAreas areas;
        areas.protect = readKeyAreas(BstrToQString(opaque));
        areas.garbage = readKeyAreas(BstrToQString(garbage));
        // Zero stays 0 and any other turn is stored one higher: 0.25 becomes 1.25.
        areas.footprintTurns = turns == 0 ? 0 : turns + 1;
        m_state.applyKeyAreas(areas);
        return S_OK;
    });
}

HRESULT Bitmap::GetSample(const CRect *rect, VARIANT *sample)
{
    return Object::guarded<IBitmapSampler>([&] {
        requirePointer(rect);
        requirePointer(sample);
        m_state.requirePicture();
        // Taken before the variant is touched, so a rectangle that takeSample refuses leaves the
        // caller's variant as it was.
        SAFEARRAY *array = takeSample(m_state.picture().pixels, *rect);
        // VariantInit only marks the variant empty and frees nothing it held before. Afterwards it
        // owns the array of 32-bit integers, which the caller releases with VariantClear.
        VariantInit(sample);
        sample->vt = VT_ARRAY | VT_I4;
        sample->parray = array;
        return S_OK;
    });
}

HRESULT Bitmap::SetResolution(double x, double y)
{
    return Object::guarded<IBitmapResolution>([&] {
        m_state.setResolution(x, y);
        return S_OK;
    });
}

// The text is a newly allocated BSTR, which the caller frees with SysFreeString.
HRESULT Bitmap::GetBarcode(BSTR *text)
{
    return Object::guarded<IImageBarcode>([&] {
        requirePointer(text);
        *text = SysAllocString(readBarcode(m_state));
        return S_OK;
    });
}

HRESULT Bitmap::SetFileMode(LONG mode)
{
    return Object::guarded<IBitmapStream>([&] {
        m_state.setFileMode(mode);
        return S_OK;
    });
}

// Belongs to IBitmapStream and only resets the options, accepting 0 alone. The overload with two
// arguments is the one that sets the persist options.
HRESULT Bitmap::PrepareLoad(LONG options)
{
    return Object::guarded<IBitmapStream>([&] {
        resetOptions(m_state, options);
        return S_OK;
    });
}

HRESULT Bitmap::LoadFromStream(IStream *stream, LONG flags)
{
    return Object::guarded<IBitmapStream>([&] {
        loadFromStream(m_state, stream, flags);
        return S_OK;
    });
}

HRESULT Bitmap::SetLoadOption(LONG options)
{
    return Object::guarded<IBitmapFileStream>([&] {
        resetOptions(m_state, options);
        return S_OK;
    });
}

// Does the same as LoadFromStream, and differs only in the interface given to guarded.
HRESULT Bitmap::LoadFromFileStream(IStream *stream, LONG flags)
{
    return Object::guarded<IBitmapFileStream>([&] {
        loadFromStream(m_state, stream, flags);
        return S_OK;
    });
}

// Draw and DrawTo differ in the last argument alone: true has the pixels converted by the device
// context's colour management, while DrawTo passes false and lays them down unconverted.
HRESULT Bitmap::Draw(HDC hdc, const CRect *destination, const CRect *source, DWORD rop)
{
    return guarded([&] {
        requirePointer(hdc);
        requirePointer(destination);
        requirePointer(source);
        drawPicture(hdc, m_state, *destination, *source, rop, true);
        return S_OK;
    });
}

HRESULT Bitmap::DrawTo(HDC hdc, const CRect *destination, const CRect *source, DWORD rop)
{
    return guarded([&] {
        requirePointer(hdc);
        requirePointer(destination);
        requirePointer(source);
        drawPicture(hdc, m_state, *destination, *source, rop, false);
        return S_OK;
    });
}

// Lends a device context with the picture's pixels selected into it. Only one can be out at a
// time, and the caller has to give it back through ReleaseDC, which is where the drawn image is
// passed to the state.
HRESULT Bitmap::GetDC(HDC *hdc)
{
    return guarded([&] {
        requirePointer(hdc);
        *hdc = nullptr;
        if (m_lent)
            fail(E_UNEXPECTED, QStringLiteral("The picture's device context is in use."));
        m_state.requirePicture();
        auto lent = std::make_unique<LentContext>();
        lent->bitmap.Attach(m_state.picture().pixels);
        lent->dc.CreateCompatibleDC(nullptr);
        lent->dc.SelectObject(&lent->bitmap);
        *hdc = lent->dc.GetSafeHdc();
        // Stored last: if a step above throws, the local pointer frees the half-built context and
        // the picture does not count as lent.
        m_lent = std::move(lent);
        return S_OK;
    });
}

HRESULT Bitmap::ReleaseDC(HDC hdc)
{
    return guarded([&] {
        if (!m_lent || hdc != m_lent->dc.GetSafeHdc())
            fail(E_INVALIDARG, QStringLiteral("The device context is not the picture's."));
        // The image has to be taken out before the reset, which destroys the bitmap together with
        // its context.
        const QImage drawn = m_lent->bitmap.Detach();
        m_lent.reset();
        m_state.drawn(drawn);
        return S_OK;
    });
}

// Takes a global memory block holding a packed DIB, despite the name. Ownership moves only on
// success: the block then belongs to the identity, which frees it once hashed, and the caller must
// not use it again. When the block is refused, it stays with the caller.
HRESULT Bitmap::SetHBitmap(HGLOBAL block)
{
    return guarded([&] {
        requirePointer(block);
        const auto *bytes = static_cast<const uchar *>(GlobalLock(block));
        const size_t size = GlobalSize(block);
        Picture taken;
        const bool read = decodePackedDib(bytes, size, taken);
        // Unlocked before the result is looked at, so that a refused block goes back to its owner
        // without this lock, and an accepted one reaches ofBlock the same way.
        GlobalUnlock(block);
        if (!read)
            fail(HR_ERROR_INVALID_DATA, QStringLiteral("The block holds no packed DIB within the picture limits."));
        m_state.loaded(std::move(taken), PictureIdentity::ofBlock(block)); // the block is the identity's now
        return S_OK;
    });
}

HRESULT Bitmap::GetDIB(HGLOBAL *block)
{
    return guarded([&] {
        requirePointer(block);
        *block = nullptr;
        m_state.requirePicture();
        *block = packedDibOf(m_state.picture());
        return S_OK;
    });
}

// Leaves this picture unchanged and returns the cut as a new object, unlike CopyRect, which
// replaces the content of the object it is called on.
HRESULT Bitmap::Crop(const CRect *rect, LONG fill, IBitmap **cropped)
{
    return Object::guarded<IBitmapTransform>([&] {
        requirePointer(rect);
        requirePointer(cropped);
        *cropped = nullptr;
        if (fill < 0 || fill > 0xFFFFFF)
            fail(E_INVALIDARG, QStringLiteral("%1 is not a colour.").arg(fill));
        // The smart pointer holds the new object until the cut has succeeded, so a failure in
        // cropped releases it; detach then passes the reference to the caller.
        ComPtr<Bitmap> bitmap(new Bitmap);
        bitmap->m_state = m_state.cropped(*rect, uint32_t(fill));
        *cropped = bitmap.detach();
        return S_OK;
    });
}

// Gives null for another implementation of IBitmap, and for a null pointer too, so stateOf checks
// for null first to tell the two cases apart.
Bitmap *Bitmap::of(IBitmap *object)
{
    return dynamic_cast<Bitmap *>(object);
}

// Wraps a picture in a new object for the caller. An empty picture yields null instead of an empty
// object, which is how the mask getters say that there is none.
void Bitmap::handOut(Picture picture, IBitmap **out)
{
    requirePointer(out);
    *out = nullptr;
    if (picture.isEmpty())
        return;
    ComPtr<Bitmap> bitmap(new Bitmap);
    // Needs a statement of its own ahead of the move: inside the call below, the pixels might
    // already have been moved away when they are hashed.
    const Identity identity = pixelsIdentity(picture.pixels);
    bitmap->m_state.loaded(std::move(picture), identity);
    *out = bitmap.detach();
}

// The connection points exist only once a client has called FindConnectionPoint; before that, file
// operations get a default FileProgress. The steps and context are those last given to
// SetProgressEvents.
FileProgress Bitmap::fileProgress()
{
    return m_points ? FileProgress(&m_points->point(IID_IBitmapEvents), this, m_progress) : FileProgress();
}

HRESULT Bitmap::SetProgressEvents(LONG steps, intptr_t context)
{
    return guarded([&] {
        // Only remembered here. LoadFile, LoadFileImage and SaveFile pick the values up through
        // fileProgress; the stream methods report no progress.
        m_progress = {steps, context};
        return S_OK;
    });
}

// Enumeration is not offered, so clients have to ask FindConnectionPoint for the events interface
// by its IID. The result is still set to null for callers that read it without checking the return
// value.
HRESULT Bitmap::EnumConnectionPoints(IEnumConnectionPoints **points)
{
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT Bitmap::FindConnectionPoint(REFIID riid, IConnectionPoint **point)
{
    return Object::guarded<IConnectionPointContainer>([&] {
        // Created on the first request, so objects that nobody listens to do not carry the
        // container. IID_IBitmapEvents is the one interface registered in it.
        if (!m_points)
            m_points = std::make_unique<ConnectionPoints>(this, std::initializer_list<IID>{IID_IBitmapEvents});
        return m_points->find(riid, point);
    });
}

} // namespace imaging
