/*
 * Tests CArrangement from four sides: the request keys, the text form of placements, the worker
 * that solves in the background and the checks made before it starts. Keys and texts are held
 * against python scripts, so that an error shared by our writer and reader still shows. The worker
 * tests combine RecordingCache, which notes lookups and stores, with LatchedSolve, which holds the
 * solve until the test lets it go. That makes the states before and after completion certain,
 * without relying on timing.
 */
#include "arrangementtesting.h"
#include "tests/foundation/python.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <thread>

using namespace arrangementtesting;
using hvzImage::THvzFrame;
using hvzImage::THvzSize;

namespace {

// The frame is given by its centre, so this area runs from 0 to 120 across and from 0 to 100 down.
CArrangement::AREA plainArea()
{
    CArrangement::AREA a;
    a.frame = {CArrangement::UnitsMillimetres, 60, 50, 120, 100, 0};
    return a;
}

// The common starting point: one area, twelve cells and mode 1 without option flags. Tests change
// single fields of it, so a change here moves the expected levels and cell totals further down.
Request plainRequest()
{
    Request r;
    r.areaSet.areas = {plainArea()};
    r.count = 12;
    r.flags = 1;
    return r;
}

} // namespace

// Our keys equal those of a script written from the key's byte stream: one request per level, a
// large one, names differing in letter case, and the mirror rule.
TEST(ArrangementKey, MatchesTheDescribedStream)
{
    // The change is applied to a fresh plainRequest, and level is what the script should report
    // for the result.
    struct Case {
        const char *what;
        int level;
        std::function<void(Request &)> change;
    } cases[] = {
        // Every area sets align or place or both, and either sets a level of 3 or more: level 1 is a
        // request without areas, level 2 is never reached.
        {"no areas", 1, [](Request &r) { r.areaSet.areas.clear(); }},
        {"align 0", 3, [](Request &) {}},
        {"mode 2", 4, [](Request &r) { r.flags = 2; }},
        {"place 3 without overlaps", 6,
         [](Request &r) {
             r.areaSet.areas[0].place = 3;
             r.areaSet.areas.push_back(plainArea());
         }},
        {"place 1", 6, [](Request &r) { r.areaSet.areas[0].place = 1; }},
        {"valign", 7, [](Request &r) { r.areaSet.areas[0].valign = 2; }},
        {"place 4 with overlaps", 8,
         [](Request &r) {
             r.areaSet.areas[0].place = 4;
             // Mode 1 together with the overlap flag. The case above has no such flag and reaches
             // level 6; this one reaches 8.
             r.flags = 0x11;
             r.horizontalOverlap = 0.2;
         }},
        {"fill", 9, [](Request &r) { r.areaSet.areas[0].fill = 1; }},
        {"first row", 10, [](Request &r) { r.areaSet.areas[0].firstRow = 3; }},
        {"board", 11,
         [](Request &r) {
             r.areaSet.areas[0].board = 4;
             r.boardSize = {2, 3, 1, 0};
         }},
        {"mirror alone: level 5 only through the mirror rule", 5, [](Request &r) { r.areaSet.areas[0].mirror = 1; }},
        {"mirror with a first row", 10,
         [](Request &r) {
             r.areaSet.areas[0].mirror = 1;
             // Sets the last row, which leads to level 10 just as a first row does in the earlier
             // case.
             r.areaSet.areas[0].lastRow = 2;
         }},
        {"groups and maps", 3,
         [](Request &r) {
             r.areaSet.areas[0].groups = {CString("Blue"), CString("Été")};
             r.areaSet.areas[0].grouped = true;
             r.areaSet.labels[3] = {CString("Teacher"), CString("Staff")};
             CArrangement::GROUP g;
             g.id = 3;
             // 70000 - 65536 = 4464 is what remains.
             g.count = 70000; // a short keeps the low 16 bits
             g.areas = {0, 2};
             r.areaSet.groups[{CString("Blue"), CString("Été")}] = g;
             r.areaSet.areaGroups = {{0, 3}, {1, -1}};
             r.areaSet.subjectGroups = {{CString("S12"), 3}, {CString("7"), 3}};
             r.ownNames = {CString("Blue")};
             r.areaSet.scaleX = 0.5;
             r.areaSet.offsetY = -3.25;
             r.areaSet.areas[0].holes.push_back({4, 10, 10, 5, 5, 0.25});
         }},
    };
    std::vector<Request> requests;
    QJsonArray json;
    for (const Case &c : cases) {
        Request r = plainRequest();
        c.change(r);
        requests.push_back(r);
        json.append(keyJson(r));
    }
    // 500 subjects over 8 areas with holes, groups and boards.
    std::mt19937 random(11);
    Mix large;
    // Equal minimum and maximum pin the size, while holes, groups and flags still vary with the
    // seed.
    large.minAreas = large.maxAreas = 8;
    large.minCount = large.maxCount = 500;
    requests.push_back(randomRequest(random, large));
    // Added after generation, as randomRequest leaves this map empty, and before keyJson, so that
    // both sides see the same 500 entries.
    for (int i = 0; i < 500; ++i)
        requests.back().areaSet.subjectGroups[CString(QString::number(i))] = i % 3;
    json.append(keyJson(requests.back()));

    const QJsonArray keys = RunPythonJson(script("arrangement_key.py"), QJsonDocument(json)).array();
    ASSERT_EQ(keys.size(), int(requests.size()));
    for (size_t i = 0; i < requests.size(); ++i) {
        const QJsonObject theirs = keys.at(int(i)).toObject();
        const CString ours = CArrangement::MakeRequestKey(requests[i]);
        // The large request comes last and has no entry in cases, hence the bounds check here and
        // below.
        SCOPED_TRACE(i < std::size(cases) ? cases[i].what : "500 subjects");
        EXPECT_EQ(ours.GetLength(), 22);
        EXPECT_EQ(ours.qstring(), theirs["key"].toString());
        if (i < std::size(cases)) {
            EXPECT_EQ(theirs["level"].toInt(), cases[i].level);
        }
        // The mirror case at level 5 gets there through the rule alone, so dropping the rule must
        // change its key. The case with a last row is at level 10 anyway, so its key stays the
        // same.
        const bool mirrored = std::any_of(requests[i].areaSet.areas.begin(), requests[i].areaSet.areas.end(),
                                          [](const CArrangement::AREA &a) { return a.mirror == 1; });
        // Below level 5 the described stream leaves the mirror out; the program keys it.
        if (mirrored && theirs["levelWithoutMirrorRule"].toInt() < 5)
            EXPECT_NE(ours.qstring(), theirs["withoutMirrorRule"].toString());
        else
            EXPECT_EQ(ours.qstring(), theirs["withoutMirrorRule"].toString());
    }
}

// Group names that differ only in letter case give one key; "place bottom up" switched gives
// another.
TEST(ArrangementKey, CaseAndMirror)
{
    // The two requests differ from each other in letter case both in the area's groups and in the
    // own names, so each place has to ignore case for the keys to agree.
    Request a = plainRequest();
    a.areaSet.areas[0].groups = {CString("Blue")};
    a.ownNames = {CString("BLUE")};
    Request b = plainRequest();
    b.areaSet.areas[0].groups = {CString("bLUE")};
    b.ownNames = {CString("blue")};
    EXPECT_EQ(CArrangement::MakeRequestKey(a), CArrangement::MakeRequestKey(b));
    Request mirrored = a;
    mirrored.areaSet.areas[0].mirror = 1;
    EXPECT_NE(CArrangement::MakeRequestKey(a), CArrangement::MakeRequestKey(mirrored));
}

// A python parser reads what we write, in both versions and under a locale with a decimal comma.
TEST(ArrangementText, ReadByAnIndependentParser)
{
    std::vector<Placement> placements;
    ASSERT_TRUE(solve(plainRequest(), placements).first);
    Request boards = plainRequest();
    boards.areaSet.areas.push_back(plainArea());
    boards.areaSet.areas[1].board = 2;
    boards.areaSet.areas[1].frame.cx = 1234.56789;
    std::vector<Placement> withBoard;
    ASSERT_TRUE(solve(boards, withBoard).first);
    // The same placements without their order lists. The prefixes checked below show that this
    // selects the other version number, 2455206 in place of 2456500; the number after it is the
    // count of placements.
    std::vector<Placement> unordered = withBoard;
    for (Placement &p : unordered)
        p.order.clear();

    const char *before = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string that the returned
    // pointer refers to.
    const std::string saved = before ? before : "C";
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char decimal[16];
    // Proves that the decimal comma is in force; otherwise the conversions below would pass
    // without testing anything.
    std::snprintf(decimal, sizeof decimal, "%g", 1.5);
    EXPECT_STREQ(decimal, "1,5");
    const CString texts[] = {CArrangement::PartsToText(placements), CArrangement::PartsToText(withBoard),
                             CArrangement::PartsToText(unordered)};
    // Compares text with text, so reading back must lose nothing that writing would show.
    for (const CString &text : texts)
        EXPECT_EQ(CArrangement::PartsToText(CArrangement::PartsFromText(text)), text);
    // The locale belongs to the whole process, so it is put back before anything else runs.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(texts[0].qstring().startsWith("2456500 1 4 "));
    EXPECT_TRUE(texts[2].qstring().startsWith("2455206 2 4 "));

    QJsonArray json;
    for (const CString &text : texts)
        json.append(text.qstring());
    // The first line tells the script what to do, and the JSON follows it.
    const QByteArray input = "parse\n" + QJsonDocument(QJsonObject{{"texts", json}}).toJson();
    const QJsonArray parsed = QJsonDocument::fromJson(RunPython(script("arrangement_text.py"), input)).array();
    const std::vector<Placement> *sources[] = {&placements, &withBoard, &unordered};
    ASSERT_EQ(parsed.size(), 3);
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        const std::vector<Placement> &ours = *sources[t];
        const QJsonArray theirs = parsed.at(t).toArray();
        ASSERT_EQ(theirs.size(), int(ours.size()));
        for (size_t p = 0; p < ours.size(); ++p) {
            const QJsonObject their = theirs.at(int(p)).toObject();
            const QJsonArray cells = their["cells"].toArray();
            ASSERT_EQ(cells.size(), int(ours[p].cells.size()));
            // Index 1 is the horizontal centre. The tolerance is relative: 1234.56789 may come
            // back about 0.012 off, which allows for the digits the text leaves out.
            for (size_t c = 0; c < ours[p].cells.size(); ++c)
                EXPECT_NEAR(cells.at(int(c)).toArray().at(1).toDouble(), ours[p].cells[c].cx,
                            std::fabs(ours[p].cells[c].cx) * 1e-5);
            EXPECT_EQ(their["order"].toArray().size(), int(ours[p].order.size()));
            EXPECT_EQ(their["hasBoard"].toBool(), ours[p].hasBoard);
        }
    }
}

// Texts that python wrote, sound and broken, read as the reading rules say.
TEST(ArrangementText, ReadsPythonTexts)
{
    const QJsonObject samples = QJsonDocument::fromJson(RunPython(script("arrangement_text.py"), "samples\n")).object();
    struct Case {
        const char *name;
        size_t placements;
    } cases[] = {{"old", 2},      {"ordered", 1},         {"none", 0},          {"unit5", 0}, {"unknownVersion", 0},
                 {"cutShort", 0}, {"orderOutOfRange", 0}, {"orderRepeated", 0}, {"nan", 0},   {"huge", 0}};
    // A broken text must yield no placements at all, not those read before the error.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A missing sample would otherwise be tested as blank text and not as the text the case is
        // about.
        ASSERT_TRUE(samples.contains(c.name));
        const std::vector<Placement> read = CArrangement::PartsFromText(CString(samples[c.name].toString()));
        EXPECT_EQ(read.size(), c.placements);
    }
    const std::vector<Placement> old = CArrangement::PartsFromText(CString(samples["old"].toString()));
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[0].cells.size(), 2u);
    EXPECT_DOUBLE_EQ(old[0].cells[0].cx, 10.5);
    EXPECT_TRUE(old[0].order.empty());
    EXPECT_TRUE(old[0].hasBoard);
    EXPECT_FALSE(old[1].hasBoard);
    EXPECT_EQ(old[0].cellSize.rotation, 0);
    const std::vector<Placement> ordered = CArrangement::PartsFromText(CString(samples["ordered"].toString()));
    ASSERT_EQ(ordered.size(), 1u);
    EXPECT_EQ(ordered[0].order, (std::vector<int32_t>{2, 0, 1}));
}

namespace {

// A cache that records what it is asked and given.
class RecordingCache : public CArrangement::CACHE {
public:
    // Misses are recorded too, so the length of lookups tells how often the cache was asked. A
    // miss answers an empty string.
    CString Lookup(const CString &key) override
    {
        lookups.push_back(key);
        const auto found = texts.find(key);
        return found != texts.end() ? found->second : CString();
    }
    // Does not add to texts, so a stored answer is not found again until the test copies it over.
    void Store(const CString &key, const CString &text) override { stored.emplace_back(key, text); }

    std::map<CString, CString> texts;
    std::vector<CString> lookups;
    std::vector<std::pair<CString, CString>> stored;
};

// A solve that runs until the test opens its latch or the arrangement cancels it.
class LatchedSolve {
public:
    // The returned function keeps a pointer to this object and runs on the worker's thread. The
    // LatchedSolve must therefore outlive the arrangement, which the tests ensure by declaring it
    // first.
    CArrangement::SolveFunction function()
    {
        return [this](const Request &request, std::vector<Placement> &placements,
                      const std::function<bool()> &cancelled) -> std::pair<bool, CString> {
            started.store(true);
            // While the latch is closed, cancellation is the other way out, reported as a failure
            // without a message. Once it is open, the real solver runs with a callback that never
            // cancels.
            while (!open.load()) {
                if (cancelled())
                    return {false, CString()};
                std::this_thread::yield();
            }
            if (fail)
                throw std::runtime_error("out of cells");
            return CArrangement::Solve(request, placements, [] { return false; });
        };
    }

    std::atomic<bool> open{false};
    std::atomic<bool> started{false};
    // Not atomic, so it has to be set before Compute starts the worker.
    bool fail = false;
};

// Uses the overload that takes the own names; the overlap test calls the one without them.
void compute(CArrangement &a, const Request &r)
{
    a.Compute(r.areaSet, r.cellShape, r.count, r.flags, r.horizontalOverlap, r.verticalOverlap, r.ownNames,
              r.boardSize);
}

} // namespace

TEST(ArrangementWorker, IdleArrangementIsDone)
{
    RecordingCache cache;
    CArrangement a(&cache);
    EXPECT_TRUE(a.IsDone());
    a.Cancel(); // returns at once
    EXPECT_TRUE(cache.stored.empty());
}

TEST(ArrangementWorker, LatchedSolveStoresOnce)
{
    RecordingCache cache;
    LatchedSolve solve;
    CArrangement a(&cache, solve.function());
    compute(a, plainRequest());
    // Cannot race, because the closed latch keeps the solve from finishing.
    EXPECT_FALSE(a.IsDone());
    solve.open.store(true);
    a.WaitAndStore();
    EXPECT_TRUE(a.Succeeded());
    EXPECT_TRUE(a.IsDone());
    // A second wait on the same finished solve must not store again, which the count of 1 below
    // confirms.
    a.WaitAndStore();
    ASSERT_EQ(cache.stored.size(), 1u);
    EXPECT_EQ(cache.stored[0].first, CArrangement::MakeRequestKey([] {
                  Request r = plainRequest();
                  return r;
              }()));
    EXPECT_EQ(cache.stored[0].second, CArrangement::PartsToText(a.Placements()));
    EXPECT_EQ(a.Placements()[0].cells.size(), 12u);

    // The stored answer serves the same request again, without a worker and without storing.
    cache.texts[cache.stored[0].first] = cache.stored[0].second;
    // With the latch closed a new worker could not finish, so being done right after compute
    // proves that the answer came from the cache.
    solve.open.store(false);
    compute(a, plainRequest());
    EXPECT_TRUE(a.IsDone());
    EXPECT_TRUE(a.Succeeded());
    EXPECT_EQ(cache.stored.size(), 1u);

    // Another request has its own key and stores its own answer.
    Request other = plainRequest();
    other.count = 7;
    compute(a, other);
    EXPECT_FALSE(a.IsDone());
    solve.open.store(true);
    a.WaitAndStore();
    ASSERT_EQ(cache.stored.size(), 2u);
    EXPECT_EQ(cache.stored[1].first, CArrangement::MakeRequestKey(other));
    EXPECT_NE(cache.stored[1].first, cache.stored[0].first);
}

TEST(ArrangementWorker, CancelEndsTheSolveAndStoresNothing)
{
    RecordingCache cache;
    LatchedSolve solve;
    CArrangement a(&cache, solve.function());
    compute(a, plainRequest());
    // The latch is still closed, so the solve can end only by noticing the cancellation.
    a.Cancel();
    EXPECT_TRUE(a.IsDone());
    EXPECT_FALSE(a.Succeeded());
    EXPECT_EQ(a.GetMessage(), CString());
    a.WaitAndStore();
    EXPECT_TRUE(cache.stored.empty());
}

TEST(ArrangementWorker, ThrowingSolveEndsDone)
{
    RecordingCache cache;
    LatchedSolve solve;
    solve.fail = true;
    CArrangement a(&cache, solve.function());
    compute(a, plainRequest());
    // The solve throws after the latch opens. The exception must not leave the worker's thread,
    // where it would end the process; its text becomes the message.
    solve.open.store(true);
    a.WaitAndStore();
    EXPECT_FALSE(a.Succeeded());
    EXPECT_EQ(a.GetMessage(), CString("out of cells"));
    EXPECT_TRUE(cache.stored.empty());
}

TEST(ArrangementWorker, DestroyingARunningArrangementReturns)
{
    LatchedSolve solve;
    {
        // Also covers an arrangement without a cache.
        CArrangement a(nullptr, solve.function());
        compute(a, plainRequest());
    } // the destructor cancels the solve the latch holds and waits for it
    // The latch was never opened, so it was not the reason that the solve ended.
    EXPECT_FALSE(solve.open.load());
}

TEST(ArrangementWorker, FailedSolveIsNotStored)
{
    RecordingCache cache;
    // No solve function is passed, so the failure and its message come from the real solver.
    CArrangement a(&cache);
    Request r = plainRequest();
    r.areaSet.areas[0].frame.w = 3; // cells of at most 20 mm²
    r.areaSet.areas[0].frame.h = 3;
    compute(a, r);
    a.WaitAndStore();
    EXPECT_FALSE(a.Succeeded());
    EXPECT_EQ(a.GetMessage(), CString(CArrangement::kNoBlockSize));
    EXPECT_TRUE(cache.stored.empty());
}

// The requests Compute refuses or answers at once.
TEST(ArrangementCompute, Overlaps)
{
    // Comparisons with NaN are false, so a check written as h < 0 || h >= 1 would let it through.
    // This case requires one that refuses whatever is not inside the range.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The accepted range starts at 0 and ends just below 1, and it applies only while the overlap
    // flag is set. The horizontal value is judged first.
    struct Case {
        const char *what;
        int32_t flags;
        double h, v;
        const char *message; // empty: accepted
    } cases[] = {
        {"horizontal 1", 0x11, 1, 0, "Illegal horizontal overlap value"},
        {"vertical 1", 0x11, 0, 1, "Illegal vertical overlap value"},
        {"both negative: horizontal first", 0x11, -0.1, -0.1, "Illegal horizontal overlap value"},
        {"NaN", 0x11, nan, 0, "Illegal horizontal overlap value"},
        {"0 and 0.999", 0x11, 0, 0.999, ""},
        {"flag clear: any values pass", 0x01, 5, -3, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCache cache;
        CArrangement a(&cache);
        Request r = plainRequest();
        a.Compute(r.areaSet, r.cellShape, r.count, c.flags, c.h, c.v, r.boardSize);
        a.WaitAndStore();
        EXPECT_EQ(a.GetMessage(), CString(c.message));
        EXPECT_EQ(a.Succeeded(), std::string(c.message).empty());
        // A refused request must not reach the cache, whereas an accepted one asks it exactly
        // once.
        EXPECT_EQ(cache.lookups.size(), std::string(c.message).empty() ? 1u : 0u);
    }
}

// Stored texts are taken only when they fit the request.
TEST(ArrangementCompute, StoredTexts)
{
    std::vector<Placement> twelve;
    ASSERT_TRUE(solve(plainRequest(), twelve).first);
    // A text with two placements for a request with one area, which makes it well formed but
    // unfit.
    std::vector<Placement> two = twelve;
    two.push_back(twelve[0]);
    struct Case {
        const char *what;
        int32_t count;
        CString text;
        bool taken;
    } cases[] = {
        {"fits", 12, CArrangement::PartsToText(twelve), true},
        {"another area count", 12, CArrangement::PartsToText(two), false},
        {"another cell total", 11, CArrangement::PartsToText(twelve), false},
        {"no cells for a count of 0", 0, CString("2455206 1 4 9 12 0 0 4 0 0 1 1 0 "), true},
        {"no cells for a negative count", -2, CString("2455206 1 4 9 12 0 0 4 0 0 1 1 0 "), false},
        {"no placements", 12, CString("2455206 0 "), false},
        {"unreadable", 12, CString("2455206 1 4 9 12 1 5 0 0 1 1 0 0 4 0 0 1 1 0 "), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCache cache;
        LatchedSolve latched;
        CArrangement a(&cache, latched.function());
        Request r = plainRequest();
        r.count = c.count;
        Request keyed = r;
        // A negative count is filed under the key for 0. For -2 the cache thus holds a readable
        // text without cells, which must still be turned down although the same text is taken for
        // a count of 0.
        keyed.count = std::max(0, c.count);
        cache.texts[CArrangement::MakeRequestKey(keyed)] = c.text;
        compute(a, r);
        // A text that is taken finishes the request at once; otherwise a worker is waiting at the
        // latch.
        EXPECT_EQ(a.IsDone(), c.taken);
        // Must come before the wait, which would not return for a refused text while the latch is
        // closed.
        latched.open.store(true);
        a.WaitAndStore();
        // Read after the wait, when a worker that was needed has certainly run.
        EXPECT_EQ(latched.started.load(), !c.taken);
    }
}
