#pragma once
// IImageBarcode: the barcode a picture shows, read for the import of photographs.
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/unknown.h"
#include "platform/com/bstr.h"

struct IImageBarcode : IUnknown {
    static const IID &iid() { return IID_IImageBarcode; }

    // The text of a barcode the picture shows, the first the reader meets when it shows several:
    // Code 39, Code 128, ITF, Codabar, EAN/UPC, QR or DataMatrix, turned any way. The picture is read
    // first as a grey copy of at most 2 MP and then, when that finds nothing, at its full size. An
    // empty text and S_OK when the picture, or an empty picture, shows none; the caller frees the
    // text. The picture and its identity are not changed.
    virtual HRESULT GetBarcode(BSTR *text) = 0;
};
