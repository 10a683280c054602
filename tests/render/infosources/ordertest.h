#pragma once
// Shared set-up of the order info-source tests: a job with subjects, a family, folders, pictures
// with backgrounds, a composite page, a customer and orders, all through the document on the job
// file store.
#include "imaging/include/hvz/imaging.h"
#include "model/orders/customer.h"
#include "model/orders/order.h"
#include "tests/filestore/noisepicture.h"
#include "tests/render/infosources/infosourcetest.h"

namespace ordertest {

using namespace infosourcetest;

constexpr LONG kNoTarget = -1;
constexpr LONG kSubject = 0;
constexpr LONG kFolder = 1;
constexpr LONG kFamily = 4;

inline COrderItem Item(const char *key, LONG targetType, const CString &targetKey, const char *packageCode,
                       LONG copies = 1, const char *qualifier = "")
{
    COrderItem item;
    item.Init(CString(key), CString(), targetType, targetKey, CString(), CString(packageCode), CString(packageCode),
              CString(u"Pack ") + CString(packageCode), CString(qualifier), CString(), copies);
    return item;
}

inline COrderComponent Component(const char *productCode, const COrderComponentImages &images = {})
{
    return COrderComponent(CString(productCode), CString(productCode), CString(u"Print ") + CString(productCode),
                           CString(), CString(), images, 1, 0);
}

class OrderSourceTest : public InfoSourceTest {
protected:
    void SetUp() override
    {
        InfoSourceTest::SetUp();
        RegisterImagingClasses();
        document->SetFileDetailFields(Fields({Field("file"), Field("Shared")}));
        job({{"file", Variant(CString(u"job file"))}});
    }

    // The order (its items' order key set) added to the job; its id.
    CString order(COrder o, const QList<COrderItem> &items)
    {
        for (COrderItem item : items) {
            item.orderKey = o.key;
            o.items.append(item);
        }
        document->ImportOrder(o);
        return document->FindOrderByKey(o.key);
    }
    CString itemId(const char *key) { return document->FindOrderItemByKey(CString(key)); }

    CString customer(const char *key, const char *first, const char *last)
    {
        CCustomer c;
        c.CustomerKey = CString(key);
        c.Firstname = CString(first);
        c.Lastname = CString(last);
        c.Email = CString(u"s@example.org");
        c.Phone = CString(u"555 0101");
        c.Address = CString(u"1 High St\nLeeds");
        return document->AddCustomer(c);
    }

    // A picture of that size stored in the job at the number, named by its file's title.
    CString photo(int number, const char *title, int width = 12, int height = 8)
    {
        ImageSource source;
        source.imageFile = CString(dir.filePath(QString::fromUtf8(title) + QStringLiteral(".png")));
        source.picture = gqvtest::MakeNoisePicture(width, height);
        return document->StoreImageAt(-2, number, source, 0, {});
    }
    CString imageKey(const CString &imageId) { return document->EnsureImageKey(imageId); }

    // A background with that code and key, its picture that of the image.
    CString background(const CString &imageId, const char *code, const char *key)
    {
        const IBitmapPtr picture = document->GetImageFullPicture(imageId);
        return document->AddBackground(picture.get(), CString(code), CString(key));
    }

    static COrder newOrder(const char *key, const char *customerKey = "")
    {
        return COrder(0, 1, 0, CString(key), CString(customerKey), CObjectID());
    }
};

} // namespace ordertest
