#pragma once
// The body of one object in the stored design form (hvzd.h): its data, and beside them the objects it
// refers to, kept apart as an ordered list so that a reader can follow the references of any class,
// also of one it does not know. An item writes its references with ref() and reads them back in the
// same order; values and records go into the data, little-endian:
//   var    uint16 VT, then the value: numbers as their raw little-endian bytes (doubles raw IEEE),
//          VT_DECIMAL as uint8 scale, uint8 sign, uint32 Hi32, uint64 Lo64, VT_BSTR as a uint32 byte
//          length and the bytes (odd lengths survive), VT_UNKNOWN/VT_DISPATCH as the next reference,
//          VT_ARRAY|t as uint16 dimensions, {uint32 count, int32 lower bound} per dimension (the first
//          first), then the elements (first dimension fastest) as values of t without their VT.
//   frame  THvzFrame's 48 bytes: int32 units, 4 zero bytes, cx, cy, w, h, rotation.
//   region int32 kind: 0 nothing more, 1 one frame, 2 int16 count (0 to 8) and that many frames.
// Reading fails as damaged data (HR_ERROR_INVALID_DATA) wherever the bytes do not fit; writing fails
// with E_INVALIDARG for a value that cannot be stored (by-reference values, arrays of objects).
#include "imaging/include/hvz/image.h"
#include "imaging/src/core/chunks.h"

#include <functional>
#include <vector>

namespace imaging {

// The class codes of the stored design form. A code, once written, never changes its meaning; a new
// class takes a new code.
enum StoredClass : uint16_t {
    kStoredNull = 0, // a null reference
    kStoredDocument = 1,
    kStoredHole = 2,
    kStoredLabeledImage = 3,
    kStoredPageArea = 4,
    kStoredCompositeArea = 5,
    kStoredImageHolder = 6,
    kStoredGraphicHolder = 7,
    kStoredTextItem = 8,
    kStoredCurvedTextItem = 24,
    kStoredBarcodeItem = 25,
    kStoredBarcode2DItem = 26,
    kStoredFillItem = 27,
    kStoredGridItem = 28,
    kStoredNamesItem = 29,
    kStoredVerticalNamesItem = 30,
    kStoredBlackWhiteFilter = 32,
    kStoredSepiaFilter = 33,
    kStoredCrossProcessFilter = 34,
    kStoredDropShadowEffect = 35,
    kStoredOuterGlowEffect = 36,
    kStoredInnerGlowEffect = 37,
    kStoredOutlineEffect = 38,
    kStoredBevelEmbossEffect = 39,
    kStoredPicture = 16,           // the picture's persisted form (HVZP)
    kStoredGraphic = 17,           // the graphic's stored form (HVZG)
    kStoredBackReference = 0xFFFF, // uint32 index of an object written before
};

// What an image holder writes of its picture: always the picture, or, in a print-job page, nothing
// when the holder names its picture by a text "id" (the file keeps that picture apart).
enum class HolderPictures { Kept, ApartById };

class StoredBodyWriter {
public:
    explicit StoredBodyWriter(HolderPictures holderPictures = HolderPictures::Kept) : holderPictures(holderPictures) {}

    ByteWriter data;
    const HolderPictures holderPictures;

    // Appends a reference (null allowed) to the object's list.
    void ref(IUnknown *object) { m_refs.emplace_back(object); }
    void variant(const VARIANT &value);
    void frame(const hvzImage::THvzFrame &frame);
    void region(const hvzImage::THvzRegion &region);
    void pageSize(const PageSize &size);
    void placement(const HolderPlacement &placement);

    const std::vector<ComPtr<IUnknown>> &refs() const { return m_refs; }

private:
    void value(VARTYPE vt, const void *value);
    std::vector<ComPtr<IUnknown>> m_refs;
};

class StoredBodyReader {
public:
    StoredBodyReader(std::vector<ComPtr<IUnknown>> refs, const QByteArray &data);

    ByteReader data;

    // The next reference; fails as damaged data when the list is used up.
    ComPtr<IUnknown> ref();
    // The next reference as I: null stays null; an object without I fails as damaged data.
    template <class I> ComPtr<I> refAs()
    {
        ComPtr<I> object;
        const ComPtr<IUnknown> next = ref();
        if (next && FAILED(next.query(object)))
            damaged();
        return object;
    }
    Variant variant();
    hvzImage::THvzFrame frame();
    hvzImage::THvzRegion region();
    PageSize pageSize();
    HolderPlacement placement();
    // Fails as damaged data unless every byte and every reference was read.
    void finish() const;
    [[noreturn]] void damaged() const;

private:
    void value(VARTYPE vt, void *value);
    std::vector<ComPtr<IUnknown>> m_refs;
    size_t m_next = 0;
};

// The bytes `save` writes into a new memory stream.
QByteArray bytesSavedBy(const std::function<void(IStream *)> &save);
// Lets `load` read bytes from a memory stream; fails as damaged data unless it read every byte.
void loadFromBytes(const QByteArray &bytes, const std::function<void(IStream *)> &load);

} // namespace imaging
