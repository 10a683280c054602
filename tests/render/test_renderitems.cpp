// The parse of a whole design stretched onto a rectangle, and the private copy that takes a design
// item's place: the design's own item stays as it was, the identity is carried over on request, and
// an item whose copy cannot take an identity is still replaced; a copy is prepared before it takes
// the place.
#include "render/devices/renderitems.h"

#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/bstr.h"
#include "tests/render/rendertest.h"

#include <algorithm>
#include <iterator>

#include <string>

namespace {

using namespace rendertest;

// A design item of the caller's own whose copies get a new identity, and answer IImageIdentity only
// when asked to.
class FakeItem : public ComObject<IImage, IImageIdentity> {
public:
    // The identity is filled with one repeated byte, so tests need to look only at the first. The
    // two flags are separate: answersIdentity rules this object, copiesAnswerIdentity the objects
    // that Clone makes from it.
    FakeItem(BYTE first, bool copiesAnswerIdentity, bool answersIdentity = true)
        : m_copiesAnswerIdentity(copiesAnswerIdentity), m_answersIdentity(answersIdentity)
    {
        std::fill(std::begin(m_id), std::end(m_id), first);
    }
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        // Only the query is refused. GetIdentity still works through an IImage pointer, which is
        // how a test reads the identity of a copy that will not hand out IImageIdentity.
        if (riid == IImageIdentity::iid() && !m_answersIdentity) {
            *ppv = nullptr;
            // COM expects the out pointer to be null when a query fails, so it is cleared before
            // this return.
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    // The copy's identity is this one's first byte plus 1, so an original of 7 gives a copy of 8
    // and a carried-over identity can be told from a new one. The flag is passed twice: once for
    // what the copy's own copies do and once for what the copy itself answers. The caller receives
    // the reference that detach gives up.
    HRESULT Clone(IImage **copy) override
    {
        *copy = MakeCom<FakeItem>(BYTE(m_id[0] + 1), m_copiesAnswerIdentity, m_copiesAnswerIdentity).detach();
        return S_OK;
    }
    HRESULT GetIdentity(BYTE *identity) override
    {
        // Copies kImageIdentityBytes bytes without any length check, so the caller's buffer must
        // be at least that long.
        std::copy(std::begin(m_id), std::end(m_id), identity);
        return S_OK;
    }
    HRESULT SetIdentity(const BYTE *identity) override
    {
        std::copy(identity, identity + kImageIdentityBytes, m_id);
        return S_OK;
    }
    // The members from here on answer E_NOTIMPL, so a replacement that came to depend on one of
    // them would show up as a failure with this item.
    HRESULT GetSize(PageSize *) override { return E_NOTIMPL; }
    HRESULT SetSize(const PageSize *) override { return E_NOTIMPL; }
    HRESULT GetProperty(LPCWSTR, VARIANT *) override { return E_NOTIMPL; }
    HRESULT SetProperty(LPCWSTR, const VARIANT *) override { return E_NOTIMPL; }
    HRESULT RemoveProperty(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT EnumPropertyNames(IEnumString **) override { return E_NOTIMPL; }
    HRESULT GetFillMode(LONG *) override { return E_NOTIMPL; }
    HRESULT SetFillMode(LONG) override { return E_NOTIMPL; }
    HRESULT Render(IImageRender *, LONG, const RenderContext *, const THvzFrame *, const THvzRegion *, LONG) override
    {
        return E_NOTIMPL;
    }
    HRESULT Draw(HDC, const DrawingRecord *, const THvzFrame *, const THvzRegion *, LONG) override { return E_NOTIMPL; }
    HRESULT CorrectPlacement(LONG) override { return E_NOTIMPL; }

private:
    BYTE m_id[kImageIdentityBytes];
    bool m_copiesAnswerIdentity;
    bool m_answersIdentity;
};

class RenderItems : public RenderTest {};

// The range 0 to -1 asks for the whole text. The returned string belongs to the caller and is
// freed only after its characters are in the QString. Text set as "Design" comes back as
// "Design\r", which is why the expected values end in a carriage return.
QString textOf(const ComPtr<IImage> &item)
{
    BSTR text = nullptr;
    EXPECT_EQ(RenderTest::as<ITextItem>(item)->GetText(0, -1, &text), S_OK);
    const QString result = BstrToQString(text);
    SysFreeString(text);
    return result;
}

TEST_F(RenderItems, TheCopyTakesTheItemsPlaceAndTheDesignsItemStays)
{
    const auto design = newDesign({4, 100, 100, 0});
    const auto text = make<ITextItem>(CLSID_TextItem);
    ASSERT_EQ(text->SetText(u"Design", 6), S_OK);
    const ComPtr<IImage> item = add(design, u"caption", {4, 50, 50, 80, 20, 0}, text);

    const ComPtr<IImage> copy = SetImageItemValues(design.get(), item.get(), false);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), item.get());
    ComPtr<IImage> inPlace;
    ASSERT_EQ(design->Item(Variant(u"caption"), inPlace.put()), S_OK);
    // The entry is looked up again by name, which proves that the copy took over the name as well
    // as the place.
    EXPECT_EQ(inPlace.get(), copy.get());
    THvzFrame frame;
    ASSERT_EQ(design->GetItemFrame(Variant(u"caption"), &frame), S_OK);
    EXPECT_EQ(frame.cx, 50);

    // Only the copy is edited, and both texts are then read: a copy that shared its text with the
    // original would change the design's item too.
    ASSERT_EQ(as<ITextItem>(copy)->SetText(u"Filled", 6), S_OK);
    EXPECT_EQ(textOf(item), QString("Design\r"));
    EXPECT_EQ(textOf(copy), QString("Filled\r"));
}

TEST_F(RenderItems, TheIdentityIsCarriedOverOnRequest)
{
    struct Case {
        const char *what;
        bool keep;
        bool copiesAnswerIdentity;
        BYTE expectedFirstByte;
    };
    // The original's bytes are 7 and Clone makes 8. With keep set, 7 is written into the copy; in
    // the last case the copy does not answer IImageIdentity, so it stays at 8 but must still take
    // the place.
    const Case cases[] = {
        {"kept", true, true, 7},
        {"not kept", false, true, 8},
        {"kept, but the copy cannot take it", true, false, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto design = newDesign({4, 100, 100, 0});
        const auto item = MakeCom<FakeItem>(BYTE(7), c.copiesAnswerIdentity);
        add(design, u"item", {4, 50, 50, 10, 10, 0}, item);
        const ComPtr<IImage> copy = SetImageItemValues(design.get(), item.get(), c.keep);
        ASSERT_TRUE(copy);
        ComPtr<IImage> inPlace;
        ASSERT_EQ(design->Item(Variant(u"item"), inPlace.put()), S_OK);
        EXPECT_EQ(inPlace.get(), copy.get());
        BYTE id[kImageIdentityBytes];
        ASSERT_EQ(copy->GetIdentity(id), S_OK);
        EXPECT_EQ(id[0], c.expectedFirstByte);
        // The design's own item is read as well, so an identity written to the wrong object, or
        // swapped between the two, would be noticed.
        ASSERT_EQ(item->GetIdentity(id), S_OK);
        EXPECT_EQ(id[0], 7);
    }
}

// The copy is prepared before it takes the item's place, with the design still holding its own
// item; a raising preparation passes on and leaves that item in place.
TEST_F(RenderItems, TheCopyIsPreparedBeforeItTakesThePlace)
{
    for (const bool raises : {false, true}) {
        SCOPED_TRACE(raises);
        const auto design = newDesign({4, 100, 100, 0});
        const auto text = make<ITextItem>(CLSID_TextItem);
        ASSERT_EQ(text->SetText(u"Design", 6), S_OK);
        const ComPtr<IImage> item = add(design, u"caption", {4, 50, 50, 80, 20, 0}, text);
        // Looks the entry up anew at each call, so the same lambda shows what the design holds
        // before, during and after the replacement.
        const auto inPlace = [&] {
            ComPtr<IImage> held;
            EXPECT_EQ(design->Item(Variant(u"caption"), held.put()), S_OK);
            return held;
        };
        // Kept only to compare addresses with the returned copy. It holds no reference, so it must
        // not be used after a raising preparation.
        IImage *prepared = nullptr;
        const auto prepare = [&](IImage *copy) {
            // Runs inside SetImageItemValues. Finding the original here fixes the order: clone,
            // prepare, then replace.
            EXPECT_EQ(inPlace().get(), item.get());
            prepared = copy;
            ASSERT_EQ(as<ITextItem>(ComPtr<IImage>(copy))->SetText(u"Filled", 6), S_OK);
            // The raise comes after the text was already changed, the hardest moment: the
            // half-prepared copy must be dropped while the design and its item stay untouched.
            if (raises)
                RaiseComError(E_FAIL);
        };
        if (raises) {
            EXPECT_THROW(SetImageItemValues(design.get(), item.get(), true, prepare), _com_error);
            EXPECT_EQ(inPlace().get(), item.get());
        } else {
            const ComPtr<IImage> copy = SetImageItemValues(design.get(), item.get(), true, prepare);
            EXPECT_EQ(copy.get(), prepared);
            EXPECT_EQ(inPlace().get(), copy.get());
            EXPECT_EQ(textOf(copy), QString("Filled\r"));
        }
        EXPECT_EQ(textOf(item), QString("Design\r"));
    }
}

// By position the copy takes that entry's place only, found without the item's identity.
TEST_F(RenderItems, ByPositionTheCopyTakesThatEntrysPlace)
{
    const auto design = newDesign({4, 100, 100, 0});
    std::vector<ComPtr<IImage>> items;
    for (const char16_t *name : {u"first", u"second", u"third"}) {
        const auto text = make<ITextItem>(CLSID_TextItem);
        // The length is counted in characters without the terminating zero, as SetText takes it.
        EXPECT_EQ(text->SetText(name, LONG(std::char_traits<char16_t>::length(name))), S_OK);
        items.push_back(add(design, name, {4, 50, 50, 80, 20, 0}, text));
    }
    const auto prepare = [](IImage *copy) {
        ASSERT_EQ(as<ITextItem>(ComPtr<IImage>(copy))->SetText(u"Filled", 6), S_OK);
    };

    // Positions count from 0, so 1 is the entry named "second".
    const ComPtr<IImage> copy = SetImageItemValues(design.get(), 1, items[1].get(), true, prepare);

    for (LONG position = 0; position < 3; ++position) {
        SCOPED_TRACE(position);
        ComPtr<IImage> inPlace;
        ASSERT_EQ(design->Item(Variant(int32_t(position)), inPlace.put()), S_OK);
        // Compares the objects themselves, so replacing a neighbour by an equal copy would fail as
        // well.
        EXPECT_EQ(inPlace.get(), position == 1 ? copy.get() : items[size_t(position)].get());
    }
    EXPECT_EQ(textOf(copy), QString("Filled\r"));
    EXPECT_EQ(textOf(items[1]), QString("second\r"));
    BYTE kept[kImageIdentityBytes], own[kImageIdentityBytes];
    ASSERT_EQ(copy->GetIdentity(kept), S_OK);
    ASSERT_EQ(items[1]->GetIdentity(own), S_OK);
    // The whole identity is compared here, since a real text item, unlike FakeItem, need not
    // repeat one byte.
    EXPECT_TRUE(std::equal(std::begin(kept), std::end(kept), std::begin(own)));
}

TEST_F(RenderItems, NullsAndMissingItems)
{
    const auto design = newDesign({4, 100, 100, 0});
    // A null item is not an error: the result is empty and nothing is raised, even though a
    // container is given.
    EXPECT_FALSE(SetImageItemValues(design.get(), nullptr, true));
    const auto stray = make<IImage>(CLSID_TextItem);
    try {
        // A null container with a real item does raise, as a CMyException whose text carries the
        // place of the failure.
        SetImageItemValues(nullptr, stray.get(), true);
        FAIL() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_UNEXPECTED);
        EXPECT_NE(std::string(e.what()).find(" render(2341)"), std::string::npos) << e.what();
    }
    // An item the container does not hold: the container's own failure, nothing replaced.
    try {
        // The container's failure arrives as _com_error, not CMyException, so callers that handle
        // both cases must catch both types.
        SetImageItemValues(design.get(), stray.get(), false);
        FAIL() << "no exception";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
}

TEST_F(RenderItems, TheRenderItemStretchesTheDesignOntoTheRectangle)
{
    const auto design = newDesign({4, 200, 100, 0});
    const auto hole = make<IImage>(CLSID_HoleItem);
    add(design, u"hole", {4, 50, 25, 20, 10, 0}, hole);
    // The rectangle is 400 by 400 pixels and the design 200 by 100 millimetres, so the scales are
    // 400 / 200 = 2 and 400 / 100 = 4.
    const ComPtr<IImageRender> renderer = CreateImageRenderItem(as<IImage>(design).get(), RECT{10, 20, 410, 420});
    ASSERT_TRUE(renderer);
    LONG count = 0;
    ASSERT_EQ(renderer->GetCount(&count), S_OK);
    // The design holds one item but the parse has two entries; the hole is the one at position 1.
    ASSERT_EQ(count, 2);
    ComPtr<IImageParseItem> part;
    ASSERT_EQ(renderer->Item(Variant(int32_t(1)), part.put()), S_OK);
    THvzFrame device;
    ASSERT_EQ(part->GetDeviceFrame(&device), S_OK);
    // 2 device pixels a millimetre across, 4 down: each axis scales on its own.
    EXPECT_DOUBLE_EQ(device.cx, 10 + 50 * 2.0);
    EXPECT_DOUBLE_EQ(device.cy, 20 + 25 * 4.0);
    // The hole's 20 x 10 millimetres become 20 * 2 by 10 * 4, a square of 40 pixels. A single
    // common scale could not give this.
    EXPECT_DOUBLE_EQ(device.w, 40);
    EXPECT_DOUBLE_EQ(device.h, 40);

    // A null design raises _com_error, while a renderer that lacks its interface raises
    // CMyException below.
    EXPECT_THROW(CreateImageRenderItem(nullptr, RECT{0, 0, 1, 1}), _com_error);
    // Comes after the successful parse, which needs the interface that is hidden here.
    imaging::testing::HideInterface(CLSID_ImageRenderer, IID_IImageRender);
    try {
        CreateImageRenderItem(as<IImage>(design).get(), RECT{0, 0, 1, 1});
        FAIL() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_NOINTERFACE);
        EXPECT_NE(std::string(e.what()).find(" render(378)"), std::string::npos) << e.what();
    }
}

} // namespace
