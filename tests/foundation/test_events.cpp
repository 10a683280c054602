/*
 * Checks the event channel between EventSource and EventSink, and EventAs, which finds out an
 * event's kind. A source delivers an event to its attached sinks in order and must cope with sinks
 * that attach, detach, raise, throw or are destroyed during a delivery. ScriptedSink performs such
 * acts and logs each delivery as a letter, so one string shows the whole order. Other sinks count
 * notifications or write replies into the event, which the raiser reads after Broadcast() returns.
 */
#include "foundation/events/events.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What a scripted sink does on one of its calls; `target` is a sink index (0 = A).
enum class Act {
    None,
    AttachTarget,
    DetachTarget,
    DetachSelf,
    ReattachSelf,
    RaiseNested,
    DeleteTarget,
    Throw,
    // Throws something that is not derived from std::exception.
    ThrowInt
};
struct Step {
    Act act = Act::None;
    int target = 0;
};

// Declared ahead because the two types refer to each other: a sink acts on its script, and the
// script owns the sinks.
struct Script;

// Logs its name on every delivery and runs the step of its script for that call.
class ScriptedSink : public EventSink {
public:
    ScriptedSink(Script &script, int index) : m_script(script), m_index(index) {}
    int OnEvent(EventSource *source, Event &event) override;

private:
    Script &m_script;
    int m_index;
    // Counts deliveries over the sink's whole life, nested ones included, and so picks the next
    // step.
    size_t m_calls = 0;
};

// The source is declared before the sinks, so the sinks are destroyed first and can still leave a
// living source.
struct Script {
    EventSource source;
    std::vector<std::unique_ptr<ScriptedSink>> sinks;
    std::vector<std::vector<Step>> steps; // per sink, per call
    std::string log;
    // When false, the sinks only log, which shows what the script has left attached.
    bool running = true;
};

int ScriptedSink::OnEvent(EventSource *source, Event &event)
{
    m_script.log += char('A' + m_index);
    size_t call = m_calls++;
    // A sink without a step for this call just logs; the test cases list only the calls that
    // matter.
    if (!m_script.running || call >= m_script.steps[m_index].size())
        return 0;
    // The step is copied and the call counted before anything is done, because the step may
    // destroy this very sink. After the switch no member may be touched.
    Step step = m_script.steps[m_index][call];
    switch (step.act) {
    case Act::None:
        break;
    case Act::AttachTarget:
        source->Attach(m_script.sinks[step.target].get());
        break;
    case Act::DetachTarget:
        source->Detach(m_script.sinks[step.target].get());
        break;
    case Act::DetachSelf:
        source->Detach(this);
        break;
    case Act::ReattachSelf:
        source->Detach(this);
        source->Attach(this);
        break;
    case Act::RaiseNested:
        source->Broadcast(event);
        // Raises the same event object again on the same source, from inside its delivery.
        break;
    case Act::DeleteTarget:
        m_script.sinks[step.target].reset(); // may be this sink itself
        break;
    case Act::Throw:
        throw std::runtime_error("sink failure");
    case Act::ThrowInt:
        throw 42;
    }
    return 0;
}

} // namespace

// Each case is checked twice: the letters logged during the scripted raise, then those of a second
// raise that shows the remaining entries and their order. A sink attached twice loses its earlier
// entry on one detach: A, B, C, A becomes B, C, A.
TEST(EventSource, ReentrancyDuringRaise)
{
    const Step none{};
    // In the case "AABB", A logs and raises again. The nested raise reaches A and then B, which
    // detaches C, so C is skipped there. The outer raise goes on with B and skips C too. In
    // "ABABCC", A detaches itself inside B's nested raise, yet the outer raise still goes on to C,
    // neither missing nor repeating a sink.
    struct Case {
        const char *what;
        std::vector<std::vector<Step>> steps; // A, B, C attached; D exists unattached
        const char *delivered;
        const char *after; // delivery order of a second, unscripted raise
    } cases[] = {
        {"attached during the raise: reached after all earlier sinks",
         {{{Act::AttachTarget, 3}}, {}, {}, {}},
         "ABCD",
         "ABCD"},
        {"detached before its turn: skipped, order kept", {{{Act::DetachTarget, 1}}, {}, {}, {}}, "AC", "AC"},
        {"detaches itself: nothing skipped or repeated", {{}, {{Act::DetachSelf}}, {}, {}}, "ABC", "AC"},
        {"detaches and re-attaches after its turn: gets the event again",
         {{}, {{Act::ReattachSelf}}, {}, {}},
         "ABCB",
         "ACB"},
        {"attached twice: two deliveries; one detach leaves one entry",
         {{{Act::AttachTarget, 0}, {Act::DetachSelf}}, {}, {}, {}},
         "ABCA",
         "BCA"},
        {"throwing sink does not stop the raise", {{}, {{Act::Throw}}, {{Act::ThrowInt}}, {}}, "ABC", "ABC"},
        {"nested raise reaches every current sink", {{{Act::RaiseNested}}, {}, {}, {}}, "AABCBC", "ABC"},
        {"compaction waits for the outer raise",
         {{none, {Act::DetachSelf}}, {{Act::RaiseNested}}, {}, {}},
         "ABABCC",
         "BC"},
        {"detached inside a nested raise: the outer raise skips it too",
         {{{Act::RaiseNested}}, {{Act::DetachTarget, 2}}, {}, {}},
         "AABB",
         "AB"},
        {"destroyed by another sink during the raise", {{{Act::DeleteTarget, 1}}, {}, {}, {}}, "AC", "AC"},
        {"destroys itself during the raise", {{}, {{Act::DeleteTarget, 1}}, {}, {}}, "ABC", "AC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Script script;
        script.steps = c.steps;
        for (int i = 0; i < 4; ++i)
            script.sinks.push_back(std::make_unique<ScriptedSink>(script, i));
        // Only A, B and C are attached; D exists so that a step can attach it during the raise.
        for (int i = 0; i < 3; ++i)
            script.source.Attach(script.sinks[i].get());

        script.source.Broadcast(FileNewEvent());
        EXPECT_EQ(script.log, c.delivered);

        script.running = false;
        script.log.clear();
        script.source.Broadcast(FileNewEvent());
        EXPECT_EQ(script.log, c.after);
    }
}

namespace {

// Counts its notifications; `id` tells sinks apart in a shared log.
class CountingSink : public EventSink {
public:
    explicit CountingSink(std::vector<EventSource *> *detachLog = nullptr) : m_detachLog(detachLog) {}
    void OnAttach(EventSource *source) override { attached.push_back(source); }
    // Also writes to a log outside the sink, which can still be read after the sink is gone.
    void OnDetach(EventSource *source) override
    {
        detached.push_back(source);
        if (m_detachLog)
            m_detachLog->push_back(source);
    }
    int OnEvent(EventSource *, Event &) override { return ++events; }

    std::vector<EventSource *> attached;
    std::vector<EventSource *> detached;
    int events = 0;

private:
    std::vector<EventSource *> *m_detachLog;
};

} // namespace

TEST(EventSource, AttachAndDetachNotifyTheSink)
{
    EventSource source;
    CountingSink sink, stranger;
    source.Attach(&sink);
    EXPECT_EQ(sink.attached, std::vector<EventSource *>{&source});

    // Detaching nothing or a sink that was never attached returns false and notifies nobody.
    EXPECT_FALSE(source.Detach(nullptr));
    EXPECT_FALSE(source.Detach(&stranger));
    EXPECT_TRUE(stranger.detached.empty());

    EXPECT_TRUE(source.Detach(&sink));
    EXPECT_EQ(sink.detached, std::vector<EventSource *>{&source});
    EXPECT_FALSE(source.Detach(&sink));
    // The sink has dropped its side of the link too, so there is no source left to remove.
    EXPECT_FALSE(sink.RemoveSource(&source));
    source.Broadcast(FileNewEvent());
    EXPECT_EQ(sink.events, 0);
}

// By the time the base class destructor runs, the derived part is gone, so the override of
// OnDetach is not called. The log therefore stays empty although the sink leaves both sources.
TEST(EventSource, DestroyedSinkLeavesEverySourceWithoutItsDetachHandler)
{
    std::vector<EventSource *> detachLog;
    EventSource first, second;
    CountingSink other;
    first.Attach(&other);
    {
        CountingSink doomed(&detachLog);
        first.Attach(&doomed);
        second.Attach(&doomed);
        // Attached twice, so both entries have to go; one left behind would make the broadcast
        // below call a destroyed sink.
        second.Attach(&doomed);
    }
    EXPECT_TRUE(detachLog.empty());
    first.Broadcast(FileNewEvent());
    second.Broadcast(FileNewEvent());
    // The surviving sink still gets its event after its neighbour has left.
    EXPECT_EQ(other.events, 1);
}

TEST(EventSource, DestroyedSourceDetachesEverySink)
{
    CountingSink a, b;
    auto source = std::make_unique<EventSource>();
    // Kept to compare addresses after the source is gone; it is not dereferenced then.
    EventSource *raw = source.get();
    source->Attach(&a);
    source->Attach(&b);
    source->Attach(&a);
    source.reset();
    // One notification for each entry, so the sink attached twice gets two.
    EXPECT_EQ(a.detached, (std::vector<EventSource *>{raw, raw}));
    EXPECT_EQ(b.detached, std::vector<EventSource *>{raw});
    EXPECT_FALSE(a.RemoveSource(raw));
}

namespace {

// Answers requests the way listeners of the application and document channels do.
class AnsweringSink : public EventSink {
public:
    // An image event of any derived kind ends up in the last branch, since EventAs also matches
    // base classes.
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *exiting = EventAs<ExitingEvent>(event))
            exiting->veto = true;
        else if (auto *request = EventAs<ImageSelectionRequestEvent>(event)) {
            request->answered = true;
            request->answer = 2;
            request->ids = {"i1", "i2"};
        } else if (auto *key = EventAs<BCKeyEvent>(event)) {
            // A handled key is still delivered to later sinks; they have to look at the flag
            // themselves.
            if (key->handled)
                ++skippedHandled;
            key->handled = true;
        } else if (auto *image = EventAs<ImageEvent>(event)) {
            imageIds.push_back(image->id);
            imageNumbers.push_back(image->number);
        }
        return 0;
    }
    std::vector<CString> imageIds;
    std::vector<int> imageNumbers;
    int skippedHandled = 0;
};

} // namespace

// Both sinks answer the same event object. The ids are assigned, not appended, so two answers
// still leave two ids.
TEST(EventSource, RequestEventsCarryRepliesBackToTheRaiser)
{
    EventSource source;
    AnsweringSink first, second;
    source.Attach(&first);
    source.Attach(&second);

    ExitingEvent exiting;
    source.Broadcast(exiting);
    EXPECT_TRUE(exiting.veto);

    ImageSelectionRequestEvent request;
    source.Broadcast(request);
    EXPECT_TRUE(request.answered);
    EXPECT_EQ(request.answer, 2);
    EXPECT_EQ(request.ids, (EventKeys{"i1", "i2"}));

    BCKeyEvent key("K123");
    source.Broadcast(key);
    EXPECT_TRUE(key.handled);
    // The first sink has set the flag by the time the second sees the key, which gives exactly one
    // skip.
    EXPECT_EQ(second.skippedHandled, 1);
    EXPECT_EQ(key.code, "K123");
}

TEST(EventSource, SinksRecogniseEventsThroughTheirBases)
{
    EventSource source;
    AnsweringSink sink;
    source.Attach(&sink);
    source.Broadcast(ImageCropScaleChangeEvent("img", true, "view"));
    source.Broadcast(ImageAddedEvent("new", 7, true));
    source.Broadcast(MatchChangedEvent("img")); // not an image event
    EXPECT_EQ(sink.imageIds, (std::vector<CString>{"img", "new"}));
    // The crop event is made without a number and reports -1, while the added event carries its 7.
    EXPECT_EQ(sink.imageNumbers, (std::vector<int>{-1, 7}));
}

namespace {

// Gives the check for each event class the same plain function type, so that a table can hold
// them.
template <class T> bool matches(Event &event)
{
    return EventAs<T>(event) != nullptr;
}

} // namespace

TEST(EventAs, AnEventIsItsClassAndEveryBaseOfIt)
{
    ImageAddedEvent added("new", 7, true);
    ImageEvent plainImage("img", 2);
    ItemAddFolderEvent addedToFolder("subject", "folder");
    ItemFolderEvent plainLink("subject", "home");
    BCKeyEvent key("K1");
    FileOpenEvent opened;
    struct Case {
        const char *what;
        // Held as the root class, so the answer must come from the object itself and not from its
        // declared type.
        Event &event;
        bool (*test)(Event &);
        bool matches;
    } cases[] = {
        {"the exact class", added, &matches<ImageAddedEvent>, true},
        {"a derived event as its base", added, &matches<ImageEvent>, true},
        {"a derived event as the root", added, &matches<Event>, true},
        {"a base event is not one of its kinds", plainImage, &matches<ImageAddedEvent>, false},
        {"a sibling kind", added, &matches<ImageRemovedEvent>, false},
        {"an unrelated event", opened, &matches<ImageEvent>, false},
        {"a link kind as the plain link event", addedToFolder, &matches<ItemFolderEvent>, true},
        {"the plain link event is no kind of it", plainLink, &matches<ItemAddFolderEvent>, false},
        {"a request kind as its base", key, &matches<BCEvent>, true},
        {"a base of another family", key, &matches<FileEvent>, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.test(c.event), c.matches);
    }
}

// The returned pointer refers to the original event, not a copy, so what a sink writes through it
// reaches the raiser. The same event can be viewed as either of two bases, each with its own
// fields filled in.
TEST(EventAs, GivesTheSameEventWithItsFields)
{
    ImageCropScaleChangeEvent crop("img", true, "view");
    Event &event = crop;
    ImageEvent *image = EventAs<ImageEvent>(event);
    ASSERT_EQ(image, &crop);
    EXPECT_EQ(image->id, "img");
    EXPECT_EQ(image->number, -1);
    ImageDeferredEvent *deferred = EventAs<ImageDeferredEvent>(event);
    ASSERT_EQ(deferred, &crop);
    EXPECT_TRUE(deferred->deferred);
    EXPECT_EQ(EventAs<ImageCropScaleChangeEvent>(event)->viewId, "view");
}
