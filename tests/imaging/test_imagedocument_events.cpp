/*
 * Checks when image documents raise their IImageEvents change event, how many times, and which
 * containing documents hear of it. A counting sink is connected to a document's connection point,
 * an edit is made, and the count is compared with the expected one. Changes are followed from an
 * item up through the documents that hold it, by index, by name or by several paths at once. The
 * connections are made after the documents are set up, so that the adds done as preparation don't
 * enter the counts. Further tests cover the changed mark of the holding documents, containers that
 * are destroyed before their items, sinks that return an error, and a sink that releases its
 * document during the call.
 */
#include "documenttest.h"
#include "globalstreams.h"
#include "holdertest.h"

#include "imaging/include/hvz/framevalue.h"
#include "imaging/include/hvz/render.h"
#include "imaging/include/hvz/textitem.h"

#include "platform/com/connectionpoints.h"
#include "platform/com/persist.h"

#include <functional>
#include <optional>

namespace {

using DocumentEvents = DocumentTest;

// Counts the calls it receives and returns a chosen result from OnChanged, so a test can play a
// sink that fails as well as one that works.
class Sink : public ComObject<IImageEvents> {
public:
    explicit Sink(HRESULT answer = S_OK) : m_answer(answer) {}
    HRESULT OnChanged(LONG hint) override
    {
        // The call is counted before the answer is returned, so a sink set up to fail still shows
        // that it was reached.
        ++changed;
        lastHint = hint;
        return m_answer;
    }
    // The comma operator counts the call and then yields S_OK; the configured answer applies to
    // OnChanged alone.
    HRESULT OnReserved2(LONG) override { return ++reserved, S_OK; }
    HRESULT OnReserved3(LONG) override { return ++reserved, S_OK; }

    int changed = 0;
    int reserved = 0;
    // Starts at -1 so that a received hint of 0 can be told from no call at all.
    LONG lastHint = -1;

private:
    HRESULT m_answer;
};

// A sink connected to a document's IImageEvents point for as long as it lives.
struct Connection {
    ComPtr<Sink> sink;
    // Kept because the cookie means something only to the point that handed it out; the destructor
    // needs both.
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;

    // Uses EXPECT and not ASSERT, since the fatal assertions of GoogleTest return from the
    // function and can't be used in a constructor.
    Connection(const ComPtr<IImageItems> &document, HRESULT answer = S_OK) : sink(MakeCom<Sink>(answer))
    {
        ComPtr<IConnectionPointContainer> container;
        EXPECT_EQ(document.query(container), S_OK);
        EXPECT_EQ(container->FindConnectionPoint(IID_IImageEvents, point.put()), S_OK);
        EXPECT_EQ(point->Advise(static_cast<IImageEvents *>(sink.get()), &cookie), S_OK);
    }
    // Ends the connection at scope exit. Tests declare their connections after the documents, so
    // these go first, in reverse order of declaration.
    ~Connection() { EXPECT_EQ(point->Unadvise(cookie), S_OK); }
};

// Every change raises exactly one event; calls that change nothing raise none.
TEST_F(DocumentEvents, OneEventPerChange)
{
    // One row of the table: a call, the exact HRESULT it must return and the number of events it
    // must raise. The callback gets the document under test through two interfaces, IImageItems
    // and IImage, plus a separate document that can serve as a new item.
    struct Case {
        const char *what;
        std::function<HRESULT(IImageItems *, IImage *, IImage *spare)> change;
        HRESULT result;
        int events;
    };
    // The lambdas below capture these values by reference, so they have to stay in scope until the
    // loop has run.
    const hvzImage::THvzFrame f = frame(1, 1, 1, 1);
    const hvzImage::THvzRegion clip;
    const PageSize size{3, 5, 7, 0};
    const Variant value(int32_t(4));
    const BYTE digest[kImageIdentityBytes] = {};
    const Case cases[] = {
        {"Add", [&](IImageItems *d, IImage *, IImage *s) { return d->Add(Variant(), nullptr, &f, nullptr, s); }, S_OK,
         1},
        {"Insert",
         [&](IImageItems *d, IImage *, IImage *s) {
             return d->Insert(shortKey(0), Variant(), nullptr, &f, nullptr, s);
         },
         S_OK, 1},
        {"Remove", [](IImageItems *d, IImage *, IImage *) { return d->Remove(shortKey(1)); }, S_OK, 1},
        {"RemoveAll", [](IImageItems *d, IImage *, IImage *) { return d->RemoveAll(); }, S_OK, 1},
        {"Replace", [](IImageItems *d, IImage *, IImage *s) { return d->Replace(shortKey(0), s); }, S_OK, 1},
        {"SetItemFrame", [&](IImageItems *d, IImage *, IImage *) { return d->SetItemFrame(shortKey(0), &f); }, S_OK, 1},
        {"SetItemClip", [&](IImageItems *d, IImage *, IImage *) { return d->SetItemClip(shortKey(0), &clip); }, S_OK,
         1},
        {"SetItemName",
         [](IImageItems *d, IImage *, IImage *) { return as<IImageItems2>(d)->SetItemName(shortKey(0), wide("n")); },
         S_OK, 1},
        {"SetNamedObject", [](IImageItems *d, IImage *, IImage *s) { return d->SetNamedObject(wide("n"), s); }, S_OK,
         1},
        {"forgetting an unknown name",
         [](IImageItems *d, IImage *, IImage *) { return d->SetNamedObject(wide("n"), nullptr); }, S_OK, 0},
        {"MoveUp", [](IImageItems *d, IImage *, IImage *) { return d->MoveUp(shortKey(0)); }, S_OK, 1},
        {"MoveUp at the top", [](IImageItems *d, IImage *, IImage *) { return d->MoveUp(shortKey(1)); }, S_FALSE, 0},
        {"MoveToBottom", [](IImageItems *d, IImage *, IImage *) { return d->MoveToBottom(shortKey(1)); }, S_OK, 1},
        {"SetSize", [&](IImageItems *, IImage *i, IImage *) { return i->SetSize(&size); }, S_OK, 1},
        {"SetProperty", [&](IImageItems *, IImage *i, IImage *) { return i->SetProperty(wide("p"), &value); }, S_OK, 1},
        {"RemoveProperty of a missing name",
         [](IImageItems *, IImage *i, IImage *) { return i->RemoveProperty(wide("p")); }, S_FALSE, 0},
        {"SetFillMode", [](IImageItems *, IImage *i, IImage *) { return i->SetFillMode(1); }, S_OK, 1},
        {"SetIdentity",
         [&](IImageItems *, IImage *i, IImage *) {
             ComPtr<IImageIdentity> id;
             i->QueryInterface(IID_IImageIdentity, reinterpret_cast<void **>(id.put()));
             return id->SetIdentity(digest);
         },
         S_OK, 1},
        {"a refused key", [](IImageItems *d, IImage *, IImage *) { return d->Remove(shortKey(9)); }, E_INVALIDARG, 0},
        {"Clone",
         [](IImageItems *, IImage *i, IImage *) {
             ComPtr<IImage> c;
             return i->Clone(c.put());
         },
         S_OK, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh pair per case keeps the cases independent of each other and of their order. The
        // document gets two items, at keys 0 and 1. That is why MoveUp on key 0 changes something,
        // MoveUp on key 1 returns S_FALSE as it is already at the top, and key 9 is refused.
        ComPtr<IImageItems> document = newDocument(), spare = newDocument();
        ASSERT_EQ(document->Add(Variant(), nullptr, imageOf(newDocument()).get()), S_OK);
        ASSERT_EQ(document->Add(Variant(), nullptr, imageOf(newDocument()).get()), S_OK);
        // Connected only after both adds, so the counter is 0 when the tested call starts.
        Connection connection(document);
        EXPECT_EQ(c.change(document.get(), imageOf(document).get(), imageOf(spare).get()), c.result);
        EXPECT_EQ(connection.sink->changed, c.events);
        EXPECT_EQ(connection.sink->reserved, 0);
        // Without an event the hint still has its starting value of -1, so it is checked only
        // where an event is expected.
        if (c.events) {
            EXPECT_EQ(connection.sink->lastHint, 0);
        }
    }
}

// The designer's edits on the page it shows, which sits in a template's document: each raises one
// change event on the page and one on the template, so the canvas repaints once per edit; what only
// reads (keys, references, frames, the canvas's parse and its Remove) raises none.
TEST_F(DocumentEvents, TheDesignersEditsRaiseOneEventEach)
{
    const ComPtr<IImageItems> page = newDocument(), template_ = newDocument();
    ASSERT_EQ(template_->Add(Variant(), wide("version"), imageOf(page).get()), S_OK);
    const ComPtr<IImage> hole = HolderTest::make<IImage>(CLSID_HoleItem);
    const ComPtr<IImage> text = HolderTest::make<IImage>(CLSID_TextItem);
    // The key is the item's own IUnknown pointer, not an index, so it goes on finding the hole
    // while the steps below change its position and name.
    const Variant holeKey(static_cast<IUnknown *>(hole.get()));
    hvzImage::THvzFrame placed = frame(0.3, 0.3, 0.2, 0.2);
    // Changes add up in the shared frame: a dx of 0 leaves the centre and a grow of 1 leaves the
    // width, so setFrame(0.1, 1) only moves and setFrame(0, 1.5) only widens.
    const auto setFrame = [&](double dx, double grow) {
        placed.cx += dx;
        placed.w *= grow;
        return page->SetItemFrame(holeKey, hvzImage::MakeFrameValue(placed));
    };
    // Declared outside the script because one step fills it and the later read and delete steps
    // use it as their key.
    ComPtr<IImage> edited; // the attributes dialog's clone of the hole
    const Variant yes(true);

    // The event count of a step applies to the page and to the template alike.
    struct Step {
        const char *edit;
        std::function<HRESULT()> call;
        int events;
    };
    // The steps share one page and depend on their order. With two items, the hole starts below
    // the text: to front puts it on top, backward below, forward on top again, to back below. Each
    // of these is a real move, so each counts 1; the second send to back finds it already at the
    // bottom and counts 0.
    const Step script[] = {
        {"insert a hole", [&] { return page->Add(Variant(), wide("hole 1"), &placed, nullptr, hole.get()); }, 1},
        {"insert a text", [&] { return page->Add(Variant(), wide("text 1"), &placed, nullptr, text.get()); }, 1},
        {"move", [&] { return setFrame(0.1, 1); }, 1},
        {"placement after the move",
         [&] {
             // Built when the step runs, not when the table is made, so it takes the frame as the
             // move before it left it.
             hvzImage::THvzRegion placement;
             placement.kind = 1;
             placement.frame = placed;
             return page->SetItemClip(holeKey, &placement);
         },
         1},
        {"resize", [&] { return setFrame(0, 1.5); }, 1},
        {"bring to front", [&] { return page->MoveToTop(holeKey); }, 1},
        {"send backward", [&] { return page->MoveDown(holeKey); }, 1},
        {"bring forward", [&] { return page->MoveUp(holeKey); }, 1},
        {"send to back", [&] { return page->MoveToBottom(holeKey); }, 1},
        {"send to back again", [&] { return page->MoveToBottom(holeKey); }, 0},
        {"rename", [&] { return as<IImageItems2>(page)->SetItemName(holeKey, wide("hole A")); }, 1},
        {"design-only on", [&] { return hole->SetProperty(wide("design-only"), &yes); }, 1},
        {"fill mode", [&] { return hole->SetFillMode(2); }, 1},
        {"type into the text",
         [&] {
             const QString words = QStringLiteral("Class of 2026");
             return HolderTest::as<ITextItem>(text)->SetText(wide(words), LONG(words.size()));
         },
         1},
        {"edit attributes (a clone takes the item's place)",
         [&] {
             // The three calls together must give one event: cloning changes nothing in the page,
             // the clone is edited while still outside it, and only Replace touches the page.
             EXPECT_EQ(hole->Clone(edited.put()), S_OK);
             EXPECT_EQ(edited->SetFillMode(1), S_OK); // not in the page yet: heard by nobody
             return page->Replace(holeKey, edited.get());
         },
         1},
        {"the replaced item changes: no longer in the page", [&] { return hole->SetFillMode(3); }, 0},
        {"reads",
         [&] {
             // The hole was replaced, so the items are now looked up by the clone's pointer;
             // holeKey no longer names an item of the page.
             const Variant editedKey(static_cast<IUnknown *>(edited.get()));
             Variant stored, value;
             Bstr reference;
             ComPtr<IImage> item;
             EXPECT_EQ(as<IImageItemKeys>(page)->GetKey(editedKey, &stored), S_OK);
             EXPECT_EQ(page->GetReference(editedKey, reference.put()), S_OK);
             EXPECT_EQ(page->Item(editedKey, item.put()), S_OK);
             EXPECT_EQ(item.get(), edited.get());
             return page->GetItemFrame(editedKey, &value);
         },
         0},
        {"the canvas's parse, less a part",
         [&] {
             // Remove is called on the renderer that received the parse, not on the page, so the
             // page must stay silent.
             const ComPtr<IImageRender> parse = HolderTest::make<IImageRender>(CLSID_ImageRenderer);
             const RenderContext context{};
             const hvzImage::THvzFrame target{0, 50, 50, 100, 100, 0};
             EXPECT_EQ(
                 imageOf(page)->Render(parse.get(), 0, &context, &target, nullptr, kRenderLayout | kRenderShallow),
                 S_OK);
             return parse->Remove(1);
         },
         0},
        {"delete", [&] { return page->Remove(Variant(static_cast<IUnknown *>(edited.get()))); }, 1},
    };
    Connection onPage(page), onTemplate(template_);
    for (const Step &step : script) {
        SCOPED_TRACE(step.edit);
        // Counts are compared as differences per step, so a wrong count in one step doesn't make
        // the following ones fail too.
        const int pageBefore = onPage.sink->changed, templateBefore = onTemplate.sink->changed;
        const HRESULT hr = step.call();
        // SUCCEEDED also accepts S_FALSE, the result MoveUp gives at the top in the table above,
        // so a step that changes nothing may report it.
        EXPECT_TRUE(SUCCEEDED(hr)) << hr;
        EXPECT_EQ(onPage.sink->changed - pageBefore, step.events);
        EXPECT_EQ(onTemplate.sink->changed - templateBefore, step.events);
    }
}

// A change deep in the tree reaches every document holding it once, even along several paths.
TEST_F(DocumentEvents, ChangesTravelUpEveryContainerOnce)
{
    // The item sits twice in first and once, by name, in second, and both sit in top. Three paths
    // therefore lead from the item to top, yet one change must count 1 there, not 3.
    ComPtr<IImageItems> first = newDocument(), second = newDocument(), top = newDocument(), item = newDocument();
    ASSERT_EQ(first->Add(Variant(), nullptr, imageOf(item).get()), S_OK);
    ASSERT_EQ(first->Add(Variant(), nullptr, imageOf(item).get()), S_OK);
    ASSERT_EQ(second->SetNamedObject(wide("kept"), imageOf(item).get()), S_OK);
    ASSERT_EQ(top->Add(Variant(), nullptr, imageOf(first).get()), S_OK);
    ASSERT_EQ(top->Add(Variant(), nullptr, imageOf(second).get()), S_OK);
    Connection onFirst(first), onSecond(second), onTop(top), onItem(item);

    const PageSize size{0, 2, 2, 0};
    ASSERT_EQ(imageOf(item)->SetSize(&size), S_OK);
    EXPECT_EQ(onItem.sink->changed, 1);
    EXPECT_EQ(onFirst.sink->changed, 1);
    EXPECT_EQ(onSecond.sink->changed, 1);
    EXPECT_EQ(onTop.sink->changed, 1);

    // Once let go of, the item no longer reaches a container.
    ASSERT_EQ(first->RemoveAll(), S_OK); // first and top hear this
    // The size is the one already set, and setting it again still counts as a change. First stays
    // at 2 (the first change and its own RemoveAll), second goes from 1 to 2, and top reaches 3:
    // the first change, the RemoveAll, and this change through second.
    ASSERT_EQ(imageOf(item)->SetSize(&size), S_OK);
    EXPECT_EQ(onFirst.sink->changed, 2);
    EXPECT_EQ(onSecond.sink->changed, 2);
    EXPECT_EQ(onTop.sink->changed, 3);
}

// An item held in several places of one document and once in another reaches the first until its
// last place there is let go of, whichever place goes first, and the other all along.
TEST_F(DocumentEvents, AnItemHeldInManyPlacesReachesItsDocumentUntilTheLastGoes)
{
    ComPtr<IImageItems> many = newDocument(), other = newDocument(), item = newDocument();
    constexpr int kPlaces = 4;
    ASSERT_EQ(many->Add(Variant(), nullptr, imageOf(item).get()), S_OK);
    ASSERT_EQ(other->Add(Variant(), nullptr, imageOf(item).get()), S_OK);
    // Starts at 1 because one place was added above, before the item went into the other document;
    // the item ends up at keys 0 to 3.
    for (int place = 1; place < kPlaces; ++place)
        ASSERT_EQ(many->Add(Variant(), nullptr, imageOf(item).get()), S_OK);
    Connection onMany(many), onOther(other);
    const PageSize size{0, 2, 2, 0};
    // Places let go of from the middle, the top, the bottom and the last one, each by another call.
    const std::function<HRESULT()> letGo[kPlaces] = {
        [&] { return many->Replace(shortKey(1), imageOf(newDocument()).get()); },
        [&] { return many->Remove(shortKey(3)); },
        [&] { return many->Remove(shortKey(0)); },
        [&] { return many->Replace(shortKey(1), imageOf(newDocument()).get()); },
    };
    int manyHeard = 0;
    // The keys fit only this order. With i for the item and x for a replacement, the list goes
    // from i i i i to i x i i, then i x i, then x i, then x x. The expected count for many is 2,
    // 4, 6 and finally 7, because the last round has only the replacement itself to report.
    for (int gone = 0; gone < kPlaces; ++gone) {
        SCOPED_TRACE(gone);
        ASSERT_EQ(letGo[gone](), S_OK);
        ++manyHeard; // the change of its own items
        ASSERT_EQ(imageOf(item)->SetSize(&size), S_OK);
        if (gone + 1 < kPlaces)
            ++manyHeard;
        EXPECT_EQ(onMany.sink->changed, manyHeard);
        // The other document never loses its place, so it hears one SetSize per round and nothing
        // of the edits made to many.
        EXPECT_EQ(onOther.sink->changed, gone + 1);
    }
}

// A change marks every document holding it changed, whether any, some or none of them have sinks.
TEST_F(DocumentEvents, EveryHoldingDocumentIsMarkedChangedHeardOrNot)
{
    for (const bool heard : {false, true}) {
        ComPtr<IImageItems> middle = newDocument(), top = newDocument(), item = newDocument();
        ASSERT_EQ(middle->Add(Variant(), nullptr, imageOf(item).get()), S_OK);
        ASSERT_EQ(top->Add(Variant(), nullptr, imageOf(middle).get()), S_OK);
        // The adds have already changed both documents. Saving with TRUE clears that mark, and the
        // check for S_FALSE proves it; otherwise the final checks would pass without the item's
        // change having reached anything.
        for (const ComPtr<IImageItems> &document : {middle, top}) {
            ComPtr<IStream> stream = streamOver({});
            ASSERT_EQ(as<IPersistStream>(document)->Save(stream.get(), TRUE), S_OK);
            ASSERT_EQ(as<IPersistStream>(document)->IsDirty(), S_FALSE);
        }
        // Empty in the first round, so no document has a sink. In the second round only top has
        // one, and middle, which lies between, still has none.
        std::optional<Connection> onTop;
        if (heard)
            onTop.emplace(top);
        const PageSize size{0, 2, 2, 0};
        ASSERT_EQ(imageOf(item)->SetSize(&size), S_OK);
        // IsDirty answers S_OK for changed and S_FALSE for unchanged, so a plain success test
        // couldn't tell them apart.
        EXPECT_EQ(as<IPersistStream>(middle)->IsDirty(), S_OK) << heard;
        EXPECT_EQ(as<IPersistStream>(top)->IsDirty(), S_OK) << heard;
        if (heard)
            EXPECT_EQ(onTop->sink->changed, 1);
    }
}

// The links up are weak: a container that goes leaves nothing behind in its items.
TEST_F(DocumentEvents, AContainerThatGoesIsForgotten)
{
    ComPtr<IImageItems> item = newDocument();
    {
        // The block holds the only reference the test keeps to the container, so it is released at
        // the closing brace while the item lives on.
        ComPtr<IImageItems> container = newDocument();
        ASSERT_EQ(container->Add(Variant(), nullptr, imageOf(item).get()), S_OK);
    }
    Connection onItem(item);
    const Variant value(true);
    // With a link left behind, this change would be passed to a destroyed container. The item's
    // own sink must still hear it once.
    EXPECT_EQ(imageOf(item)->SetProperty(wide("design-only"), &value), S_OK);
    EXPECT_EQ(onItem.sink->changed, 1);
}

// Both sinks sit on the same document and both must be called. The error is also not passed on to
// the caller: Add still returns S_OK.
TEST_F(DocumentEvents, AFailingSinkDoesNotStopTheOthers)
{
    ComPtr<IImageItems> document = newDocument();
    Connection failing(document, E_FAIL), listening(document);
    EXPECT_EQ(document->Add(Variant(), nullptr, imageOf(newDocument()).get()), S_OK);
    EXPECT_EQ(failing.sink->changed, 1);
    EXPECT_EQ(listening.sink->changed, 1);
}

// A sink may drop the last reference to the document that calls it.
TEST_F(DocumentEvents, ASinkMayLetTheDocumentGo)
{
    // Holds a reference to the document it listens to and gives it up from inside the event call.
    class Dropping : public ComObject<IImageEvents> {
    public:
        HRESULT OnChanged(LONG) override
        {
            held.reset();
            return S_OK;
        }
        HRESULT OnReserved2(LONG) override { return S_OK; }
        HRESULT OnReserved3(LONG) override { return S_OK; }
        ComPtr<IImageItems> held;
    };
    ComPtr<IImageItems> item = newDocument();
    // This reference keeps the sink alive after its container has gone, so that held can be
    // checked at the end.
    auto sink = MakeCom<Dropping>();
    {
        ComPtr<IImageItems> container = newDocument();
        ASSERT_EQ(container->Add(Variant(), nullptr, imageOf(item).get()), S_OK);
        ComPtr<IConnectionPointContainer> points;
        ASSERT_EQ(container.query(points), S_OK);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(points->FindConnectionPoint(IID_IImageEvents, point.put()), S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(static_cast<IImageEvents *>(sink.get()), &cookie), S_OK);
        // When the block ends, container, points and point are released too, which leaves held as
        // the last reference the test has to the container.
        sink->held = container;
    }
    const PageSize size{0, 3, 3, 0};
    // The change starts in the item and goes up to the container, whose sink releases it in the
    // middle of the notification. The call must still finish with S_OK, so the container may not
    // be used after the sink returns unless something else keeps it alive.
    EXPECT_EQ(imageOf(item)->SetSize(&size), S_OK);
    // An empty held shows that the sink really was called; without this check the test would also
    // pass if the event never arrived.
    EXPECT_FALSE(sink->held);
}

} // namespace
