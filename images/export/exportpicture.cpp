// CImagesExportDlg, part: preparing a picture for the export and writing it as a file.
#include "images/export/imagesexportdlg.h"

#include "foundation/graphics/bitmapobject.h"
#include "foundation/graphics/fitsize.h"
#include "imaging/include/hvz/bitmapevents.h"
#include "imaging/include/hvz/bitmaplut.h"
#include "imaging/include/hvz/bitmapresolution.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "platform/com/comerror.h"
#include "platform/com/connectionpoints.h"
#include "platform/graphics/dc.h"
#include "render/devices/componentcalls.h"
#include "render/composition/imageholderitem.h"
#include "render/devices/renderbitmap.h"

#include <QProgressBar>

namespace {

using rendercalls::QueryOptional;

constexpr LONG kPictureBits = 24;
constexpr COLORREF kPlainBackground = 0xFFFFFF;
constexpr LONG kJpegFlags = 2; // the writer's level 2: quality 90
constexpr LONG kProgressSteps = 10;
constexpr int kFileBarFull = 100;

LONG widthOf(IBitmap *picture)
{
    LONG w = 0;
    ComCheck(picture->GetWidth(&w));
    return w;
}

LONG heightOf(IBitmap *picture)
{
    LONG h = 0;
    ComCheck(picture->GetHeight(&h));
    return h;
}

void setResolution(const ComPtr<IBitmap> &picture, int dpi)
{
    if (const ComPtr<IBitmapResolution> resolution = QueryOptional<IBitmapResolution>(picture))
        ComCheck(resolution->SetResolution(dpi, dpi));
}

// The working picture put on a new 24-bit base of the transparency colour (masked-out areas
// flattened onto it) or, with transparency off, on white carrying the mask; null when the base or
// its context cannot be had.
ComPtr<IBitmap> flatten(const ComPtr<IBitmap> &work, IBitmap *mask, const CImagesExportDlg::PrepareOptions &options)
{
    const ComPtr<IBitmap> base = CreateBitmapObject();
    if (!base)
        return nullptr;
    const LONG w = widthOf(work.get());
    const LONG h = heightOf(work.get());
    base->Create(w, h, kPictureBits, 0);
    base->Initialize(0);
    HDC hdc = nullptr;
    if (FAILED(base->GetDC(&hdc)) || !hdc)
        return nullptr;
    const CRect whole(0, 0, w, h);
    {
        CDC dc;
        dc.Attach(hdc);
        dc.FillSolidRect(whole, options.transparencyUse ? options.transparencyColour : kPlainBackground);
        dc.Detach();
    }
    if (options.transparencyUse) {
        work->SetMask(mask);
        work->DrawTo(hdc, &whole, &whole, SRCCOPY);
        work->ClearMask();
    } else {
        work->DrawTo(hdc, &whole, &whole, SRCCOPY);
    }
    base->ReleaseDC(hdc);
    if (!options.transparencyUse)
        base->SetMask(mask);
    return base;
}

// The progress of a write, shown in the dialog's current-file bar; the writer's context is the bar.
class WriteProgressSink : public ComObject<IBitmapEvents> {
public:
    BOOL Notify(LONG) override { return 1; }
    BOOL ReadProgress(IBitmap *, LONG, LONG, LONG, LONG, LONG, LONG, LONG, intptr_t) override { return 1; }
    BOOL WriteProgress(LONG done, LONG total, LONG, LONG, LONG, intptr_t context) override
    {
        if (total > 0 && context)
            reinterpret_cast<QProgressBar *>(context)->setValue(int(qint64(done) * kFileBarFull / total));
        return 1;
    }
};

} // namespace

ComPtr<IBitmap> CImagesExportDlg::PrepareImage(CTheDocument *document, IBitmap *picture, IBitmap *mask,
                                               IBitmap *background, const CImageCropScale &crop,
                                               const PrepareOptions &options)
{
    // 1. A copy to work on.
    ComPtr<IBitmap> work = CreateBitmapObject();
    if (!work)
        RaiseComError(E_POINTER);
    if (!picture || FAILED(work->CopyFrom(picture)))
        return nullptr;
    // 2. The image's crop.
    work = CropBitmapByPlacement(work.get(), PlacementOf(crop), LONG(options.fill));
    if (!work)
        return nullptr;
    // 3. Background, mask or transparency.
    if (background) {
        const ComPtr<IImage> item = CreateImageHolderItem(work.get(), nullptr, background, PicturePlacement());
        work = RenderPageToDevice(document, item.get(), widthOf(work.get()), heightOf(work.get()));
        if (!work)
            return nullptr;
        if (mask)
            work->SetMask(mask);
    } else if (mask || options.transparencyUse) {
        work = flatten(work, mask, options);
        if (!work)
            return nullptr;
    }
    // 4. Look-up table.
    if (options.lutTable.vt != VT_EMPTY) {
        if (const ComPtr<IBitmapLut> lut = QueryOptional<IBitmapLut>(work))
            ComCheck(lut->ApplyTable(options.lutTable));
    }
    // 5. Sharpening.
    if (options.sharpen.On) {
        if (const ComPtr<IBitmapTransform> transform = QueryOptional<IBitmapTransform>(work))
            ComCheck(transform->Sharpen(USHORT(options.sharpen.Kernel), USHORT(options.sharpen.Strength)));
    }
    // 6. Size and resolution.
    if (options.sameSize) {
        setResolution(work, options.dpi);
        return work;
    }
    const QRect part =
        FitSizeInside(QRect(0, 0, widthOf(work.get()), heightOf(work.get())), options.sizeX, options.sizeY);
    const ComPtr<IBitmap> sized = CreateBitmapObject();
    if (!sized)
        return nullptr;
    ComCheck(sized->Initialize(0));
    const CRect rect(part.left(), part.top(), part.left() + part.width(), part.top() + part.height());
    sized->CopyRect(work.get(), &rect);
    if (options.final)
        sized->Resample(options.sizeX, options.sizeY, kPictureBits);
    setResolution(sized, options.dpi);
    return sized;
}

HRESULT CImagesExportDlg::WriteImageFile(const CString &path, IBitmap *picture, int type, int bits)
{
    const LONG flags = type == BITMAP_FILE_JPEG ? kJpegFlags : 0;
    // The write blocks without pumping: the bar's reset is shown before it, with the image's name,
    // status and preview.
    SetProgress(m_fileProgress, 0);
    PaintChanges();
    if (!picture)
        RaiseComError(E_POINTER);
    ComCheck(picture->SetProgressEvents(kProgressSteps, reinterpret_cast<intptr_t>(m_fileProgress)));
    // Without a connection point the write goes on without progress.
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    const ComPtr<IConnectionPointContainer> container =
        QueryOptional<IConnectionPointContainer>(ComPtr<IBitmap>(picture));
    const ComPtr<IBitmapEvents> sink(new WriteProgressSink);
    if (!container || FAILED(container->FindConnectionPoint(IID_IBitmapEvents, point.put())) || !point ||
        FAILED(point->Advise(sink.get(), &cookie)))
        point.reset();
    const HRESULT answer = picture->SaveFile(path.GetString(), type, bits, flags);
    if (point)
        point->Unadvise(cookie);
    SetProgress(m_fileProgress, kFileBarFull);
    return answer;
}
