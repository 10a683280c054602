// The final-image state of a document: modes installed by scopes that nest, the process-wide cache
// of final holders with its eight entries, and the page-state digest against Python's MD5.
#include "render/pages/finalimages.h"

#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comerror.h"
#include "render/composition/imageholderitem.h"
#include "tests/document/subjects/subjectstest.h"
#include "tests/foundation/python.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test works on the state belonging to its document. Pictures are told apart by key and
// background, and the lifetime of the scopes decides whether a stored one can be found.
class FinalImages : public subjectstest::SubjectsTest {
protected:
    void SetUp() override
    {
        SubjectsTest::SetUp();
        // holder() creates its object by class id, so the imaging classes have to be registered
        // first.
        RegisterImagingClasses();
        images = CPage::GetFinalImages(document.get());
    }
    // A holder to cache; only its address matters.
    static ComPtr<IImage> holder()
    {
        ComPtr<IUnknown> made;
        EXPECT_EQ(CoCreateInstance(CLSID_ImageHolder, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                   reinterpret_cast<void **>(made.put())),
                  S_OK);
        ComPtr<IImage> result;
        EXPECT_EQ(made.query(result), S_OK);
        return result;
    }
    static ImageView key(int n) { return {CString(std::to_string(n).c_str()), CString()}; }
    // "hit", "null" or "miss".
    std::string find(const ImageView &image, const CString &background = CString())
    {
        // The return value tells whether there is an entry, the pointer what it holds. Null is a
        // valid stored picture, so testing the pointer alone would confuse "null" with "miss".
        ComPtr<IImage> found;
        if (!images->FindPicture(image, background, found))
            return "miss";
        return found ? "hit" : "null";
    }

    std::shared_ptr<CPage::FinalImages> images;
};

TEST_F(FinalImages, WithoutAScopeNothingIsCached)
{
    EXPECT_EQ(images->GetMode(2), 0);
    // Storing outside a scope is accepted but has no effect, as the lookup after it shows.
    images->StorePicture(key(1), CString(), holder().get());
    EXPECT_EQ(find(key(1)), "miss");
    EXPECT_EQ(CPage::GetFinalImages(document.get()), images);
}

TEST_F(FinalImages, ScopesNestAndTheOutermostClearsTheCache)
{
    {
        CPage::FinalImageModeScope outer(document.get(), 2);
        EXPECT_EQ(images->GetMode(4), 2);
        images->StorePicture(key(1), CString(), holder().get());
        {
            const CPage::FinalImageModeScope inner(document.get(), 1);
            // The copy ends together with the original at the closing brace. Afterwards the mode
            // has to be 2 again with the cache intact, so copies must neither undo the outer scope
            // nor count as the outermost one.
            const CPage::FinalImageModeScope copy = inner;
            EXPECT_TRUE(images->IsDraftMode(2));
            EXPECT_EQ(find(key(1)), "miss") << "drafts read no cache";
        }
        EXPECT_EQ(images->GetMode(2), 2);
        EXPECT_EQ(find(key(1)), "hit") << "the inner scope kept the cache";
        images->StorePicture(key(2), CString(u"-"), nullptr);
        EXPECT_EQ(find(key(2), CString(u"-")), "null");
        EXPECT_EQ(find(key(2)), "miss") << "another background is another entry";
    }
    // The outermost scope has ended, so the mode is back to 0. The new scope below makes lookups
    // possible again, and its miss shows that the entry was really dropped rather than hidden.
    EXPECT_EQ(images->GetMode(2), 0);
    CPage::FinalImageModeScope again(document.get(), 2);
    EXPECT_EQ(find(key(1)), "miss");
}

TEST_F(FinalImages, TheNinthKeyEvictsTheLeastRecentlyUsed)
{
    CPage::FinalImageModeScope scope(document.get(), 2);
    // Fills all eight entries, with a null under key 5 to show that a null picture takes up a
    // place like any other.
    for (int n = 1; n <= 8; ++n)
        images->StorePicture(key(n), CString(), n == 5 ? nullptr : holder().get());
    // This lookup counts as a use. The order from oldest to newest becomes 2, 3, ... 8, 1, so
    // storing key 9 pushes out 2; without the lookup it would be 1.
    EXPECT_EQ(find(key(1)), "hit");
    images->StorePicture(key(9), CString(), holder().get());
    EXPECT_EQ(find(key(1)), "hit") << "used last";
    EXPECT_EQ(find(key(2)), "miss") << "least recently used";
    EXPECT_EQ(find(key(5)), "null");
    EXPECT_EQ(find(key(9)), "hit");
}

TEST_F(FinalImages, DocumentsKeepTheirOwnEntries)
{
    CPage::FinalImageModeScope scope(document.get(), 2);
    // A null document has a state of its own, which makes it a second owner without opening
    // another file.
    auto other = CPage::GetFinalImages(nullptr);
    CPage::FinalImageModeScope otherScope(nullptr, 2);
    other->StorePicture(key(1), CString(), holder().get());
    images->StorePicture(key(1), CString(), holder().get());
    // Both owners hold an entry under the same key, so clearing one and still finding the other
    // shows that entries are separated by owner as well as by key.
    images->ClearFinalCache();
    EXPECT_EQ(find(key(1)), "miss");
    ComPtr<IImage> found;
    EXPECT_TRUE(other->FindPicture(key(1), CString(), found));
    other->ClearFinalCache();
}

TEST_F(FinalImages, ShareIdentityGivesEveryHolderTheFirstIdentity)
{
    const ComPtr<IImage> first = holder(), second = holder();
    // The remaining bytes are zero, so the first byte is enough to tell the identities apart.
    const BYTE one[16] = {1}, two[16] = {2};
    ComPtr<IImageIdentity> a, b;
    ASSERT_EQ(first.query(a), S_OK);
    ASSERT_EQ(second.query(b), S_OK);
    a->SetIdentity(one);
    b->SetIdentity(two);
    images->ShareIdentity(key(1), first.get());
    // The first holder shared under a key sets the identity. The second one comes with 2 and has
    // it overwritten with 1. No scope is open here, so sharing does not depend on a mode.
    images->ShareIdentity(key(1), second.get());
    BYTE got[16];
    ASSERT_EQ(second->GetIdentity(got), S_OK);
    EXPECT_EQ(got[0], 1);
    EXPECT_THROW(images->ShareIdentity(key(1), nullptr), _com_error);
}

class StatePage : public CPage {
public:
    using CPage::CPage;
    hvzImage::THvzSize GetPageSize() override { return {}; }
    ComPtr<IImage> GetComposition(INT32) override { return nullptr; }
};

TEST_F(FinalImages, ThePageStateFeedsTheModes)
{
    StatePage page(document.get());
    // Each call starts a fresh MD5 context, so the two digests compared below do not build on one
    // another.
    auto digest = [&] {
        MD5_CTX context;
        MD5Init(&context);
        page.HashPageState(&context);
        uint8_t out[16];
        MD5Final(&context, out);
        return QByteArray(reinterpret_cast<const char *>(out), 16).toHex().toStdString();
    };
    auto python = [](const char *bytes) {
        return RunPython(
                   QString("import hashlib, struct, sys\nsys.stdout.write(hashlib.md5(%1).hexdigest())\n").arg(bytes))
            .toStdString();
    };
    EXPECT_EQ(digest(), python("struct.pack('<i', 0)"));
    CPage::FinalImageModeScope scope(document.get(), 2);
    // The little-endian format has no padding: the state is 4 zero bytes without a scope and three
    // 32-bit numbers, 12 bytes, inside one. A change to the width or order of what HashPageState
    // feeds breaks this comparison.
    EXPECT_EQ(digest(), python("struct.pack('<3i', 1, 0, 2)"));
}

} // namespace
