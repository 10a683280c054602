/*
 * Lets code that holds or measures pictures be tested with no pixels behind them. Construction and
 * destruction move one counter shared by all instances, derived ones included, so a test can
 * compare it before and after the tested code lets go of its pictures. A test that needs more
 * derives from the class and overrides just the calls it wants to watch, while the rest keep
 * refusing.
 */
#pragma once
// A picture for tests of code that holds pictures: it answers its size and nothing else (E_NOTIMPL),
// and counts the live pictures, so a test sees every reference released.
#include "imaging/include/hvz/bitmap.h"
#include "platform/com/unknown.h"

class CountedPicture : public ComObject<IBitmap> {
public:
    // Inline, so that the sources including this header share one counter without a definition
    // elsewhere. It is a plain int, so pictures must be created and released on one thread.
    static inline int alive = 0;
    explicit CountedPicture(LONG width = 1, LONG height = 1) : m_width(width), m_height(height) { ++alive; }
    // Virtual, so it also runs for derived pictures. A reference that is never released leaves the
    // count one too high.
    ~CountedPicture() override { --alive; }

    // The size is fixed at construction: Create, Resize and the loading calls are refused, so
    // nothing changes it later.
    HRESULT GetWidth(LONG *width) override
    {
        *width = m_width;
        return S_OK;
    }
    HRESULT GetHeight(LONG *height) override
    {
        *height = m_height;
        return S_OK;
    }
    // The refusing calls leave their output arguments untouched, so a caller must look at the
    // result before using a flag, HDC or HGLOBAL it passed in.
    HRESULT Initialize(LONG) override { return E_NOTIMPL; }
    HRESULT PrepareLoad(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT LoadFile(LPCWSTR, LONG) override { return E_NOTIMPL; }
    HRESULT LoadFileImage(LPCWSTR, CSize, LONG) override { return E_NOTIMPL; }
    HRESULT SaveFile(LPCWSTR, LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT Save(IStream *, BOOL) override { return E_NOTIMPL; }
    HRESULT Load(IStream *, LONG) override { return E_NOTIMPL; }
    HRESULT Create(LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT CopyFrom(IBitmap *) override { return E_NOTIMPL; }
    HRESULT CopyRect(IBitmap *, const CRect *) override { return E_NOTIMPL; }
    HRESULT HasExtraPlane(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT Invert() override { return E_NOTIMPL; }
    HRESULT MakeGrey() override { return E_NOTIMPL; }
    HRESULT Resize(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT Resample(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT ReduceToPixels(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT HasMask(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT ClearMask() override { return E_NOTIMPL; }
    HRESULT SetMaskHue(float, float, float, float, float) override { return E_NOTIMPL; }
    HRESULT SetMaskColor(LONG) override { return E_NOTIMPL; }
    HRESULT SetMask(IBitmap *) override { return E_NOTIMPL; }
    HRESULT PrepareMask() override { return E_NOTIMPL; }
    HRESULT Process(IBitmapProcess *, LONG) override { return E_NOTIMPL; }
    HRESULT Rotate(double) override { return E_NOTIMPL; }
    HRESULT SaveToStream(IStream *, LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT Draw(HDC, const CRect *, const CRect *, DWORD) override { return E_NOTIMPL; }
    HRESULT DrawTo(HDC, const CRect *, const CRect *, DWORD) override { return E_NOTIMPL; }
    HRESULT GetDC(HDC *) override { return E_NOTIMPL; }
    HRESULT ReleaseDC(HDC) override { return E_NOTIMPL; }
    HRESULT SetHBitmap(HGLOBAL) override { return E_NOTIMPL; }
    HRESULT GetDIB(HGLOBAL *) override { return E_NOTIMPL; }
    HRESULT SetProgressEvents(LONG, intptr_t) override { return E_NOTIMPL; }

private:
    LONG m_width, m_height;
};
