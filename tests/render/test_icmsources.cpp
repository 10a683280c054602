// Source spaces of draws over a real job file: the job's bitmap space kept per document and dropped
// by its signals, None asked again at every draw, a profile kept in the job, the kinds refused, and
// the per-picture key of image holders with the values that mean sRGB.
#include "render/colour/icm.h"

#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/com/variant.h"
#include "tests/filestore/gqvtest.h"
#include "tests/render/devicetesting.h"

#include <QSignalBlocker>

#include <gtest/gtest.h>

namespace {

// Checks which colour space a draw starts from. The fixture makes a job file in its store; tests
// set the job's bitmap space with setKind and then ask DocSourceSpace, ImageSourceSpace or the
// cache itself, comparing the answers by their built-in number. A space once found is kept until
// the document signals a change, so tests block the signals around setKind when they need to tell
// a kept answer from a fresh one.
class SourceSpaces : public gqvtest::StoreTest {
protected:
    SourceSpaces()
    {
        RegisterImagingClasses();
        EXPECT_TRUE(store().CreateJob(path("spaces.gqv"), 0, {}, false));
    }
    // ASSERT_TRUE leaves only this helper when it fails, so the calling test goes on with the kind
    // the job had before.
    void setKind(int kind) { ASSERT_TRUE(document->SetColorSpaceKind(kind, kDocBitmapSpaceKey)); }
    // The built-in number of a space, 0 for another space, -1 for none.
    static int numberOf(const std::shared_ptr<ColorSpace> &space) { return space ? space->data()->number : -1; }

    // A null key leaves the property unset, which is a different case from a property holding 0.
    ComPtr<IImage> holderWith(const Variant *key)
    {
        ComPtr<IImageHolder> holder;
        EXPECT_EQ(CoCreateInstance(CLSID_ImageHolder, nullptr, CLSCTX_ALL, IImageHolder::iid(),
                                   reinterpret_cast<void **>(holder.put())),
                  S_OK);
        ComPtr<IImage> item;
        EXPECT_EQ(holder.query(item), S_OK);
        if (key)
            EXPECT_EQ(item->SetProperty(u"_Ostrel_IcmTransform", key), S_OK);
        return item;
    }
};

TEST_F(SourceSpaces, TheDocumentHasOneCacheAsAChildWithItsProperty)
{
    DocumentIcmCache *cache = DocumentIcmCache::ForDocument(*document);
    // The same pointer both times shows that the second call finds the first cache and does not
    // make another child.
    EXPECT_EQ(DocumentIcmCache::ForDocument(*document), cache);
    EXPECT_EQ(cache->parent(), document.get());
    const QVariant property = document->property("DocumentIcmCache");
    // Checked before the value, since value<>() gives a null pointer for a type it cannot convert;
    // this tells a wrong type from a wrong pointer.
    EXPECT_STREQ(property.typeName(), "DocumentIcmCache*");
    EXPECT_EQ(property.value<DocumentIcmCache *>(), cache);
}

TEST_F(SourceSpaces, AKeptSpaceIsDroppedByTheDocumentsSignals)
{
    setKind(3);
    DocSourceSpace space(*document);
    EXPECT_EQ(numberOf(space.GetColorSpace(nullptr)), 3);
    {
        // Unannounced, a change is not seen: the space is kept.
        const QSignalBlocker quiet(document.get());
        setKind(5);
    }
    EXPECT_EQ(numberOf(space.GetColorSpace(nullptr)), 3);
    // The blocker went out of scope above, so this signal gets through; the next draw must ask the
    // job again and find 5.
    emit document->icmChanged();
    EXPECT_EQ(numberOf(space.GetColorSpace(nullptr)), 5);
    {
        // Blocked once more, so that fileClosed alone, and not the change of kind, can be what
        // drops the 5.
        const QSignalBlocker quiet(document.get());
        setKind(7);
    }
    // Only the signal is sent. The job itself stays readable, which is why the next draw can still
    // find 7 in it.
    emit document->fileClosed();
    EXPECT_EQ(numberOf(space.GetColorSpace(nullptr)), 7);
}

TEST_F(SourceSpaces, NoneIsAskedAgainAtEveryDraw)
{
    setKind(kDocSpaceNone);
    DocSourceSpace space(*document);
    EXPECT_FALSE(space.GetColorSpace(nullptr));
    {
        // With the signals blocked nothing announces the change, so finding 2 below proves that
        // the earlier empty answer was not kept.
        const QSignalBlocker quiet(document.get());
        setKind(2);
    }
    EXPECT_EQ(numberOf(space.GetColorSpace(nullptr)), 2);
}

TEST_F(SourceSpaces, AProfileKeptInTheJobIsReadThroughATemporaryCopy)
{
    ASSERT_TRUE(document->SetColorProfile(CString(devicetest::kAdobe), kDocBitmapSpaceKey));
    DocSourceSpace space(*document);
    const auto adobe = space.GetColorSpace(nullptr);
    ASSERT_TRUE(adobe);
    ASSERT_TRUE(adobe->data()->profile);
    EXPECT_TRUE(adobe->data()->profile->isTemporaryCopy());
    EXPECT_EQ(adobe->data()->profile->ReadBytes(), ColorProfile(CString(devicetest::kAdobe)).ReadBytes());
    // Compares the shared pointers, so an equal space built anew from the job would fail.
    EXPECT_EQ(space.GetColorSpace(nullptr), adobe) << "kept";
}

TEST_F(SourceSpaces, AKeyWithoutASpaceIsRefused)
{
    // The job sets no space for image type 12.
    ASSERT_EQ(document->GetColorProfile(12), kDocSpaceNotSet);
    DocumentIcmCache *cache = DocumentIcmCache::ForDocument(*document);
    // Caught by hand because the result code is checked too, which EXPECT_THROW alone would not
    // do.
    try {
        cache->getDocumentSpace(12);
        FAIL() << "no error";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_UNEXPECTED);
    }
    sRgbSourceSpace srgb;
    EXPECT_THROW(srgb.Matches(nullptr, nullptr), CMyException);
}

TEST_F(SourceSpaces, ImageItemsUseTheirKeysSpaceAndEverythingElseIsSrgb)
{
    // Any space but 1 would do here: 1 is the number of sRGB, and the two answers must be
    // distinguishable.
    setKind(4);
    ImageSourceSpace images(document.get());
    ImageSourceSpace withoutDocument(nullptr);
    Variant key{int32_t(kDocBitmapSpaceKey)}, zero{int32_t(0)}, text{u"blue"}, number{u"-1"};
    struct Case {
        const char *what;
        ComPtr<IUnknown> item;
        int withDocument;
    } cases[] = {
        {"holder with the key", ComPtr<IUnknown>(holderWith(&key)), 4},
        {"holder with the key as text", ComPtr<IUnknown>(holderWith(&number)), 4},
        {"holder without the property", ComPtr<IUnknown>(holderWith(nullptr)), 1},
        {"holder with 0", ComPtr<IUnknown>(holderWith(&zero)), 1},
        {"holder with a word", ComPtr<IUnknown>(holderWith(&text)), 1},
        {"a picture", ComPtr<IUnknown>(devicetest::LoadPicture(devicetest::NoiseImage(2, 2), dir.filePath("p.png"))),
         1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(numberOf(images.GetColorSpace(c.item.get())), c.withDocument) << c.what;
        EXPECT_EQ(numberOf(withoutDocument.GetColorSpace(c.item.get())), 1) << c.what << ", no document";
        int read = 0;
        // 4 is expected just for the two holders whose key can be read, as a number or as text, so
        // the same column tells whether the read must succeed.
        EXPECT_EQ(ReadImageColorKey(c.item.get(), read), c.withDocument == 4) << c.what;
    }
}

} // namespace
