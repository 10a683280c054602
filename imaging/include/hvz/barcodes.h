#pragma once
// The barcode items: a linear barcode (CLSID_BarcodeItem: IBarcodeItem, IBarcodeAlignment) and a
// two-dimensional one (CLSID_Barcode2DItem: IBarcode2DItem). Both are design items (IImage) that draw
// their symbol, made by zint, in their frame (IImage::Draw): bars in the colour on nothing, without
// human-readable text, the quiet zones kept. A linear symbol is as tall as the frame and, with a
// density of c characters per inch, n/c inches wide for n characters of data, placed left, centred or
// right in the frame; with 0 it is as wide as the frame. A QR code is square, as large as the frame's
// shorter side allows, centred. Data the symbology cannot encode never fails a draw: nothing is drawn,
// except in design view (kDesignView, render.h), which shows a hatched box with zint's message.
#include "imaging/include/hvz/image.h"

// Linear symbologies.
constexpr LONG BARCODE_TYPE_CODE39 = 0;
constexpr LONG BARCODE_TYPE_EXTENDED_CODE39 = 1;
constexpr LONG BARCODE_TYPE_CODE128 = 2;
constexpr LONG BARCODE_TYPE_INTERLEAVED_2_OF_5 = 3; // an odd number of digits gets a leading zero
constexpr LONG BARCODE_TYPE_CODABAR = 4;
// Two-dimensional symbologies.
constexpr LONG BARCODE_2D_TYPE_QR = 0; // error correction level M

struct IBarcodeItem : IUnknown {
    static const IID &iid() { return IID_IBarcodeItem; }
    // The text to encode (empty at first; the caller frees what Get gives).
    virtual HRESULT GetData(BSTR *data) = 0;
    virtual HRESULT SetData(LPCWSTR data) = 0;
    // A linear symbology (BARCODE_TYPE_CODE39 at first); E_INVALIDARG for another value.
    virtual HRESULT GetType(LONG *type) = 0;
    virtual HRESULT SetType(LONG type) = 0;
    // Characters per inch, 0 (at first) filling the frame's width; E_INVALIDARG below 0.
    virtual HRESULT GetCharsPerInch(SHORT *cpi) = 0;
    virtual HRESULT SetCharsPerInch(SHORT cpi) = 0;
    // The bars' colour (black at first).
    virtual HRESULT GetColor(COLORREF *colour) = 0;
    virtual HRESULT SetColor(COLORREF colour) = 0;
};

struct IBarcodeAlignment : IUnknown {
    static const IID &iid() { return IID_IBarcodeAlignment; }
    // 0 left (at first), 1 centre, 2 right; E_INVALIDARG otherwise.
    virtual HRESULT GetAlignment(LONG *alignment) = 0;
    virtual HRESULT SetAlignment(LONG alignment) = 0;
};

struct IBarcode2DItem : IUnknown {
    static const IID &iid() { return IID_IBarcode2DItem; }
    virtual HRESULT GetData(BSTR *data) = 0;
    virtual HRESULT SetData(LPCWSTR data) = 0;
    // BARCODE_2D_TYPE_QR, the only one; E_INVALIDARG for another value.
    virtual HRESULT GetType(LONG *type) = 0;
    virtual HRESULT SetType(LONG type) = 0;
    virtual HRESULT GetColor(COLORREF *colour) = 0;
    virtual HRESULT SetColor(COLORREF colour) = 0;
};
