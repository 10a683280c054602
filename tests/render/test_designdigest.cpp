// The content digest of a code-built design against the same bytes spelled out by a Python script
// (design_digest.py): nested compositions, holders with their placement, picture and filter, other
// items with their identity; empty holders and items outside the view (a turned one by its bounding
// box) feed nothing.
#include "render/digests/designdigest.h"

#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/itemlayers.h"
#include "imaging/include/hvz/textitem.h"
#include "document/storagetypes.h"
#include "platform/com/comclasses.h"
#include "tests/filestore/noisepicture.h"
#include "tests/foundation/python.h"
#include "tests/render/rendertest.h"

#include <QJsonObject>

#include <string>

namespace {

using namespace rendertest;

class DesignDigest : public RenderTest {
public:
    static QByteArray digestOf(const ComPtr<IImageItems> &design, const THvzFrame &target, const THvzFrame &view)
    {
        MD5_CTX context;
        MD5Init(&context);
        HashDesignContent(as<IImage>(design).get(), target, view, &context);
        uint8_t digest[16];
        MD5Final(&context, digest);
        return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex();
    }
    static ComPtr<IImage> text(const char16_t *content)
    {
        const auto item = make<ITextItem>(CLSID_TextItem);
        EXPECT_EQ(item->SetText(content, LONG(std::char_traits<char16_t>::length(content))), S_OK);
        return as<IImage>(item);
    }
    // A hole showing an image holder of a small picture, with the fill record given.
    static ComPtr<IImage> holeShowing(const ComPtr<IImage> &picture, const HolderPlacement &fill)
    {
        const auto hole = make<IImage>(CLSID_HoleItem);
        EXPECT_EQ(as<IHoleItem>(hole)->SetPicture(picture.get()), S_OK);
        EXPECT_EQ(as<IImageArea>(hole)->SetFill(&fill), S_OK);
        return hole;
    }
    static ComPtr<IImage> pictureHolder()
    {
        const auto holder = make<IImageHolder>(CLSID_ImageHolder);
        EXPECT_EQ(holder->SetPicture(gqvtest::MakeNoisePicture(8, 6).get()), S_OK);
        return as<IImage>(holder);
    }
    static QJsonObject expected(const QJsonObject &ids)
    {
        return RunPythonJson(script("design_digest.py"), QJsonDocument(QJsonObject{{"ids", ids}})).object();
    }
};

const THvzFrame kPage{4, 100, 50, 200, 100, 0};
const HolderPlacement kNeutral{0, 0, 0, 1, 0, 0, 0.5, 0.5};

TEST_F(DesignDigest, OfACodeBuiltDesignEqualsTheBytesSpelledOut)
{
    const auto design = newDesign({4, 200, 100, 0});
    const auto nested = newDesign({4, 80, 80, 0});
    const ComPtr<IImage> inner = add(nested, u"inner", {4, 20, 20, 10, 10, 0}, text(u"Inner"));
    add(design, u"nested", {4, 50, 50, 80, 80, 0}, nested);
    const ComPtr<IImage> picture = pictureHolder();
    const auto hole = holeShowing(picture, {1, 0.1, 0.2, 1.5, 4, 3, 0.5, 0.5});
    ASSERT_EQ(as<IItemFilter>(hole)->SetFilter(FakeFilter::make({IID_ISepiaFilter}, 1.25f, 0.5f, 9.0f).get()), S_OK);
    const THvzRegion clip = oneFrame({4, 150, 30, 40, 30, 0});
    add(design, u"hole", {4, 150, 30, 40, 30, 0}, hole, &clip);
    add(design, u"empty", {4, 20, 80, 10, 10, 0}, make<IImage>(CLSID_HoleItem));
    const ComPtr<IImage> caption = add(design, u"text", {4, 100, 80, 20, 10, 0}, text(u"Caption"));
    add(design, u"beyond", {4, 300, 50, 20, 20, 0}, text(u"Beyond"));
    const ComPtr<IImage> turned = add(design, u"turned", {4, 190, 90, 30, 10, 0.25}, text(u"Turned"));
    // Unturned it would reach into the view; turned, its bounding box lies beyond it.
    add(design, u"turned away", {4, 205, 50, 40, 4, 0.25}, text(u"Away"));

    const QJsonObject ids{{"inner", QString(identityOf(inner))},
                          {"picture", QString(identityOf(picture))},
                          {"text", QString(identityOf(caption))},
                          {"turned", QString(identityOf(turned))}};
    const QByteArray digest = digestOf(design, kPage, kPage);
    EXPECT_EQ(digest, expected(ids)["design"].toString().toLatin1());

    // Without the empty hole and the items outside the view: the same key.
    for (const char16_t *name : {u"empty", u"beyond", u"turned away"})
        ASSERT_EQ(design->Remove(Variant(name)), S_OK);
    EXPECT_EQ(digestOf(design, kPage, kPage), digest);
}

TEST_F(DesignDigest, TheFilterKindIsTheFirstInterfaceItAnswers)
{
    const ComPtr<IImage> picture = pictureHolder();
    const QJsonObject digests = expected({{"picture", QString(identityOf(picture))}});
    struct Case {
        const char *what;
        std::initializer_list<IID> answers;
    };
    const Case cases[] = {
        {"none", {}},
        {"black and white", {IID_IBlackWhiteFilter}},
        {"sepia", {IID_ISepiaFilter}},
        {"cross process", {IID_ICrossProcessFilter}},
        {"black and white first", {IID_ICrossProcessFilter, IID_ISepiaFilter, IID_IBlackWhiteFilter}},
        {"another kind", {IID_IImage}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto design = newDesign({4, 200, 100, 0});
        const auto hole = holeShowing(picture, kNeutral);
        if (std::string(c.what) != "none") {
            ASSERT_EQ(as<IItemFilter>(hole)->SetFilter(FakeFilter::make(c.answers, 0.75f, 0.25f, -0.5f).get()), S_OK);
        }
        add(design, u"hole", {4, 50, 50, 20, 20, 0}, hole);
        EXPECT_EQ(digestOf(design, kPage, kPage), digests[c.what].toString().toLatin1());
    }
}

// Items placed in units relative to the design count where they land in it: a view of the right
// half takes the item there and leaves out the one in the left half.
TEST_F(DesignDigest, RelativeItemsCountWhereTheyLand)
{
    const auto design = newDesign({4, 200, 100, 0});
    const ComPtr<IImage> right = add(design, u"right", {2, 0.75, 0.75, 0.1, 0.1, 0}, text(u"Right"));
    add(design, u"left", {2, 0.25, 0.25, 0.1, 0.1, 0}, text(u"Left"));
    const THvzFrame rightHalf{4, 150, 50, 100, 100, 0};
    EXPECT_EQ(digestOf(design, kPage, rightHalf),
              expected({{"picture", "00"}, {"right", QString(identityOf(right))}})["right half"].toString().toLatin1());
}

TEST_F(DesignDigest, ErrorsOfTheRequest)
{
    MD5_CTX context;
    MD5Init(&context);
    EXPECT_THROW(HashDesignContent(nullptr, kPage, kPage, &context), _com_error);
    const auto design = newDesign({4, 200, 100, 0});
    imaging::testing::HideInterface(CLSID_ImageRenderer, IID_IImageRender);
    try {
        HashDesignContent(as<IImage>(design).get(), kPage, kPage, &context);
        FAIL() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_NOINTERFACE);
        EXPECT_NE(std::string(e.what()).find(" render(514)"), std::string::npos) << e.what();
    }
}

} // namespace
