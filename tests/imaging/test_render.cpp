/*
 * Parses trees of documents, holes and image holders into a renderer and checks the flat list that
 * results: its order, parents, frames and clips, and how it stands up to removals, bad arguments
 * and later changes of the containers. Tests build a design with add and addShort, parse it
 * through renderInto or parse, or by calling Render directly, and read the list back with partsOf.
 * expectParts then compares it with a table of Expected, telling objects apart by their COM
 * identity. Further tests replay what callers do with a parse, such as linking shared holes or
 * laying components out on a page. The last two resolve the frames along the parents into page
 * units and pixels.
 */
#include "holdertest.h"

#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/render.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace hvzImage {
// Stands in the namespace of THvzFrame because argument-dependent lookup is how gtest finds it
// when a failed check prints a frame.
std::ostream &operator<<(std::ostream &out, const THvzFrame &f)
{
    return out << '{' << f.units << ", " << f.cx << ", " << f.cy << ", " << f.w << ", " << f.h << ", " << f.rotation
               << '}';
}
} // namespace hvzImage

namespace {

using hvzImage::THvzFrame;
using hvzImage::THvzRegion;

// One part of a parse as the callers read it; parent is the index of the parent part, -1 for none.
struct Part {
    ComPtr<IImage> image;
    int parent = -1;
    THvzFrame frame;
    THvzRegion clip;
};

// What one part should be; parent as in Part, clipKind the kind of its clip.
struct Expected {
    const char *what;
    // Borrowed, not counted. Something else must keep the object alive while the table is in use,
    // because expectParts calls QueryInterface on it.
    IUnknown *image;
    int parent;
    THvzFrame frame;
    // 0 when no clip was given, 1 for a single frame, 2 for a list of frames.
    int clipKind;
};

// Compares doubles exactly. That holds for frames stored and read back, and for the compound
// layout's sums because their fractions are exact in binary. Frames converted between units need
// sameResolved instead.
bool sameFrame(const THvzFrame &a, const THvzFrame &b)
{
    return a.units == b.units && a.cx == b.cx && a.cy == b.cy && a.w == b.w && a.h == b.h && a.rotation == b.rotation;
}

// The helpers are public and static so that Nested, which is no fixture, can call them too.
class Render : public HolderTest {
public:
    // A renderer made as the callers make it: CoCreateInstance for IUnknown, OleRun, IImageRender.
    static ComPtr<IImageRender> newRenderer() { return make<IImageRender>(CLSID_ImageRenderer); }

    // The frame covering the design's page, as the callers parse a whole design.
    template <class T> static THvzFrame pageFrame(const ComPtr<T> &design)
    {
        // Frames are given by their centre, so a page of 200 x 100 in units 4 becomes {4, 100, 50,
        // 200, 100, 0}.
        const PageSize size = sizeOf(design);
        return THvzFrame{size.units, size.width / 2, size.height / 2, size.width, size.height, 0};
    }
    static THvzRegion oneFrame(const THvzFrame &frame)
    {
        // Kind 1 is the single frame; the list of frames belongs to kind 2, which twoFrames
        // builds.
        THvzRegion region;
        region.kind = 1;
        region.frame = frame;
        return region;
    }
    // Parses the whole design into renderer with region {1, page frame}.
    template <class T>
    static HRESULT renderInto(const ComPtr<IImageRender> &renderer, const ComPtr<T> &design, LONG flags = kRenderLayout)
    {
        const RenderContext context{};
        const THvzFrame target = pageFrame(design);
        // The root part takes this region as its clip, so tables compared with parse expect clip
        // kind 1 for the root. Tests that call Render with a null clip expect 0.
        const THvzRegion region = oneFrame(target);
        return as<IImage>(design)->Render(renderer.get(), 0, &context, &target, &region, flags);
    }
    template <class T> static ComPtr<IImageRender> parse(const ComPtr<T> &design, LONG flags = kRenderLayout)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT needs a function that returns void.
        // After a failed parse the renderer is still handed back, and the caller's checks run on
        // it.
        ComPtr<IImageRender> renderer = newRenderer();
        EXPECT_EQ(renderInto(renderer, design, flags), S_OK);
        return renderer;
    }

    static LONG countOf(const ComPtr<IImageRender> &renderer)
    {
        // Starts at -1 so that a GetCount that fails without writing gives the loops over parts
        // nothing to do instead of an undefined bound.
        LONG count = -1;
        EXPECT_EQ(renderer->GetCount(&count), S_OK);
        return count;
    }
    static ComPtr<IImageParseItem> partAt(const ComPtr<IImageRender> &renderer, int32_t i)
    {
        ComPtr<IImageParseItem> part;
        EXPECT_EQ(renderer->Item(Variant(i), part.put()), S_OK);
        return part;
    }
    // Every part, its parent found among the parts listed before it (-2: a parent no longer listed).
    static std::vector<Part> partsOf(const ComPtr<IImageRender> &renderer)
    {
        // The items read so far are kept because a parent is recognised by comparing interface
        // pointers with them. For holder X of Nested, GetParent gives the same pointer as
        // items[5], so its parent becomes 5.
        std::vector<ComPtr<IImageParseItem>> items;
        std::vector<Part> parts;
        for (LONG i = 0; i < countOf(renderer); ++i) {
            items.push_back(partAt(renderer, i));
            Part p;
            EXPECT_EQ(items.back()->GetImage(p.image.put()), S_OK);
            EXPECT_EQ(items.back()->GetFrame(&p.frame), S_OK);
            EXPECT_EQ(items.back()->GetClip(&p.clip), S_OK);
            ComPtr<IImageParseItem> parent;
            // A root answers S_FALSE with a null pointer. S_FALSE passes SUCCEEDED too, so the
            // code is compared exactly and the pointer decides whether there is a parent.
            const HRESULT hr = items.back()->GetParent(parent.put());
            EXPECT_EQ(hr, parent ? S_OK : S_FALSE);
            if (parent) {
                // The search covers the items up to this one, so a parent listed after its child
                // would stay -2 as well. Comparing parents therefore also checks that they come
                // first.
                p.parent = -2;
                for (size_t j = 0; j < items.size(); ++j) {
                    if (items[j] == parent)
                        p.parent = int(j);
                }
            }
            parts.push_back(std::move(p));
        }
        return parts;
    }

    // COM promises the same IUnknown pointer for one object whichever interface it is asked
    // through, so these pointers can be compared where others may differ. The reference is
    // released on return: the result is good for comparing, and may be called through only while
    // something else holds the object. The argument must not be null.
    static IUnknown *identity(IUnknown *object)
    {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(object->QueryInterface(IUnknown::iid(), reinterpret_cast<void **>(unknown.put())), S_OK);
        return unknown.get();
    }
    template <class T> static IUnknown *identity(const ComPtr<T> &object) { return identity(object.get()); }

    static void expectParts(const std::vector<Part> &parts, const std::vector<Expected> &expected)
    {
        // ASSERT keeps the indexing below in range. It leaves this helper alone, so the calling
        // test goes on after a mismatch.
        ASSERT_EQ(parts.size(), expected.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(expected[i].what);
            EXPECT_EQ(identity(parts[i].image), identity(expected[i].image));
            EXPECT_EQ(parts[i].parent, expected[i].parent);
            EXPECT_TRUE(sameFrame(parts[i].frame, expected[i].frame)) << parts[i].frame;
            // Only the kind of the clip is compared here. Tests that care about the frames inside
            // a clip check them on their own.
            EXPECT_EQ(parts[i].clip.kind, expected[i].clipKind);
        }
    }

    // Adds the item with an empty key. With a null clip, the parse reports the item with clip kind
    // 0.
    template <class T>
    static void add(const ComPtr<IImageItems> &list, const ComPtr<T> &item, const THvzFrame &frame,
                    const THvzRegion *clip = nullptr)
    {
        EXPECT_EQ(list->Add(Variant(), nullptr, &frame, clip, as<IImage>(item).get()), S_OK);
    }
    // The overload of Add without frame and clip. The parse lists such an item with kNoFrame and
    // clip kind 0.
    template <class T> static void addShort(const ComPtr<IImageItems> &list, const Variant &key, const ComPtr<T> &item)
    {
        EXPECT_EQ(list->Add(key, nullptr, as<IImage>(item).get()), S_OK);
    }
    template <class T> static ComPtr<IImage> pictureOf(const ComPtr<T> &hole)
    {
        ComPtr<IImage> picture;
        // Takes any success code, because callers ask whether a picture came out: for a hole
        // without one the result is null.
        EXPECT_TRUE(SUCCEEDED(as<IHoleItem>(hole)->GetPicture(picture.put())));
        return picture;
    }
    // The tests use units 4 for millimetres, 3 for inches and 1 for an abstract page. Units 2 are
    // fractions of the parent.
    static ComPtr<IImageItems> newPage(int32_t units, double width, double height)
    {
        ComPtr<IImageItems> page = DocumentTest::newDocument();
        const PageSize size{units, width, height, 0};
        EXPECT_EQ(DocumentTest::imageOf(page)->SetSize(&size), S_OK);
        return page;
    }

    // The frame the parse gives to a composition shown by a hole: centred in the hole and as large
    // as it, in fractions of the hole.
    static constexpr THvzFrame kWholeHole{2, 0.5, 0.5, 1, 1, 0};
    // What the parse reports for an item that was added without a frame.
    static constexpr THvzFrame kNoFrame{};
};

// A design of every kind of nesting, bottom of each list first:
//   design D: hole H1 (showing image holder P, clipped), document N, image holder B (short Add)
//   N: image holder A, hole H2 showing composition C
//   C: image holder X, document Y
static THvzRegion twoFrames(const THvzFrame &a, const THvzFrame &b)
{
    // Kind 2 uses the first count entries of frames; the single frame member keeps its default.
    THvzRegion region;
    region.kind = 2;
    region.count = 2;
    region.frames[0] = a;
    region.frames[1] = b;
    return region;
}

// Builds the design sketched above twoFrames. Members are initialised in the order of their
// declaration, and three need earlier ones: h1 needs p, h2 needs c and clipN needs fN, so they
// can't be reordered freely. The members also hold the references that keep the raw pointers of
// the Expected tables valid.
struct Nested {
    ComPtr<IImageItems> design = Render::newPage(4, 200, 100);
    ComPtr<IImageHolder> p = Render::make<IImageHolder>(CLSID_ImageHolder);
    ComPtr<IHoleItem> h1 = Render::holeShowing(p);
    ComPtr<IImageItems> n = DocumentTest::newDocument();
    ComPtr<IImageHolder> b = Render::make<IImageHolder>(CLSID_ImageHolder);
    ComPtr<IImageHolder> a = Render::make<IImageHolder>(CLSID_ImageHolder);
    ComPtr<IImageItems> c = DocumentTest::newDocument();
    ComPtr<IHoleItem> h2 = Render::holeShowing(c);
    ComPtr<IImageHolder> x = Render::make<IImageHolder>(CLSID_ImageHolder);
    ComPtr<IImageItems> y = DocumentTest::newDocument();
    const THvzFrame fH1 = DocumentTest::frame(0.25, 0.5, 0.5, 1);
    const THvzRegion clipH1 = Render::oneFrame(DocumentTest::frame(0.25, 0.5, 0.4, 0.9));
    const THvzFrame fN = DocumentTest::frame(0.75, 0.5, 0.5, 1);
    const THvzRegion clipN = twoFrames(fN, DocumentTest::frame(0.75, 0.25, 0.5, 0.5));
    const THvzFrame fA = DocumentTest::frame(0.5, 0.25, 1, 0.5);
    const THvzFrame fH2 = DocumentTest::frame(0.5, 0.75, 1, 0.5);
    const THvzFrame fX = DocumentTest::frame(0.25, 0.5, 0.5, 1);
    const THvzFrame fY = DocumentTest::frame(0.75, 0.5, 0.5, 1);

    Nested()
    {
        Render::add(design, h1, fH1, &clipH1);
        Render::add(design, n, fN, &clipN);
        // B is added last to the design, so a depth-first walk reaches it after all that hangs
        // under N, at position 8.
        Render::addShort(design, Variant(), b);
        Render::add(n, a, fA);
        Render::add(n, h2, fH2);
        Render::add(c, x, fX);
        Render::add(c, y, fY);
    }

    // Parents are positions in this same list: X has parent 5 (C), C has 4 (H2), H2 has 2 (N) and
    // N has 0. P, the image holder shown by H1, has no entry of its own, whereas the composition
    // shown by H2 is listed with its children. A change to the tree means renumbering here.
    std::vector<Expected> full() const
    {
        return {{"the design", Render::identity(design), -1, Render::pageFrame(design), 1},
                {"hole H1", Render::identity(h1), 0, fH1, 1},
                {"document N", Render::identity(n), 0, fN, 2},
                {"holder A in N", Render::identity(a), 2, fA, 0},
                {"hole H2 in N", Render::identity(h2), 2, fH2, 0},
                {"composition C under H2", Render::identity(c), 4, Render::kWholeHole, 0},
                {"holder X in C", Render::identity(x), 5, fX, 0},
                {"document Y in C", Render::identity(y), 5, fY, 0},
                {"holder B, short Add", Render::identity(b), 0, Render::kNoFrame, 0}};
    }
    std::vector<Expected> shallow() const
    {
        const std::vector<Expected> all = full();
        // The root and its direct items. Their parents are -1 and 0, so the numbers stay right in
        // the shortened list; an item from deeper down would need a new parent number.
        return {all[0], all[1], all[2], all[8]};
    }
};

TEST_F(Render, CreatedAsTheCallersDoAndEmpty)
{
    ComPtr<IImageRender> renderer = newRenderer();
    ASSERT_TRUE(renderer);
    EXPECT_EQ(countOf(renderer), 0);
    ComPtr<IImageParseItem> part;
    // In an empty list even position 0 is past the end, and the out pointer must stay null.
    EXPECT_EQ(renderer->GetItem(Variant(int32_t{0}), part.put()), E_INVALIDARG);
    EXPECT_FALSE(part);
}

TEST_F(Render, ListsPartsDepthFirstWithParentsFramesAndClips)
{
    const Nested d;
    // The rows that name kRenderShallow expect the root and its direct items, the others the whole
    // tree. The remaining flags must make no difference to what is listed.
    const struct {
        const char *what;
        LONG flags;
        bool shallow;
    } cases[] = {{"lay out", kRenderLayout, false},
                 {"no flags", 0, false},
                 {"structural walk", kRenderStructure, false},
                 {"drawing bits only", 0x22, false},
                 {"shallow", kRenderShallow, true},
                 {"canvas", kRenderShallow | kRenderLayout, true},
                 {"digest walk", kRenderShallow | kRenderStructure | kRenderLayout, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expectParts(partsOf(parse(d.design, c.flags)), c.shallow ? d.shallow() : d.full());
    }
    const std::vector<Part> parts = partsOf(parse(d.design));
    // expectParts saw the clip kinds only, so the frames inside the clips of H1 and N are checked
    // here.
    EXPECT_TRUE(sameFrame(parts[1].clip.frame, d.clipH1.frame));
    EXPECT_EQ(parts[2].clip.count, 2);
    EXPECT_TRUE(sameFrame(parts[2].clip.frames[1], d.clipN.frames[1]));
}

// A clip read into a region that held another replaces all of it, frames past its own cleared, so
// that one region can serve a whole walk of the parse.
TEST_F(Render, AClipReplacesTheWholeRegionItIsReadInto)
{
    const Nested d;
    const ComPtr<IImageRender> renderer = parse(d.design);
    THvzRegion reused;
    // Filled to the last entry with a frame that no clip in the design uses, so that anything left
    // over shows up against a region that started from its defaults.
    reused.kind = 2;
    reused.count = THvzRegion::kMaxFrames;
    reused.frame = DocumentTest::frame(0.1, 0.2, 0.3, 0.4);
    std::fill(std::begin(reused.frames), std::end(reused.frames), reused.frame);
    for (int32_t i = 0; i < countOf(renderer); ++i) {
        SCOPED_TRACE(i);
        THvzRegion fresh;
        ASSERT_EQ(partAt(renderer, i)->GetClip(&fresh), S_OK);
        ASSERT_EQ(partAt(renderer, i)->GetClip(&reused), S_OK);
        EXPECT_EQ(reused.kind, fresh.kind);
        EXPECT_EQ(reused.count, fresh.count);
        EXPECT_TRUE(sameFrame(reused.frame, fresh.frame));
        // Runs to kMaxFrames and not to count, because leftovers would sit past the frames the
        // clip uses: N's clip has two.
        for (int k = 0; k < THvzRegion::kMaxFrames; ++k)
            EXPECT_TRUE(sameFrame(reused.frames[k], fresh.frames[k])) << k;
    }
}

TEST_F(Render, ParsesAnyItemAsTheRoot)
{
    const Nested d;
    const RenderContext context{};
    const THvzFrame target = DocumentTest::frame(1, 2, 3, 4);
    ComPtr<IImageRender> renderer = newRenderer();
    // The target becomes the root's frame as it stands, here {1, 2, 3, 4} in fractions, and the
    // null clip gives kind 0.
    EXPECT_EQ(as<IImage>(d.h2)->Render(renderer.get(), 0, &context, &target, nullptr, 0), S_OK);
    expectParts(partsOf(renderer), {{"hole H2", identity(d.h2), -1, target, 0},
                                    {"composition C", identity(d.c), 0, kWholeHole, 0},
                                    {"holder X", identity(d.x), 1, d.fX, 0},
                                    {"document Y", identity(d.y), 1, d.fY, 0}});
    // A second parse into the same renderer appends its parts after the first.
    EXPECT_EQ(as<IImage>(d.x)->Render(renderer.get(), 0, &context, &target, nullptr, 0), S_OK);
    // The four parts from H2 come first, then X at position 4. It has parent -1, so one list can
    // hold several roots, and the earlier X under C stays listed as well.
    const std::vector<Part> parts = partsOf(renderer);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(identity(parts[4].image), identity(d.x));
    EXPECT_EQ(parts[4].parent, -1);
}

TEST_F(Render, ListStaysAsParsedWhileContainersChange)
{
    Nested d;
    ComPtr<IImageRender> renderer = parse(d.design);
    // Taken before the changes because full() reads d.a, which is null by the time of the
    // comparison. The table's raw pointer to A then stays valid only through the reference that
    // the parse holds.
    const std::vector<Expected> asParsed = d.full();
    ComPtr<IHoleItem> other = make<IHoleItem>(CLSID_HoleItem);
    const THvzFrame moved = DocumentTest::frame(0.1, 0.1, 0.1, 0.1);
    // Items are addressed by their identity pointer as the key. The changes touch what the parse
    // recorded in different ways: an object swapped, a frame moved, items removed, a hole emptied.
    EXPECT_EQ(d.design->Replace(Variant(identity(d.h1)), as<IImage>(other).get()), S_OK);
    EXPECT_EQ(d.design->SetItemFrame(Variant(identity(d.n)), &moved), S_OK);
    EXPECT_EQ(d.n->Remove(Variant(identity(d.a))), S_OK);
    EXPECT_EQ(d.c->RemoveAll(), S_OK);
    // The design now holds the new hole, N and B, and N holds the empty H2. With the design itself
    // that makes the 5 parts counted in the new parse below.
    EXPECT_EQ(as<IHoleItem>(d.h2)->SetPicture(nullptr), S_OK);
    d.a = nullptr; // the parse holds the last reference to A now

    const std::vector<Part> parts = partsOf(renderer);
    expectParts(parts, asParsed);
    EXPECT_EQ(sizeOf(parts[3].image).units, 2) << "A is alive and answers";
    // A new parse sees the changes.
    EXPECT_EQ(countOf(parse(d.design)), 5);
}

TEST_F(Render, RemoveTakesOnePartOutAndItsChildrenKeepTheirParent)
{
    const Nested d;
    ComPtr<IImageRender> renderer = parse(d.design);
    // Fetched before the removal, so that it can be compared with the parent that N's children
    // still report.
    const ComPtr<IImageParseItem> n = partAt(renderer, 2);
    EXPECT_EQ(renderer->Remove(2), S_OK);
    EXPECT_EQ(countOf(renderer), 8);
    ComPtr<IImageParseItem> parent;
    // A has moved up from position 3 to 2 and still names N, which is no longer in the list.
    EXPECT_EQ(partAt(renderer, 2)->GetParent(parent.put()), S_OK);
    EXPECT_EQ(parent, n);
    // With 8 parts left the valid positions are 0 to 7, so 8 is the first one past the end.
    for (LONG bad : {-1L, 8L}) {
        EXPECT_EQ(renderer->Remove(bad), E_INVALIDARG);
        EXPECT_EQ(countOf(renderer), 8);
    }

    // The designer keeps the page and the design's direct items by removing the rest: the same list
    // as a shallow parse.
    ComPtr<IImageRender> walked = parse(d.design);
    // The position advances only when the part stays, since a removal moves the next part to the
    // same position, and the count is read afresh each time round. Design, H1 and N stay at 0 to
    // 2; A, H2, C, X and Y go one after another at position 3; then B arrives there and stays.
    for (LONG i = 0; i < countOf(walked);) {
        ComPtr<IImageParseItem> part = partAt(walked, i), up;
        ComPtr<IImage> upImage;
        // The root answers S_FALSE and is kept. The comma operator fetches the parent's image
        // before identity reads it. This also works for X after C has been removed, because a part
        // keeps its parent.
        if (part->GetParent(up.put()) == S_OK && (up->GetImage(upImage.put()), identity(upImage) != identity(d.design)))
            EXPECT_EQ(walked->Remove(i), S_OK);
        else
            ++i;
    }
    expectParts(partsOf(walked), d.shallow());
}

TEST_F(Render, RefusesBadArgumentsAndLeavesTheRendererAsItWas)
{
    // Implements the interface without being the library's own renderer. Render must refuse it
    // with E_INVALIDARG, so having the right interface is not enough.
    class Foreign : public ComObject<IImageRender> {
    public:
        HRESULT GetCount(LONG *) override { return E_NOTIMPL; }
        HRESULT Item(const VARIANT &, IImageParseItem **) override { return E_NOTIMPL; }
        HRESULT Remove(LONG) override { return E_NOTIMPL; }
    };
    const Nested d;
    ComPtr<IImageRender> renderer = parse(d.design);
    const ComPtr<IImageRender> foreign = MakeCom<Foreign>();
    const RenderContext context{};
    const THvzFrame target = pageFrame(d.design);
    // Each row spoils one argument and leaves the others good, so the code returned belongs to
    // that argument.
    const struct {
        const char *what;
        IImageRender *renderer;
        LONG parentPart;
        const RenderContext *context;
        const THvzFrame *target;
        HRESULT hr;
    } cases[] = {{"no renderer", nullptr, 0, &context, &target, E_POINTER},
                 {"another renderer", foreign.get(), 0, &context, &target, E_INVALIDARG},
                 {"a parent part", renderer.get(), 1, &context, &target, E_INVALIDARG},
                 {"no context", renderer.get(), 0, nullptr, &target, E_POINTER},
                 {"no target", renderer.get(), 0, &context, nullptr, E_POINTER}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DocumentTest::imageOf(d.design)->Render(c.renderer, c.parentPart, c.context, c.target, nullptr, 0),
                  c.hr);
        // The 9 parts of the first parse must still be there: a refused call neither adds to the
        // list nor clears it.
        EXPECT_EQ(countOf(renderer), 9);
    }

    // Position 9 equals the count and so lies just past the end. Text is refused even when it
    // spells a valid number, while a 16-bit integer serves as well as a 32-bit one.
    const struct {
        const char *what;
        Variant index;
        HRESULT hr;
    } reads[] = {{"text", Variant(u"0"), E_INVALIDARG},
                 {"past the end", Variant(int32_t{9}), E_INVALIDARG},
                 {"before the start", Variant(int32_t{-1}), E_INVALIDARG},
                 {"16-bit position", DocumentTest::shortKey(8), S_OK}};
    for (const auto &r : reads) {
        SCOPED_TRACE(r.what);
        ComPtr<IImageParseItem> part;
        EXPECT_EQ(renderer->Item(r.index, part.put()), r.hr);
        EXPECT_EQ(bool(part), r.hr == S_OK);
    }
}

// A hole that shows itself, directly or through other holes or compositions, ends the parse with
// E_UNEXPECTED and leaves the renderer as it was; a chain of holes as deep as allowed parses.
TEST_F(Render, HoleChainsEndAtTheirDepthLimit)
{
    // What the last hole of the chain shows. First closes a ring of holes, Design and
    // CompositionHoldingFirst close one through a container, and Composition ends the chain with
    // an empty document.
    enum End { First, Design, CompositionHoldingFirst, Composition };
    const struct {
        const char *what;
        int holes;
        End end;
        HRESULT hr;
    } cases[] = {{"a hole showing itself", 1, First, E_UNEXPECTED},
                 {"three holes in a ring", 3, First, E_UNEXPECTED},
                 {"a hole showing the design holding it", 1, Design, E_UNEXPECTED},
                 {"a hole showing a composition that holds the hole", 1, CompositionHoldingFirst, E_UNEXPECTED},
                 {"a chain as deep as allowed", kMaxHoleDepth, Composition, S_OK},
                 {"a chain one deeper", kMaxHoleDepth + 1, Composition, E_UNEXPECTED}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IImageItems> design = DocumentTest::newDocument();
        ComPtr<IImageItems> composition = DocumentTest::newDocument();
        std::vector<ComPtr<IHoleItem>> holes;
        for (int i = 0; i < c.holes; ++i)
            holes.push_back(make<IHoleItem>(CLSID_HoleItem));
        // Only the first hole lies in the design; the others are reached through the picture of
        // the hole before them.
        add(design, holes[0], DocumentTest::frame(0.5, 0.5, 1, 1));
        for (size_t i = 1; i < holes.size(); ++i)
            EXPECT_EQ(holes[i - 1]->SetPicture(as<IImage>(holes[i]).get()), S_OK);
        if (c.end == CompositionHoldingFirst)
            add(composition, holes[0], DocumentTest::frame(0.5, 0.5, 1, 1));
        const ComPtr<IImage> end = c.end == First    ? as<IImage>(holes[0])
                                   : c.end == Design ? as<IImage>(design)
                                                     : as<IImage>(composition);
        // Closing a ring is accepted here. It is the parse that finds it, by running into the
        // depth limit.
        EXPECT_EQ(holes.back()->SetPicture(end.get()), S_OK);

        // Parsing an empty document first leaves one part in the list, so the failing cases can
        // show that the parts listed before the limit was hit are taken back out and this one is
        // kept.
        ComPtr<IImageRender> renderer = parse(DocumentTest::newDocument());
        EXPECT_EQ(renderInto(renderer, design), c.hr);
        if (c.hr == S_OK) {
            const std::vector<Part> parts = partsOf(renderer);
            // The empty document, the design, the first hole and the composition. The holes
            // further down the chain are not listed, so the composition's parent is part 2, the
            // first hole, however long the chain.
            ASSERT_EQ(parts.size(), 4u);
            EXPECT_EQ(identity(parts[3].image), identity(composition));
            EXPECT_EQ(parts[3].parent, 2) << "listed under the first hole";
        } else {
            EXPECT_EQ(countOf(renderer), 1);
        }
        holes.back()->SetPicture(nullptr); // breaks the ring, so that everything goes
    }
}

// Pack layouts get two shared holes by the short Add before the parse; the parse lists them, and the
// layout's plain holes, replaced by copies linked to a shared hole as the preparation does it, then show
// whatever the shared hole shows at every place.
TEST_F(Render, SharedHolesAreListedAtEveryPlace)
{
    ComPtr<IImageItems> layout = newPage(4, 100, 150);
    ComPtr<IHoleItem> p1 = make<IHoleItem>(CLSID_HoleItem), p2 = make<IHoleItem>(CLSID_HoleItem),
                      p3 = make<IHoleItem>(CLSID_HoleItem);
    ComPtr<ILabeledImageItem> labeled = make<ILabeledImageItem>(CLSID_LabeledImageItem);
    ComPtr<IImageItems> nested = DocumentTest::newDocument();
    // The loop below reads this property back as a VT_I2 of 1 and links the copy of hole 2 to the
    // bitmap hole. Holes without it go to the shared one.
    setProperty(p2, "fill", DocumentTest::shortKey(1));
    const THvzFrame f1 = DocumentTest::frame(0.25, 0.25, 0.5, 0.5), f2 = DocumentTest::frame(0.75, 0.25, 0.5, 0.5),
                    f3 = DocumentTest::frame(0.25, 0.75, 0.5, 0.5), f4 = DocumentTest::frame(0.75, 0.75, 0.5, 0.5),
                    f5 = DocumentTest::frame(0.5, 0.5, 1, 1);
    add(layout, p1, f1);
    add(layout, p2, f2);
    add(layout, labeled, f3);
    add(layout, nested, f4);
    add(nested, p3, f5);
    ComPtr<IHoleItem> shared = make<IHoleItem>(CLSID_HoleItem), bitmap = make<IHoleItem>(CLSID_HoleItem);
    addShort(layout, DocumentTest::textKey("default"), shared);
    addShort(layout, DocumentTest::textKey("bitmap"), bitmap);

    ComPtr<IImageRender> renderer = parse(layout);
    expectParts(partsOf(renderer), {{"the layout", identity(layout), -1, pageFrame(layout), 1},
                                    {"hole 1", identity(p1), 0, f1, 0},
                                    {"hole 2", identity(p2), 0, f2, 0},
                                    {"labeled image", identity(labeled), 0, f3, 0},
                                    {"nested document", identity(nested), 0, f4, 0},
                                    {"hole 3 in it", identity(p3), 4, f5, 0},
                                    {"shared hole", identity(shared), 0, kNoFrame, 0},
                                    {"bitmap hole", identity(bitmap), 0, kNoFrame, 0}});

    // The layout is changed while this loop walks its parse. That works because the list stays as
    // parsed, so positions do not shift and the copies put in are not visited.
    for (int32_t i = 0; i < countOf(renderer); ++i) {
        ComPtr<IImageParseItem> part = partAt(renderer, i), up;
        ComPtr<IImage> item, upImage, copy;
        ASSERT_EQ(part->GetImage(item.put()), S_OK);
        // Labeled images are passed over even if they answer as holes. The two shared holes are
        // not: the layout's "default" and "bitmap" entries are replaced by copies too, and both
        // copies get linked to shared, as neither carries the fill property.
        if (!answers(item.get(), IID_IHoleItem) || answers(item.get(), IID_ILabeledImageItem))
            continue;
        ASSERT_EQ(part->GetParent(up.put()), S_OK);
        ASSERT_EQ(up->GetImage(upImage.put()), S_OK);
        ASSERT_EQ(item->Clone(copy.put()), S_OK);
        // The copy takes over the item's position and key, so the lookups by 0, "default" and
        // "bitmap" further down find the copies.
        ASSERT_EQ(as<IImageItems>(upImage)->Replace(Variant(identity(item)), copy.get()), S_OK);
        Variant fill;
        ASSERT_EQ(item->GetProperty(DocumentTest::wide("fill"), &fill), S_OK);
        const bool toBitmap = fill.vt == VT_I2 && fill.iVal == 1;
        // SetImage links the copy to the shared hole, so it shows what that hole shows. A picture
        // is put into a hole with SetPicture, as is done further down.
        EXPECT_EQ(as<IHoleItem>(copy)->SetImage(as<IImage>(toBitmap ? bitmap : shared).get()), S_OK);
    }
    // The layout now holds copies, so these variables keep hold of the original shared holes. A
    // link runs from the copy to the original and leaves the original empty.
    EXPECT_FALSE(pictureOf(shared)) << "the shared holes stay unlinked";
    EXPECT_FALSE(pictureOf(bitmap));

    // A picture put into the shared hole is listed under every place that shows it.
    ComPtr<IImageItems> picture = DocumentTest::newDocument();
    EXPECT_EQ(shared->SetPicture(DocumentTest::imageOf(picture).get()), S_OK);
    const std::vector<Part> parts = partsOf(parse(layout));
    // Collects the hole above each listing of the picture, in list order. Hole 2 is missing from
    // the expected places because its copy is linked to the bitmap hole, which shows nothing.
    std::vector<IUnknown *> places;
    for (const Part &p : parts) {
        if (identity(p.image) == identity(picture))
            places.push_back(identity(parts[size_t(p.parent)].image));
    }
    // Returns an identity pointer after its own reference is gone, which is fine for comparing
    // because the list still owns the item.
    auto entry = [](const ComPtr<IImageItems> &list, const Variant &key) {
        ComPtr<IImage> item;
        EXPECT_EQ(list->Item(key, item.put()), S_OK);
        return identity(item);
    };
    const Variant first(int32_t{0});
    EXPECT_EQ(places, (std::vector<IUnknown *>{entry(layout, first), entry(nested, first),
                                               entry(layout, DocumentTest::textKey("default")),
                                               entry(layout, DocumentTest::textKey("bitmap"))}));
    EXPECT_NE(entry(layout, first), identity(p1)) << "hole 1 was replaced by its copy";
}

// The compound layout's placement of a component's top-level item on the page, for relative frames
// and placements turned by 0 or a quarter turn: a hole of a turned component that is not square turns
// back a quarter, so that it stays upright.
THvzFrame placeOnPage(const THvzFrame &child, const THvzFrame &placement, bool hole)
{
    // Scales the child's offset from the component's centre, given in fractions, to page units.
    // For B's first hole px = 120 * (0.25 - 0.5) + 140 = 110 and py = 80 * (0.5 - 0.5) + 75 = 75.
    const double px = placement.w * (child.cx - 0.5) + placement.cx;
    const double py = placement.h * (child.cy - 0.5) + placement.cy;
    THvzFrame f{placement.units,
                px,
                py,
                placement.w * child.w,
                placement.h * child.h,
                std::fmod(child.rotation + placement.rotation, 1.0)};
    // Rotation counts whole turns, so 0.25 is a quarter. The offset (dx, dy) from the placement's
    // centre becomes (dy, -dx): the point (110, 75) about (140, 75) moves to (140, 105). Width and
    // height stay as measured before the turn.
    if (placement.rotation == 0.25) {
        f.cx = placement.cx - placement.cy + py;
        f.cy = placement.cx + placement.cy - px;
    }
    // A 60 x 20 frame turned a quarter covers the same area as an unturned 20 x 60 one, so
    // swapping the sides and turning back keeps the hole's place. Adding 0.75 is a quarter back
    // without going below zero: 0.25 + 0.75 wraps to 0. A square hole has the same outline either
    // way and keeps its turn.
    if (placement.rotation != 0 && hole && f.w != f.h) {
        std::swap(f.w, f.h);
        f.rotation = std::fmod(f.rotation + 0.75, 1.0);
    }
    return f;
}

TEST_F(Render, CompoundLayoutTakesEachComponentsTopLevelItems)
{
    // Component A (100 x 150 mm, placed unturned) and component B (120 x 80 mm, turned a quarter).
    ComPtr<IImageItems> a = newPage(4, 100, 150), b = newPage(4, 120, 80);
    ComPtr<IHoleItem> holeA = make<IHoleItem>(CLSID_HoleItem), holeB = make<IHoleItem>(CLSID_HoleItem),
                      squareB = make<IHoleItem>(CLSID_HoleItem), deepB = make<IHoleItem>(CLSID_HoleItem);
    ComPtr<ILabeledImageItem> labeledA = make<ILabeledImageItem>(CLSID_LabeledImageItem),
                              labeledB = make<ILabeledImageItem>(CLSID_LabeledImageItem);
    ComPtr<IImageItems> nestedA = DocumentTest::newDocument(), nestedB = DocumentTest::newDocument();
    ComPtr<IImageHolder> deepA = make<IImageHolder>(CLSID_ImageHolder);
    const THvzFrame labeledFrame = DocumentTest::frame(0.5, 0.75, 0.5, 0.25);
    const THvzRegion labeledClip = oneFrame(labeledFrame);
    add(a, holeA, DocumentTest::frame(0.5, 0.25, 0.75, 0.25));
    add(a, labeledA, labeledFrame, &labeledClip);
    add(a, nestedA, DocumentTest::frame(0.5, 0.5, 1, 1));
    // deepA, and deepB below, lie one level down. They must not reach the page as items of their
    // own, but stay inside their nested documents.
    add(nestedA, deepA, DocumentTest::frame(0.5, 0.5, 1, 1));
    add(b, holeB, DocumentTest::frame(0.25, 0.5, 0.5, 0.25));
    add(b, squareB, DocumentTest::frame(0.75, 0.25, 0.25, 0.375));
    add(b, labeledB, DocumentTest::frame(0.75, 0.75, 0.5, 0.25));
    add(b, nestedB, DocumentTest::frame(0.5, 0.5, 1, 1));
    add(nestedB, deepB, DocumentTest::frame(0.5, 0.5, 0.5, 0.25));

    // A takes 100 of the width. B, 120 x 80 turned a quarter, covers 80 x 120, so the page is 180
    // wide and B's centre lies at 100 + 40 = 140.
    ComPtr<IImageItems> page = newPage(4, 180, 150);
    // Runs on across both components, so the keys 0 to 6 match the rows of the expected table:
    // three items from A, then four from B.
    int16_t key = 0;
    const struct {
        ComPtr<IImageItems> image;
        THvzFrame placement;
    } components[] = {{a, {4, 50, 75, 100, 150, 0}}, {b, {4, 140, 75, 120, 80, 0.25}}};
    for (const auto &component : components) {
        const std::vector<Part> parts = partsOf(parse(component.image));
        for (const Part &p : parts) {
            // The test for -1 must come first, since the root's parent cannot be used as an index.
            if (p.parent < 0 || identity(parts[size_t(p.parent)].image) != identity(component.image))
                continue;
            const bool hole =
                answers(p.image.get(), IID_IPictureHolder) && !answers(p.image.get(), IID_ILabeledImageItem);
            const THvzFrame frame = placeOnPage(p.frame, component.placement, hole);
            THvzRegion clip = p.clip;
            // The clip has to follow its item onto the page. It is placed with hole false, so a
            // clip is never turned upright on its own. Clips of other kinds go over unchanged; the
            // parts here that have no clip carry kind 0.
            if (clip.kind == 1)
                clip.frame = placeOnPage(clip.frame, component.placement, false);
            EXPECT_EQ(page->Add(DocumentTest::shortKey(key++), nullptr, &frame, &clip, p.image.get()), S_OK);
        }
    }

    const struct {
        const char *what;
        IUnknown *item;
        THvzFrame frame;
    } expected[] = {{"hole of A", identity(holeA), {4, 50, 37.5, 75, 37.5, 0}},
                    {"labeled image of A", identity(labeledA), {4, 50, 112.5, 50, 37.5, 0}},
                    {"document of A", identity(nestedA), {4, 50, 75, 100, 150, 0}},
                    {"hole of B, kept upright", identity(holeB), {4, 140, 105, 20, 60, 0}},
                    {"square hole of B, turned", identity(squareB), {4, 120, 45, 30, 30, 0.25}},
                    {"labeled image of B, turned", identity(labeledB), {4, 160, 45, 60, 20, 0.25}},
                    {"document of B, turned", identity(nestedB), {4, 140, 75, 120, 80, 0.25}}};
    LONG count = 0;
    EXPECT_EQ(page->GetCount(&count), S_OK);
    // ASSERT, because the loop below uses the count to index the table.
    ASSERT_EQ(count, LONG(std::size(expected)));
    for (int16_t i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].what);
        ComPtr<IImage> item;
        THvzFrame frame;
        EXPECT_EQ(page->Item(DocumentTest::shortKey(i), item.put()), S_OK);
        EXPECT_EQ(page->GetItemFrame(DocumentTest::shortKey(i), &frame), S_OK);
        EXPECT_EQ(identity(item), expected[i].item);
        EXPECT_TRUE(sameFrame(frame, expected[i].frame)) << frame;
    }
    // Key 1 is the labeled image of A. Its clip equalled its frame in the component, so after
    // placing it must equal the frame on the page.
    THvzRegion clip;
    EXPECT_EQ(page->GetItemClip(DocumentTest::shortKey(1), &clip), S_OK);
    EXPECT_EQ(clip.kind, 1);
    EXPECT_TRUE(sameFrame(clip.frame, expected[1].frame)) << clip.frame;
}

} // namespace

namespace {

// Resolving converts units and multiplies along the parents, which can leave rounding errors, so
// the numbers may differ by less than 1e-9. The units must match exactly.
bool sameResolved(const THvzFrame &a, const THvzFrame &b)
{
    constexpr double kClose = 1e-9;
    return a.units == b.units && std::fabs(a.cx - b.cx) < kClose && std::fabs(a.cy - b.cy) < kClose &&
           std::fabs(a.w - b.w) < kClose && std::fabs(a.h - b.h) < kClose &&
           std::fabs(a.rotation - b.rotation) < kClose;
}

// A 10 x 8 inch page parsed onto 1000 x 800 pixels: each part's frame resolved into inches along its
// parents, a composition under a hole taking the hole's, and the same in pixels.
TEST_F(Render, PartsResolveTheirFramesIntoTheDesignAndTheDevice)
{
    const ComPtr<IImageItems> page = newPage(3, 10, 8);
    const ComPtr<IImageItems> left = DocumentTest::newDocument();
    const ComPtr<IImageItems> composition = DocumentTest::newDocument();
    const ComPtr<IImageHolder> turned = holderOf(created(2, 2));
    const ComPtr<IHoleItem> hole = holeShowing(composition);
    // In fractions of the 10 x 8 page this is 5 x 8 inches centred at (2.5, 4).
    add(page, left, THvzFrame{2, 0.25, 0.5, 0.5, 1, 0});
    // Resolved through left: x = 5 * (0.5 - 0.5) + 2.5 = 2.5, y = 8 * (0.25 - 0.5) + 4 = 2, size
    // 2.5 x 4. The quarter turn is carried along without swapping the sides.
    add(left, turned, THvzFrame{2, 0.5, 0.25, 0.5, 0.5, 0.25});
    add(page, hole, THvzFrame{4, 190.5, 101.6, 50.8, 25.4, 0}); // millimetres: 7.5, 4, 2 x 1 inches

    RenderContext context{};
    const THvzFrame target = pageFrame(page);
    // Set before the parse, which is given the context. 1000 pixels for 10 inches and 800 for 8
    // make 100 pixels per inch both ways, the factor used for the device frames below.
    hvzImage::SetFrameMapping(context.mapping, target, RECT{0, 0, 1000, 800});
    const ComPtr<IImageRender> renderer = newRenderer();
    ASSERT_EQ(as<IImage>(page)->Render(renderer.get(), 0, &context, &target, nullptr, kRenderLayout), S_OK);
    ASSERT_EQ(countOf(renderer), 5);
    // Parts: page, left, turned, hole, composition.
    const THvzFrame placed[] = {
        {3, 5, 4, 10, 8, 0},  {3, 2.5, 4, 5, 8, 0}, {3, 2.5, 2, 2.5, 4, 0.25},
        {3, 7.5, 4, 2, 1, 0}, {3, 7.5, 4, 2, 1, 0},
    };
    for (int i = 0; i < 5; ++i) {
        THvzFrame frame;
        ASSERT_EQ(partAt(renderer, i)->GetPlacementFrame(&frame), S_OK);
        EXPECT_TRUE(sameResolved(frame, placed[i])) << i << ' ' << frame;
        ASSERT_EQ(partAt(renderer, i)->GetDeviceFrame(&frame), S_OK);
        const THvzFrame &p = placed[i];
        // Device frames come back in units 0, with positions and sizes in pixels and the rotation
        // unchanged.
        EXPECT_TRUE(sameResolved(frame, THvzFrame{0, p.cx * 100, p.cy * 100, p.w * 100, p.h * 100, p.rotation}))
            << i << ' ' << frame;
    }
}

// Units that do not combine along the chain fail when the frame is asked for, not in the parse.
TEST_F(Render, UnresolvableFramesAreRefusedWhenAsked)
{
    const ComPtr<IImageItems> page = newPage(1, 10, 8);
    const ComPtr<IImageHolder> holder = holderOf(created(2, 2));
    add(page, holder, THvzFrame{3, 1, 1, 1, 1, 0}); // inches on an abstract page
    // parse itself expects S_OK, so this also checks that the mismatch does not stop the parse.
    const ComPtr<IImageRender> renderer = parse(page);
    THvzFrame frame;
    EXPECT_EQ(partAt(renderer, 1)->GetPlacementFrame(&frame), E_INVALIDARG);
    EXPECT_EQ(partAt(renderer, 1)->GetDeviceFrame(&frame), E_INVALIDARG);
    // The page itself still resolves: the refusal concerns the part whose units do not combine,
    // not the whole list.
    EXPECT_EQ(partAt(renderer, 0)->GetPlacementFrame(&frame), S_OK);
}

} // namespace
