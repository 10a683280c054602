#pragma once
// The picture object (CLSID_Bitmap).
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapadjust.h"
#include "imaging/include/hvz/bitmapchromakey.h"
#include "imaging/include/hvz/bitmaplut.h"
#include "imaging/include/hvz/bitmapmask.h"
#include "imaging/include/hvz/bitmapresolution.h"
#include "imaging/include/hvz/bitmapsampler.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "imaging/include/hvz/imagebarcode.h"
#include "imaging/src/pictures/fileprogress.h"
#include "imaging/src/core/object.h"
#include "imaging/src/pictures/picturestate.h"
#include "platform/com/connectionpoints.h"
#include "platform/graphics/dc.h"

#include <memory>

namespace imaging {

class Bitmap : public Object<Bitmap, IBitmap, IBitmapMask, IBitmapAdjust, IBitmapResolution, IBitmapStream,
                             IBitmapFileStream, IBitmapTransform, IBitmapRotator, IBitmapLut, IImageBarcode,
                             IBitmapChromaKey, IBitmapChromaKeySamples, IBitmapSampler, IConnectionPointContainer> {
public:
    static constexpr const CLSID &kClassId = CLSID_Bitmap;
    static constexpr char16_t kSource[] = u"hvzImage.Bitmap";

    // The picture object behind an IBitmap of this component, or null for another implementation.
    static Bitmap *of(IBitmap *object);

    const PictureState &state() const { return m_state; }

    HRESULT Initialize(LONG options) override;
    HRESULT PrepareLoad(LONG form, LONG level) override;
    HRESULT GetWidth(LONG *width) override;
    HRESULT GetHeight(LONG *height) override;
    HRESULT LoadFile(LPCWSTR path, LONG flags) override;
    HRESULT LoadFileImage(LPCWSTR path, CSize size, LONG flags) override;
    HRESULT SaveFile(LPCWSTR path, LONG type, LONG bits, LONG quality) override;
    HRESULT Save(IStream *stream, BOOL clearDirty) override;
    HRESULT Load(IStream *stream, LONG reserved) override;
    HRESULT Create(LONG width, LONG height, LONG bits, LONG reserved) override;
    HRESULT CopyFrom(IBitmap *source) override;
    HRESULT CopyRect(IBitmap *source, const CRect *rect) override;
    HRESULT HasExtraPlane(VARIANT_BOOL *kept) override;
    HRESULT Invert() override;
    HRESULT MakeGrey() override;
    HRESULT Resize(LONG width, LONG height, LONG bits) override;
    HRESULT Resample(LONG width, LONG height, LONG bits) override;
    HRESULT ReduceToPixels(LONG pixels, LONG bits) override;
    HRESULT HasMask(VARIANT_BOOL *has) override;
    HRESULT ClearMask() override;
    HRESULT SetMaskHue(float hue, float tolerance, float softness, float low, float high) override;
    HRESULT SetMaskColor(LONG colour) override;
    HRESULT SetMask(IBitmap *mask) override;
    HRESULT PrepareMask() override;
    HRESULT Process(IBitmapProcess *processor, LONG mode) override;
    HRESULT Rotate(double t) override;
    HRESULT SaveToStream(IStream *stream, LONG type, LONG bits, LONG quality) override;
    HRESULT Draw(HDC hdc, const CRect *destination, const CRect *source, DWORD rop) override;
    HRESULT DrawTo(HDC hdc, const CRect *destination, const CRect *source, DWORD rop) override;
    HRESULT GetDC(HDC *hdc) override;
    HRESULT ReleaseDC(HDC hdc) override;
    HRESULT SetHBitmap(HGLOBAL block) override;
    HRESULT GetDIB(HGLOBAL *block) override;
    HRESULT SetProgressEvents(LONG steps, intptr_t context) override;

    // IBitmapMask
    HRESULT GetMask(IBitmap **mask) override;
    // IBitmapAdjust
    HRESULT SetSaturation(float factor) override;
    HRESULT GetTransparencyKind(LONG *kind) override;
    HRESULT GetTransparencyColour(LONG *colour) override;
    HRESULT GetTransparencyMask(IBitmap **mask) override;
    // IBitmapTransform, IBitmapRotator
    HRESULT FlipY() override;
    HRESULT FlipX() override;
    HRESULT Sharpen(USHORT kernel, USHORT strength) override;
    HRESULT Crop(const CRect *rect, LONG fill, IBitmap **cropped) override;
    HRESULT RotateFill(double t, LONG reserved, LONG fill) override;
    // IBitmapLut
    HRESULT ApplyTable(VARIANT table) override;
    // IBitmapChromaKey, IBitmapChromaKeySamples
    HRESULT ApplyProfile(BSTR profile) override;
    HRESULT ApplySamples(BSTR opaque, BSTR garbage, double turns) override;
    // IBitmapSampler
    HRESULT GetSample(const CRect *rect, VARIANT *sample) override;
    // IBitmapResolution
    HRESULT SetResolution(double x, double y) override;
    // IImageBarcode
    HRESULT GetBarcode(BSTR *text) override;
    // IBitmapStream, IBitmapFileStream
    HRESULT SetFileMode(LONG mode) override;
    HRESULT PrepareLoad(LONG options) override;
    HRESULT LoadFromStream(IStream *stream, LONG flags) override;
    HRESULT SetLoadOption(LONG options) override;
    HRESULT LoadFromFileStream(IStream *stream, LONG flags) override;
    // IConnectionPointContainer: the point of IBitmapEvents
    HRESULT EnumConnectionPoints(IEnumConnectionPoints **points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint **point) override;

private:
    friend class Object;
    Bitmap() = default;
    // Runs a method body of IBitmap under the component's guard; the other interfaces' methods name
    // theirs (Object::guarded<I>).
    template <class Body> static HRESULT guarded(Body &&body)
    {
        return Object::guarded<IBitmap>(std::forward<Body>(body));
    }

    // Hands out a new picture object holding the picture, or null for the empty picture.
    static void handOut(Picture picture, IBitmap **out);

    // The memory context GetDC handed out, over a copy of the pixels that shares their memory until
    // it is drawn into. The context goes before its bitmap.
    struct LentContext {
        CBitmap bitmap;
        CDC dc;
    };

    // The progress of file reads and writes SetProgressEvents asked for.
    FileProgress fileProgress();

    PictureState m_state;
    std::unique_ptr<LentContext> m_lent;
    ProgressRequest m_progress;
    std::unique_ptr<ConnectionPoints> m_points; // made when a caller first asks for a point
};

} // namespace imaging
