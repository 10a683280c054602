/*
 * Creates design documents through COM and makes the keys and frames that tests address items
 * with. The helpers are static and keep no state. newDocument and as record a failed call as a
 * test failure and still return their pointer.
 */
#pragma once
// The fixture of the design-document tests: new documents made as the callers make them, and keys.
#include "imagingtest.h"

#include "imaging/include/hvz/image.h"
#include "platform/com/comclasses.h"

#include <QString>

class DocumentTest : public ImagingTest {
public:
    // A new document: CoCreateInstance for IUnknown, OleRun, then IImageItems.
    static ComPtr<IImageItems> newDocument()
    {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(CoCreateInstance(CLSID_ImageDocument, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                   reinterpret_cast<void **>(unknown.put())),
                  S_OK);
        EXPECT_EQ(OleRun(unknown.get()), S_OK);
        ComPtr<IImageItems> items;
        EXPECT_EQ(unknown.query(items), S_OK);
        return items;
    }
    template <class I> static ComPtr<I> as(const ComPtr<IImageItems> &object)
    {
        ComPtr<I> result;
        EXPECT_EQ(object.query(result), S_OK);
        return result;
    }
    static ComPtr<IImage> imageOf(const ComPtr<IImageItems> &document) { return as<IImage>(document); }

    // A two-byte integer key: VT_I2 goes with iVal, as VT_I4 goes with lVal.
    static Variant shortKey(int16_t position)
    {
        Variant key;
        key.vt = VT_I2;
        key.iVal = position;
        return key;
    }
    static Variant textKey(const QString &text) { return Variant(reinterpret_cast<const OLECHAR *>(text.utf16())); }
    // cx and cy are the centre, not a corner.
    static hvzImage::THvzFrame frame(double cx, double cy, double w, double h)
    {
        hvzImage::THvzFrame f;
        f.units = 2;
        f.cx = cx;
        f.cy = cy;
        f.w = w;
        f.h = h;
        return f;
    }
    // The pointer leads into the QString's own buffer, so it is valid only while that string lives
    // unchanged; a temporary lasts just to the end of the calling expression.
    static const OLECHAR *wide(const QString &text) { return reinterpret_cast<const OLECHAR *>(text.utf16()); }
};
