#pragma once
// The fixture of the holder and hole tests: items made as the callers make them, interface queries,
// and placement records.
#include "documenttest.h"
#include "graphictest.h"

#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/itemkinds.h"

#include <cstring>
#include <optional>

class HolderTest : public GraphicTest {
public:
    // A new object of the class: CoCreateInstance for IUnknown, OleRun, then I.
    template <class I> static ComPtr<I> make(REFCLSID clsid)
    {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put())),
            S_OK);
        EXPECT_EQ(OleRun(unknown.get()), S_OK);
        ComPtr<I> object;
        EXPECT_EQ(unknown.query(object), S_OK);
        return object;
    }
    template <class I, class T> static ComPtr<I> as(const ComPtr<T> &object)
    {
        ComPtr<I> result;
        EXPECT_EQ(object.query(result), S_OK);
        return result;
    }
    // Whether the object answers iid. For an item of the component, the one-call answer
    // (FirstAnsweredInterface) must agree with the query.
    static bool answers(IUnknown *object, REFIID iid)
    {
        void *p = nullptr;
        const HRESULT hr = object->QueryInterface(iid, &p);
        if (p)
            static_cast<IUnknown *>(p)->Release();
        EXPECT_TRUE(hr == S_OK || hr == E_NOINTERFACE) << hr;
        ComPtr<IImage> item;
        if (ComPtr<IUnknown>(object).query(item) == S_OK) {
            const IID *const ids[] = {&iid};
            if (const std::optional<size_t> first = FirstAnsweredInterface(item.get(), ids, 1))
                EXPECT_EQ(*first == 0, hr == S_OK);
        }
        return hr == S_OK;
    }
    // The callers' hole test.
    static bool isHole(IUnknown *object)
    {
        return answers(object, IID_IPictureHolder) && !answers(object, IID_ILabeledImageItem);
    }

    // An image holder holding the picture.
    static ComPtr<IImageHolder> holderOf(const ComPtr<IBitmap> &picture)
    {
        ComPtr<IImageHolder> holder = make<IImageHolder>(CLSID_ImageHolder);
        EXPECT_EQ(holder->SetPicture(picture.get()), S_OK);
        return holder;
    }
    // A hole showing the picture.
    template <class T> static ComPtr<IHoleItem> holeShowing(const ComPtr<T> &picture)
    {
        ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
        EXPECT_EQ(hole->SetPicture(as<IImage>(picture).get()), S_OK);
        return hole;
    }
    template <class T> static PageSize sizeOf(const ComPtr<T> &item)
    {
        PageSize size{-1, -1, -1, -1};
        EXPECT_EQ(as<IImage>(item)->GetSize(&size), S_OK);
        return size;
    }
    template <class T> static Variant property(const ComPtr<T> &item, const QString &name)
    {
        Variant value;
        EXPECT_EQ(as<IImage>(item)->GetProperty(DocumentTest::wide(name), &value), S_OK);
        return value;
    }
    template <class T> static void setProperty(const ComPtr<T> &item, const QString &name, const VARIANT &value)
    {
        EXPECT_EQ(as<IImage>(item)->SetProperty(DocumentTest::wide(name), &value), S_OK);
    }

    static HolderPlacement placement(int32_t fillMode, double offsetX, double offsetY, double zoom, double trimX,
                                     double trimY, double alignX, double alignY)
    {
        HolderPlacement p;
        p.fillMode = fillMode;
        p.offsetX = offsetX;
        p.offsetY = offsetY;
        p.zoom = zoom;
        p.trimX = trimX;
        p.trimY = trimY;
        p.alignX = alignX;
        p.alignY = alignY;
        return p;
    }
    // Every field equal bit for bit (the filler after the fill mode is not compared).
    static bool sameBits(const HolderPlacement &a, const HolderPlacement &b)
    {
        return a.fillMode == b.fillMode && std::memcmp(&a.offsetX, &b.offsetX, 7 * sizeof(double)) == 0;
    }
    static bool sameSize(const PageSize &a, const PageSize &b)
    {
        return a.units == b.units && a.width == b.width && a.height == b.height && a.rotation == b.rotation;
    }
};

inline std::ostream &operator<<(std::ostream &out, const PageSize &s)
{
    return out << '{' << s.units << ", " << s.width << ", " << s.height << ", " << s.rotation << '}';
}
