/*
 * Keeps a barcode inside a design as its text and a few settings, with no field for an encoded
 * symbol, so a changed setting leaves no stale symbol here to discard. Each class pairs COM-style
 * getters and setters with Draw, and with saveOwn and loadOwn for the stored form. The two classes
 * store different bodies: only the linear one has characters per inch and an alignment.
 */
#pragma once
// The barcode items (imaging/include/hvz/barcodes.h): BarcodeItem, linear, and Barcode2DItem, a QR
// code. Each encodes its data through zint (barcodesymbol.h) when it draws.
#include "imaging/include/hvz/barcodes.h"
#include "imaging/src/designs/designitem.h"

namespace imaging {

class BarcodeItem final : public DesignObject<BarcodeItem, IBarcodeItem, IBarcodeAlignment> {
public:
    static constexpr const CLSID &kClassId = CLSID_BarcodeItem;
    static constexpr char16_t kSource[] = u"hvzImage.BarcodeItem";
    uint16_t storedClass() const override { return kStoredBarcodeItem; }

    // IBarcodeItem
    HRESULT GetData(BSTR *data) override;
    HRESULT SetData(LPCWSTR data) override;
    HRESULT GetType(LONG *type) override;
    HRESULT SetType(LONG type) override;
    HRESULT GetCharsPerInch(SHORT *cpi) override;
    HRESULT SetCharsPerInch(SHORT cpi) override;
    HRESULT GetColor(COLORREF *colour) override;
    HRESULT SetColor(COLORREF colour) override;
    // IBarcodeAlignment
    HRESULT GetAlignment(LONG *alignment) override;
    HRESULT SetAlignment(LONG alignment) override;
    // IImage
    HRESULT Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                 const hvzImage::THvzRegion *region, LONG flags) override;

private:
    // The constructors are private, so outside the class only these friends can create or clone an
    // item.
    friend Base;
    friend Design;
    BarcodeItem() = default;
    BarcodeItem(const BarcodeItem &original, CloneMemo &memo);

    // Stored: text data, int32 type, int16 characters per inch, uint32 colour, int32 alignment.
    void saveOwn(StoredBodyWriter &out) const override;
    // Has to read the fields in the order and widths that saveOwn writes. A field added to the
    // class also needs a decision here, in saveOwn and in the cloning constructor.
    void loadOwn(StoredBodyReader &in) override;

    QString m_data;
    int32_t m_type = BARCODE_TYPE_CODE39;
    // 16 bits wide, as both the SHORT of the interface and the stored field are.
    int16_t m_cpi = 0;
    COLORREF m_colour = 0;
    int32_t m_alignment = 0;
};

class Barcode2DItem final : public DesignObject<Barcode2DItem, IBarcode2DItem> {
public:
    static constexpr const CLSID &kClassId = CLSID_Barcode2DItem;
    static constexpr char16_t kSource[] = u"hvzImage.Barcode2DItem";
    uint16_t storedClass() const override { return kStoredBarcode2DItem; }

    // IBarcode2DItem
    HRESULT GetData(BSTR *data) override;
    HRESULT SetData(LPCWSTR data) override;
    HRESULT GetType(LONG *type) override;
    HRESULT SetType(LONG type) override;
    HRESULT GetColor(COLORREF *colour) override;
    HRESULT SetColor(COLORREF colour) override;
    // IImage
    HRESULT Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                 const hvzImage::THvzRegion *region, LONG flags) override;

private:
    friend Base;
    friend Design;
    Barcode2DItem() = default;
    Barcode2DItem(const Barcode2DItem &original, CloneMemo &memo);

    // Stored: text data, int32 type, uint32 colour.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;

    QString m_data;
    int32_t m_type = BARCODE_2D_TYPE_QR;
    // A COLORREF of 0 is black.
    COLORREF m_colour = 0;
};

} // namespace imaging
