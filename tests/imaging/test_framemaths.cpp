/*
 * Checks the frame geometry functions against hand-worked answers and against an independent
 * Python computation run through QProcess. The early tests exercise MapFrameThroughPlacement and
 * RoundTo5Places on plain numbers, within small tolerances. The later ones record operations in a
 * Calls object: each add runs the function at once and stores its arguments and its result or
 * exception as JSON, with doubles kept as bit patterns. One compare at the end sends the whole
 * batch to framemaths_reference.py and demands identical answers in the same order. Tests that use
 * the reference need /usr/bin/python3 and the script in TEST_SOURCE_DIR.
 */
#include "imaging/include/hvz/framemaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace hvzImage;

namespace {

// One child frame on a page, and the frame that page is placed in. The case names below give the
// unit codes: 0 device, 1 abstract, 2 relative, 3 inches, 4 millimetres, 5 twips. A frame lists
// units, centre x and y, width, height and rotation, where 1.0 is a whole turn.
struct MapCase {
    const char *what;
    THvzFrame child;
    PageSize page;
    THvzFrame placement;
};

// Plain JSON numbers are enough here because the results are compared within tolerances; the
// bit-exact tests go through enc instead.
QJsonArray frameJson(const THvzFrame &f)
{
    return QJsonArray{f.units, f.cx, f.cy, f.w, f.h, f.rotation};
}

// framemaths_reference.py's placed frames for the cases.
QJsonArray reference(const std::vector<MapCase> &cases)
{
    QJsonArray input;
    // The script answers by position, so the order of the cases is the only link between an answer
    // and its case. Only the units, width and height of the page are sent.
    for (const MapCase &c : cases)
        input.append(QJsonArray{frameJson(c.child), QJsonArray{c.page.units, c.page.width, c.page.height},
                                frameJson(c.placement)});
    QProcess process;
    process.start("/usr/bin/python3",
                  QStringList{QString(TEST_SOURCE_DIR) + "/framemaths_reference.py",
                              QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact))});
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void. If the script fails
    // and prints nothing, the parsed array is empty and the caller's size check stops the test.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

} // namespace

TEST(FrameMaths, RoundTo5PlacesRoundsHalvesAwayFromZero)
{
    // The halves show the direction of rounding: 0.000005 is 0.5 hundred-thousandths and goes to
    // 1, while 0.0000049 is 0.49 and goes to 0. Negative values mirror the positive ones, so
    // -0.000005 gives -0.00001 and not 0.
    const struct {
        double value;
        double rounded;
    } cases[] = {
        {0.123456789, 0.12346},
        {-0.123456789, -0.12346},
        {0.000005, 0.00001},
        {-0.000005, -0.00001},
        {0.0000049, 0},
        {2.5, 2.5},
        {0, 0},
        // Far beyond what a 32-bit integer of hundred-thousandths holds.
        {30000.123456, 30000.12346},
        {-987654.321234, -987654.32123},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.value));
        // EXPECT_DOUBLE_EQ accepts a difference of up to 4 units in the last place. The exact bits
        // of the same function are checked in EdgeCasesMatchTheReferenceExactly.
        EXPECT_DOUBLE_EQ(RoundTo5Places(c.value), c.rounded);
    }
}

TEST(FrameMaths, PlacedFramesMatchARotationMatrix)
{
    const PageSize mmPage{4, 254, 203.2, 0};
    const THvzFrame upright{4, 100, 50, 254, 203.2, 0};
    // Takes the frame by value, so upright itself stays unrotated for the cases that follow.
    auto turned = [](THvzFrame f, double r) {
        f.rotation = r;
        return f;
    };
    const std::vector<MapCase> cases = {
        {"relative child, no turn", {2, 0.25, 0.75, 0.5, 0.25, 0}, mmPage, upright},
        {"relative child, quarter", {2, 0.25, 0.75, 0.5, 0.25, 0}, mmPage, turned(upright, 0.25)},
        {"relative child, half", {2, 0.1, 0.2, 0.3, 0.4, 0}, mmPage, turned(upright, 0.5)},
        {"relative child, three quarters", {2, 0.9, 0.3, 0.2, 0.1, 0}, mmPage, turned(upright, 0.75)},
        {"relative child, free turn", {2, 0.25, 0.75, 0.5, 0.25, 0}, mmPage, turned(upright, 0.1)},
        {"free turn past a half", {2, 0.6, 0.1, 0.2, 0.2, 0}, mmPage, turned(upright, 0.3)},
        {"negative turn", {2, 0.6, 0.1, 0.2, 0.2, 0}, mmPage, turned(upright, -0.25)},
        {"a whole turn", {2, 0.6, 0.1, 0.2, 0.2, 0}, mmPage, turned(upright, 1.0)},
        {"millimetres on millimetres", {4, 50, 40, 30, 20, 0}, mmPage, turned(upright, 0.25)},
        {"inches on a millimetre page", {3, 2, 1.5, 1, 0.5, 0}, mmPage, turned(upright, 0.25)},
        {"twips on a millimetre page", {5, 2880, 1440, 1440, 720, 0}, mmPage, turned(upright, 0.1)},
        {"millimetres on an inch page", {4, 50.8, 25.4, 25.4, 12.7, 0}, {3, 10, 8, 0}, {3, 5, 4, 10, 8, 0.75}},
        {"child turned, placement turned", {2, 0.5, 0.5, 0.5, 0.5, 0.8}, mmPage, turned(upright, 0.25)},
        {"device units", {0, 300, 200, 100, 50, 0}, {0, 600, 400, 0}, {4, 10, 10, 20, 20, 0.25}},
        {"placement in other units", {2, 0.5, 0.5, 1, 1, 0}, mmPage, {3, 1, 2, 3, 4, 0.5}},
    };
    const QJsonArray expected = reference(cases);
    // Must be an ASSERT: the loop indexes expected by case, and a short answer would otherwise
    // show up as many misleading mismatches.
    ASSERT_EQ(expected.size(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const MapCase &c = cases[i];
        SCOPED_TRACE(c.what);
        const THvzFrame got = MapFrameThroughPlacement(c.child, c.page, c.placement);
        const QJsonArray want = expected[int(i)].toArray();
        EXPECT_EQ(got.units, want[0].toInt());
        // The centre gets a wider tolerance because a free turn rounds it to five places, which
        // alone can move it by 0.000005. Sizes and rotation are not rounded that way and are held
        // much closer.
        EXPECT_NEAR(got.cx, want[1].toDouble(), 1e-5);
        EXPECT_NEAR(got.cy, want[2].toDouble(), 1e-5);
        EXPECT_NEAR(got.w, want[3].toDouble(), 1e-9);
        EXPECT_NEAR(got.h, want[4].toDouble(), 1e-9);
        EXPECT_NEAR(got.rotation, want[5].toDouble(), 1e-12);
    }
}

TEST(FrameMaths, QuarterTurnsAreExactAndFreeTurnsRoundedToFivePlaces)
{
    const PageSize page{4, 200, 100, 0};
    const THvzFrame child{2, 0.3, 0.7, 0.1, 0.1, 0};
    // A quarter turn keeps the full precision of the centre.
    const THvzFrame quarter = MapFrameThroughPlacement(child, page, {4, 100.123456789, 50, 200, 100, 0.25});
    EXPECT_DOUBLE_EQ(quarter.cx, 120.123456789);
    EXPECT_DOUBLE_EQ(quarter.cy, 90);
    // Any other turn lands on five places.
    const THvzFrame free = MapFrameThroughPlacement(child, page, {4, 100.123456789, 50, 200, 100, 0.1});
    // Rounding a value that already lies on five places leaves it alone, so equality with its own
    // rounding shows that the result was rounded. It says nothing about the position, which the
    // rotation matrix test covers.
    EXPECT_DOUBLE_EQ(free.cx, RoundTo5Places(free.cx));
    EXPECT_DOUBLE_EQ(free.cy, RoundTo5Places(free.cy));
    // The rotation is the fraction of the summed turns; a sum of 0 is 0.
    EXPECT_DOUBLE_EQ(MapFrameThroughPlacement({2, 0.5, 0.5, 1, 1, 0.75}, page, {4, 0, 0, 1, 1, 0.25}).rotation, 0);
    EXPECT_DOUBLE_EQ(MapFrameThroughPlacement({2, 0.5, 0.5, 1, 1, -0.25}, page, {4, 0, 0, 1, 1, 0}).rotation, -0.25);
}

TEST(FrameMaths, UnitChecks)
{
    // The two messages tell which side is refused. Inches, millimetres and twips are accepted on a
    // device page but refused on an abstract or relative one, which blames the parent; a device or
    // abstract child on a page of another kind blames the child, as does a code outside the known
    // range.
    const struct {
        const char *what;
        int childUnits;
        int pageUnits;
        const char *error; // null: no exception
    } cases[] = {
        {"device child on a millimetre page", 0, 4, "Illegal child frame units"},
        {"abstract child on a device page", 1, 0, "Illegal child frame units"},
        {"abstract child on an abstract page", 1, 1, nullptr},
        {"inch child on an abstract page", 3, 1, "Illegal parent frame units"},
        {"millimetre child on a relative page", 4, 2, "Illegal parent frame units"},
        {"twip child on a device page", 5, 0, nullptr},
        {"relative child on a relative page", 2, 2, nullptr},
        {"unknown child units", 7, 4, "Illegal child frame units"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const THvzFrame child{c.childUnits, 1, 1, 1, 1, 0};
        const PageSize page{c.pageUnits, 10, 10, 0};
        const THvzFrame placement{4, 5, 5, 10, 10, 0.25};
        try {
            MapFrameThroughPlacement(child, page, placement);
            // Reached only when nothing was thrown, so a case that names an error fails here if
            // the mapping accepts it.
            EXPECT_EQ(c.error, nullptr);
        } catch (const hvzImage::hvzimage_exception &e) {
            // Guards the string comparison below: an unexpected exception on a case with a null
            // error is reported with its message and ends the test.
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // The unit cases above do not lead to this exception, so its text is checked on an object made
    // directly.
    EXPECT_STREQ(hvzImage::IllegalMappingParameter().what(), "Illegal mapping parameter");
}

TEST(FrameMaths, AnEmptyPageGivesTheWholeRelativeFrame)
{
    for (const PageSize page : {PageSize{4, 0, 10, 0}, PageSize{4, 10, 0, 0}}) {
        // Even a child in units the page could not take.
        const THvzFrame f = MapFrameThroughPlacement({0, 3, 3, 1, 1, 0.5}, page, {4, 5, 5, 10, 10, 0.25});
        EXPECT_EQ(f.units, 2);
        EXPECT_EQ(f.cx, 0);
        EXPECT_EQ(f.cy, 0);
        EXPECT_EQ(f.w, 1);
        EXPECT_EQ(f.h, 1);
        EXPECT_EQ(f.rotation, 0);
    }
}

// The frame operations against framemaths_reference.py's own computation of them, to the last bit.
namespace {

// Doubles travel as the 16 hex digits of their IEEE bits, unit codes and edges as integers.
QJsonValue enc(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return QString("%1").arg(qulonglong(bits), 16, 16, QChar('0'));
}
// The overload is picked by the C++ type of the argument, so a recorded call must write 1.0 for a
// double parameter. A plain 1 would still run the function correctly but would reach the script as
// an integer.
QJsonValue enc(int32_t i)
{
    return i;
}
QJsonValue enc(const THvzFrame &f)
{
    return QJsonArray{f.units, enc(f.cx), enc(f.cy), enc(f.w), enc(f.h), enc(f.rotation)};
}
QJsonValue enc(const THvzPoint &p)
{
    return QJsonArray{p.units, enc(p.x), enc(p.y)};
}
QJsonValue enc(const THvzSize &s)
{
    return QJsonArray{s.units, enc(s.w), enc(s.h), enc(s.rotation)};
}
QJsonValue enc(const PlanePoint &p)
{
    return QJsonArray{enc(p.x), enc(p.y)};
}
QJsonValue enc(const RECT &r)
{
    return QJsonArray{int(r.left), int(r.top), int(r.right), int(r.bottom)};
}
QJsonValue enc(const MappingValue &v)
{
    return QJsonArray{v.units, enc(v.x), enc(v.y)};
}
// Carries units, x and y of the three parts but not their zero member, so a difference there is
// invisible to compare. NeverSetMappingAndDigestForm checks scale.zero separately.
QJsonValue enc(const THvzFrameMapping &m)
{
    return QJsonArray{enc(m.sourceCentre), enc(m.deviceCentre), enc(m.scale)};
}

// The JSON with every encoded double shown as a number, for failure messages.
QString readable(const QJsonValue &v)
{
    // A string of 16 characters is taken to be an encoded double. Seventeen significant digits are
    // enough to tell any two different finite doubles apart, so values that differ only in the
    // last bit also look different in the message.
    if (v.isString() && v.toString().size() == 16) {
        const uint64_t bits = v.toString().toULongLong(nullptr, 16);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return QString::number(d, 'g', 17);
    }
    if (v.isArray()) {
        QStringList parts;
        for (const QJsonValue &e : v.toArray())
            parts << readable(e);
        return "[" + parts.join(", ") + "]";
    }
    // QJsonDocument holds only an array or an object at the top level, so the value is wrapped in
    // an array and the outer brackets are cut off again: [3] becomes 3.
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// An object with one key cannot be confused with a result, since enc yields strings, numbers and
// arrays. The script has to report a refusal in the same shape for the comparison to hold.
QJsonValue throws(const char *name)
{
    return QJsonObject{{"throws", name}};
}

// The operation's encoded result, or the exception it threw.
template <class Run> QJsonValue outcome(Run run)
{
    try {
        return enc(run());
    } catch (const IllegalParentFrameUnits &) {
        return throws("IllegalParentFrameUnits");
    } catch (const IllegalChildFrameUnits &) {
        return throws("IllegalChildFrameUnits");
    } catch (const IllegalMappingParameter &) {
        return throws("IllegalMappingParameter");
    }
}

// The mapping operations fill a mapping in place; the reference returns the filled one.
THvzFrameMapping setFrameMapping(THvzFrameMapping m, THvzFrame f, RECT r)
{
    SetFrameMapping(m, f, r);
    return m;
}
THvzFrameMapping setFrameMappingFromFrames(THvzFrameMapping m, THvzFrame s, THvzFrame d)
{
    SetFrameMappingFromFrames(m, s, d);
    return m;
}

// Calls of the operations with what this build answers, and optionally what the geometry's own
// definition states the answer to be.
struct Calls {
    struct Call {
        std::string what;
        QJsonArray call;
        QJsonValue got;
        // Set only where the answer can be worked out by hand. It is checked besides the
        // reference, so a mistake shared by the function and the script still shows.
        std::optional<QJsonValue> stated;
    };
    std::vector<Call> list;

    // Runs fn at once on the same arguments it encodes, so the recorded call and the answer cannot
    // drift apart. The returned reference points into the vector and may dangle after the next
    // add, so use it straight away. A new argument or result type needs an enc overload declared
    // above the templates that call it.
    template <class Fn, class... Args> Call &add(std::string what, const char *operation, Fn fn, const Args &...args)
    {
        list.push_back(
            {std::move(what), QJsonArray{operation, enc(args)...}, outcome([&] { return fn(args...); }), {}});
        return list.back();
    }

    // framemaths_reference.py's answers to the calls, in order.
    QJsonArray reference() const
    {
        QJsonArray input;
        for (const Call &c : list)
            input.append(c.call);
        QProcess process;
        process.start("/usr/bin/python3",
                      QStringList{QString(TEST_SOURCE_DIR) + "/framemaths_reference.py", "--operations"});
        // The batch goes through standard input because the seeded test records 20,000 calls, far
        // more text than a command line can carry. Closing the write channel gives the script its
        // end of input; without that, a script reading to the end would wait until the timeout.
        process.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    }

    // Call it once, after the last add, since each call starts a Python process for the whole
    // list. The ASSERT on the size returns from this function only and not from the test, so code
    // placed after compare would still run.
    void compare() const
    {
        const QJsonArray expected = reference();
        ASSERT_EQ(expected.size(), int(list.size()));
        for (size_t i = 0; i < list.size(); ++i) {
            const Call &c = list[i];
            SCOPED_TRACE(c.what);
            EXPECT_EQ(c.got, expected[int(i)]) << "got " << readable(c.got).toStdString() << ", the reference "
                                               << readable(expected[int(i)]).toStdString();
            // Checked even if the reference disagreed, which shows whether the function or the
            // script departs from the hand-worked answer.
            if (c.stated) {
                EXPECT_EQ(c.got, *c.stated)
                    << "got " << readable(c.got).toStdString() << ", stated " << readable(*c.stated).toStdString();
            }
        }
    }
};

constexpr LONG kLongMax = std::numeric_limits<LONG>::max();
constexpr LONG kLongMin = std::numeric_limits<LONG>::min();

} // namespace

TEST(FrameMaths, EdgeCasesMatchTheReferenceExactly)
{
    Calls calls;
    // Attaches the hand-worked answer within the same statement as add, while the returned
    // reference is still valid.
    auto stated = [](Calls::Call &call, QJsonValue value) { call.stated = std::move(value); };

    stated(calls.add("an inch in twips", "ConvertUnits", ConvertUnits, 1.0, 3, 5), enc(1440.0));
    stated(calls.add("25.4 mm in inches", "ConvertUnits", ConvertUnits, 25.4, 4, 3), enc(1.0));
    // Conversion happens only among inches, millimetres and twips. With a relative or device unit
    // on either side, or a code above 5, the number comes back as it was.
    stated(calls.add("relative to mm is unchanged", "ConvertUnits", ConvertUnits, 7.0, 2, 4), enc(7.0));
    stated(calls.add("device to inches is unchanged", "ConvertUnits", ConvertUnits, 7.0, 0, 3), enc(7.0));
    calls.add("inches to mm", "ConvertUnits", ConvertUnits, 1.7, 3, 4);
    calls.add("mm to twips", "ConvertUnits", ConvertUnits, 1.7, 4, 5);
    calls.add("twips to inches", "ConvertUnits", ConvertUnits, 1234.0, 5, 3);
    calls.add("twips to mm", "ConvertUnits", ConvertUnits, 1234.0, 5, 4);
    calls.add("a code above 5 is unchanged", "ConvertUnits", ConvertUnits, 3.3, 3, 6);

    stated(calls.add("round 0.123456789", "RoundTo5Places", RoundTo5Places, 0.123456789), enc(0.12346));
    stated(calls.add("round -0.123456789", "RoundTo5Places", RoundTo5Places, -0.123456789), enc(-0.12346));
    stated(calls.add("round a half away from zero", "RoundTo5Places", RoundTo5Places, -0.000005), enc(-0.00001));
    stated(calls.add("round beyond 32 bits", "RoundTo5Places", RoundTo5Places, 30000.123456), enc(30000.12346));

    // The expected value is spelled with this order of additions because the comparison is to the
    // last bit, and another grouping can round differently. In numbers, (3.123456789, 7) about (1,
    // 2) goes to (6, -0.123456789).
    stated(calls.add("quarter turn, unrounded", "RotatePoint", RotatePoint, 3.123456789, 7.0, 1.0, 2.0, 0.25),
           enc(PlanePoint{(1.0 - 2.0) + 7.0, (1.0 + 2.0) - 3.123456789}));
    calls.add("half turn, unrounded", "RotatePoint", RotatePoint, 3.123456789, 7.0, 1.0, 2.0, 0.5);
    calls.add("three quarters, unrounded", "RotatePoint", RotatePoint, 3.123456789, 7.0, 1.0, 2.0, 0.75);
    calls.add("an eighth, rounded", "RotatePoint", RotatePoint, 3.123456789, 7.0, 1.0, 2.0, 0.125);
    // Only 0.25, 0.5 and 0.75 are exact quarter turns. A turn of 1.0 goes the general way and is
    // rounded although the point does not move, so 3.123456789 becomes 3.12346.
    stated(calls.add("a whole turn rounds in place", "RotatePoint", RotatePoint, 3.123456789, 7.0, 1.0, 2.0, 1.0),
           enc(PlanePoint{3.12346, 7.0}));
    calls.add("a negative quarter takes the general path", "RotatePoint", RotatePoint, 3.123456789, 7.0, 1.0, 2.0,
              -0.25);
    // Turned by 36 degrees, x comes to about 41904, or some 4.19 billion hundred-thousandths, so
    // the rounding inside RotatePoint must not go through a 32-bit integer.
    calls.add("a point at 30000 turned by 0.1", "RotatePoint", RotatePoint, 30000.0, 30000.0, 0.0, 0.0, 0.1);
    calls.add("a turn of 2.3 is a turn of 0.3", "RotatePoint", RotatePoint, 5.0, -4.0, 0.5, 0.5, 2.3);

    const THvzFrame turned{3, 2.0, 3.0, 4.0, 1.5, 0.1};
    calls.add("top-left, turned", "FrameTopLeft", FrameTopLeft, turned);
    calls.add("bottom-left, turned", "FrameBottomLeft", FrameBottomLeft, turned);
    calls.add("bottom-right, turned", "FrameBottomRight", FrameBottomRight, turned);
    // Frames are held by their centre: 10 - 6 / 2 = 7 and 20 - 4 / 2 = 18.
    stated(calls.add("top-left, upright", "FrameTopLeft", FrameTopLeft, THvzFrame{4, 10.0, 20.0, 6.0, 4.0, 0.0}),
           enc(THvzPoint{4, 7.0, 18.0}));

    const THvzFrame square{4, 10.0, 20.0, 6.0, 6.0, 0.125};
    calls.add("a square turned by an eighth", "FrameBoundingFrame", FrameBoundingFrame, square);
    stated(calls.add("a half turn keeps the size", "FrameBoundingFrame", FrameBoundingFrame,
                     THvzFrame{4, 1.0, 2.0, 6.0, 4.0, 0.5}),
           enc(THvzFrame{4, 1.0, 2.0, 6.0, 4.0, 0.0}));
    // The result is upright, so its rotation is 0 and the turn survives only in the exchanged
    // sides, 6 x 4 becoming 4 x 6 about the same centre.
    stated(calls.add("a quarter turn exchanges the size", "FrameBoundingFrame", FrameBoundingFrame,
                     THvzFrame{4, 1.0, 2.0, 6.0, 4.0, 0.75}),
           enc(THvzFrame{4, 1.0, 2.0, 4.0, 6.0, 0.0}));
    calls.add("a free turn spans the corners", "FrameBoundingFrame", FrameBoundingFrame, turned);

    stated(calls.add("a whole frame on halves", "FrameToRect", FrameToRect, THvzFrame{0, 10.5, 10.5, 3.0, 3.0, 0.0}),
           enc(RECT{9, 9, 12, 12}));
    // Both edges, -0.15 and 0.15, round to 0, but a positive size must keep at least one unit. The
    // missing unit is taken at the left horizontally and at the bottom vertically, hence -1..0
    // across and 0..1 down.
    stated(calls.add("0.3 wide at 0 grows left", "FrameToRect", FrameToRect, THvzFrame{0, 0.0, 0.0, 0.3, 0.3, 0.0}),
           enc(RECT{-1, 0, 0, 1}));
    stated(calls.add("-0.3 wide at 0 shrinks right and top", "FrameToRect", FrameToRect,
                     THvzFrame{0, 0.0, 0.0, -0.3, -0.3, 0.0}),
           enc(RECT{0, 1, -1, 0}));
    // Edges at -0.5 and 1.5 round away from zero to -1 and 2, which is 3 apart for a size of 2.
    // Both edges are off by the same 0.5, so the tie rule decides: the right edge drops to 1, and
    // the top edge rises to 0.
    stated(calls.add("a tie shrinks at the right and the top", "FrameToRect", FrameToRect,
                     THvzFrame{0, 0.5, 0.5, 2.0, 2.0, 0.0}),
           enc(RECT{-1, 0, 1, 2}));
    // Across, the edges -0.6 and 1.5 round to -1 and 2, but 2.1 rounds to 2. The right edge is off
    // by 0.5 against 0.4 at the left, so it is the one to move.
    calls.add("the larger rounding error moves", "FrameToRect", FrameToRect, THvzFrame{0, 0.45, 7.3, 2.1, 3.49, 0.0});
    stated(calls.add("rotation is ignored", "FrameToRect", FrameToRect, THvzFrame{0, 10.5, 10.5, 3.0, 3.0, 0.3}),
           enc(RECT{9, 9, 12, 12}));
    // Clamping takes precedence over the size: both edges of the 10 wide frame lie beyond the
    // limit and end up on the same value, leaving a width of 0.
    stated(
        calls.add("edges beyond 32 bits clamp", "FrameToRect", FrameToRect, THvzFrame{0, 3e9, -3e9, 10.0, 10.0, 0.0}),
        enc(RECT{kLongMax, kLongMin, kLongMax, kLongMin}));
    stated(calls.add("a size beyond 32 bits clamps", "FrameToRect", FrameToRect, THvzFrame{0, 0.0, 0.0, 5e9, 5e9, 0.0}),
           enc(RECT{kLongMin, kLongMin, kLongMax, kLongMax}));

    const THvzFrame tenByTen{4, 5.0, 6.0, 10.0, 10.0, 0.1};
    // Fitting scales by the smaller of 10 / 4 and 10 / 3, so 4 x 3 grows by 2.5 to 10 x 7.5. The
    // container's units, centre and rotation are kept.
    stated(calls.add("4 x 3 fitted into 10 x 10", "FrameFitSize", FrameFitSize, tenByTen, THvzSize{4, 4.0, 3.0, 0.0}),
           enc(THvzFrame{4, 5.0, 6.0, 10.0, 7.5, 0.1}));
    calls.add("4 x 3 filled into 10 x 10", "FrameFillSize", FrameFillSize, tenByTen, THvzSize{4, 4.0, 3.0, 0.0});
    const THvzFrame odd{3, 1.0, 2.0, 7.3, 2.1, 0.2};
    // A relative size is a share of the container, so 1 x 1 is the container itself, whether
    // fitted or filled.
    stated(calls.add("relative 1 x 1 fitted", "FrameFitSize", FrameFitSize, odd, THvzSize{2, 1.0, 1.0, 0.0}), enc(odd));
    stated(calls.add("relative 1 x 1 filled", "FrameFillSize", FrameFillSize, odd, THvzSize{2, 1.0, 1.0, 0.0}),
           enc(odd));
    calls.add("inches fitted into millimetres", "FrameFitSize", FrameFitSize, tenByTen, THvzSize{3, 2.0, 1.0, 0.0});
    calls.add("inches fitted into device units as they stand", "FrameFitSize", FrameFitSize,
              THvzFrame{0, 50.0, 50.0, 100.0, 80.0, 0.0}, THvzSize{3, 2.0, 1.0, 0.0});
    calls.add("a size outside the domain as it stands", "FrameFitSize", FrameFitSize, tenByTen,
              THvzSize{9, 2.0, 1.0, 0.0});
    stated(calls.add("fitted into a relative container", "FrameFitSize", FrameFitSize,
                     THvzFrame{2, 0.5, 0.5, 1.0, 1.0, 0.0}, THvzSize{4, 4.0, 3.0, 0.0}),
           throws("IllegalParentFrameUnits"));
    stated(calls.add("filled into a relative container", "FrameFillSize", FrameFillSize,
                     THvzFrame{2, 0.5, 0.5, 1.0, 1.0, 0.0}, THvzSize{4, 4.0, 3.0, 0.0}),
           throws("IllegalParentFrameUnits"));

    const THvzFrame parent{4, 50.0, 50.0, 20.0, 10.0, 0.125};
    // The centre is the pivot of the parent's rotation, so it has to come back unmoved and
    // unrounded whatever the turn.
    stated(calls.add("the centre of a parent turned by an eighth", "MapPointIntoParent", MapPointIntoParent, parent,
                     THvzPoint{2, 0.5, 0.5}),
           enc(THvzPoint{4, 50.0, 50.0}));
    calls.add("a relative point off centre", "MapPointIntoParent", MapPointIntoParent, parent, THvzPoint{2, 0.1, 0.9});
    calls.add("an inch point in a millimetre parent", "MapPointIntoParent", MapPointIntoParent, parent,
              THvzPoint{3, 0.5, 0.2});
    // A child's coordinates count from the parent's top-left corner, here (80, 90), so (3, 4)
    // lands on (83, 94). The millimetres are not converted and the result takes the parent's unit
    // code.
    stated(calls.add("millimetres in a device parent as they stand", "MapPointIntoParent", MapPointIntoParent,
                     THvzFrame{0, 100.0, 100.0, 40.0, 20.0, 0.0}, THvzPoint{4, 3.0, 4.0}),
           enc(THvzPoint{0, 83.0, 94.0}));
    calls.add("a device point in a device parent, a quarter turn", "MapPointIntoParent", MapPointIntoParent,
              THvzFrame{0, 100.0, 100.0, 40.0, 20.0, 0.25}, THvzPoint{0, 3.0, 4.0});
    // An unknown unit code on the point is not refused here: the answer is the origin in the
    // parent's units, and neither the parent's position nor its turn is applied.
    stated(calls.add("a point outside the domain", "MapPointIntoParent", MapPointIntoParent, parent,
                     THvzPoint{6, 3.0, 4.0}),
           enc(THvzPoint{4, 0.0, 0.0}));
    stated(calls.add("a point in a relative parent", "MapPointIntoParent", MapPointIntoParent,
                     THvzFrame{2, 0.5, 0.5, 1.0, 1.0, 0.0}, THvzPoint{2, 0.5, 0.5}),
           throws("IllegalParentFrameUnits"));
    stated(calls.add("a millimetre point in code 1", "MapPointIntoParent", MapPointIntoParent,
                     THvzFrame{1, 5.0, 5.0, 10.0, 10.0, 0.0}, THvzPoint{4, 1.0, 1.0}),
           throws("IllegalParentFrameUnits"));
    stated(calls.add("a code 0 point under code 3", "MapPointIntoParent", MapPointIntoParent,
                     THvzFrame{3, 5.0, 5.0, 10.0, 10.0, 0.0}, THvzPoint{0, 1.0, 1.0}),
           throws("IllegalChildFrameUnits"));
    stated(calls.add("a code 1 point under code 0", "MapPointIntoParent", MapPointIntoParent,
                     THvzFrame{0, 5.0, 5.0, 10.0, 10.0, 0.0}, THvzPoint{1, 1.0, 1.0}),
           throws("IllegalChildFrameUnits"));

    // The turns add up to 1.25, of which the fraction 0.25 is kept. The relative size is taken
    // from the parent: 0.5 of 20 and 0.25 of 10.
    stated(calls.add("rotations 0.75 + 0.5", "MapSizeIntoParent", MapSizeIntoParent,
                     THvzFrame{4, 0.0, 0.0, 20.0, 10.0, 0.75}, THvzSize{2, 0.5, 0.25, 0.5}),
           enc(THvzSize{4, 10.0, 2.5, 0.25}));
    stated(calls.add("rotations -0.25 - 0.5", "MapSizeIntoParent", MapSizeIntoParent,
                     THvzFrame{4, 0.0, 0.0, 20.0, 10.0, -0.25}, THvzSize{4, 3.0, 2.0, -0.5}),
           enc(THvzSize{4, 3.0, 2.0, -0.75}));
    // The sum has to be positive zero, as the encoded form of -0.0 would not match.
    stated(calls.add("rotations that cancel", "MapSizeIntoParent", MapSizeIntoParent,
                     THvzFrame{4, 0.0, 0.0, 20.0, 10.0, 0.25}, THvzSize{4, 3.0, 2.0, -0.25}),
           enc(THvzSize{4, 3.0, 2.0, 0.0}));
    calls.add("twips into inches", "MapSizeIntoParent", MapSizeIntoParent, THvzFrame{3, 0.0, 0.0, 8.0, 10.0, 0.1},
              THvzSize{5, 1000.0, 300.0, 0.3});
    // The rotation is written as a sum because 0.1 + 0.2 and 0.3 are different doubles and the
    // comparison is to the bit.
    stated(calls.add("a size outside the domain is 1 x 1", "MapSizeIntoParent", MapSizeIntoParent,
                     THvzFrame{4, 0.0, 0.0, 20.0, 10.0, 0.1}, THvzSize{8, 3.0, 2.0, 0.2}),
           enc(THvzSize{4, 1.0, 1.0, 0.1 + 0.2}));
    stated(calls.add("a size in a relative parent", "MapSizeIntoParent", MapSizeIntoParent,
                     THvzFrame{2, 0.0, 0.0, 1.0, 1.0, 0.0}, THvzSize{4, 3.0, 2.0, 0.0}),
           throws("IllegalParentFrameUnits"));

    calls.add("a relative frame in a turned parent", "MapFrameIntoParent", MapFrameIntoParent, parent,
              THvzFrame{2, 0.25, 0.75, 0.5, 0.2, 0.9});
    stated(calls.add("a millimetre frame in a device parent as it stands", "MapFrameIntoParent", MapFrameIntoParent,
                     THvzFrame{0, 100.0, 100.0, 40.0, 20.0, 0.0}, THvzFrame{4, 3.0, 4.0, 5.0, 6.0, 0.0}),
           enc(THvzFrame{0, 83.0, 94.0, 5.0, 6.0, 0.0}));
    stated(calls.add("a millimetre frame in code 1", "MapFrameIntoParent", MapFrameIntoParent,
                     THvzFrame{1, 100.0, 100.0, 40.0, 20.0, 0.0}, THvzFrame{4, 3.0, 4.0, 5.0, 6.0, 0.0}),
           throws("IllegalParentFrameUnits"));
    stated(calls.add("a code 0 frame under code 3", "MapFrameIntoParent", MapFrameIntoParent,
                     THvzFrame{3, 1.0, 1.0, 2.0, 2.0, 0.0}, THvzFrame{0, 3.0, 4.0, 5.0, 6.0, 0.0}),
           throws("IllegalChildFrameUnits"));
    stated(calls.add("a frame in a relative parent", "MapFrameIntoParent", MapFrameIntoParent,
                     THvzFrame{2, 0.5, 0.5, 1.0, 1.0, 0.0}, THvzFrame{2, 0.5, 0.5, 1.0, 1.0, 0.0}),
           throws("IllegalParentFrameUnits"));

    stated(calls.add("same units give the frame itself", "ConvertRectUnits", ConvertRectUnits, turned, 3), enc(turned));
    calls.add("inches to twips", "ConvertRectUnits", ConvertRectUnits, turned, 5);
    calls.add("to relative leaves the values", "ConvertRectUnits", ConvertRectUnits, turned, 2);

    const THvzFrame letter{3, 4.25, 5.5, 8.5, 11.0, 0.0};
    calls.add("a letter page on 425 x 550 pixels", "SetFrameMapping", setFrameMapping, kNeverSetFrameMapping, letter,
              RECT{0, 0, 425, 550});
    calls.add("on an offset rectangle", "SetFrameMapping", setFrameMapping, kNeverSetFrameMapping, letter,
              RECT{-13, 7, 412, 557});
    // The width is 4294967295, which overflows if right - left is computed in 32-bit integers.
    calls.add("on a rectangle wider than 2^31", "SetFrameMapping", setFrameMapping, kNeverSetFrameMapping, letter,
              RECT{kLongMin, 0, kLongMax, 100});
    stated(calls.add("a rotated frame", "SetFrameMapping", setFrameMapping, kNeverSetFrameMapping,
                     THvzFrame{3, 4.25, 5.5, 8.5, 11.0, 0.25}, RECT{0, 0, 425, 550}),
           throws("IllegalMappingParameter"));
    calls.add("from frames", "SetFrameMappingFromFrames", setFrameMappingFromFrames, kNeverSetFrameMapping,
              THvzFrame{4, 100.0, 150.0, 200.0, 300.0, 0.0}, THvzFrame{3, 320.5, 240.5, 641.0, 481.0, 0.0});
    stated(calls.add("from a rotated destination", "SetFrameMappingFromFrames", setFrameMappingFromFrames,
                     kNeverSetFrameMapping, THvzFrame{4, 100.0, 150.0, 200.0, 300.0, 0.0},
                     THvzFrame{0, 320.5, 240.5, 641.0, 481.0, 0.1}),
           throws("IllegalMappingParameter"));

    // Built outside add, as an input shared by the calls below. The rectangle is 425 x 550 at an
    // offset of (10, 20), so the letter page again maps at 50 pixels to the inch.
    const THvzFrameMapping mapping = setFrameMapping(kNeverSetFrameMapping, letter, RECT{10, 20, 435, 570});
    calls.add("a size in twips", "MapFrameToRelative", MapFrameToRelative, mapping, THvzSize{5, 1440.0, 720.0, 0.1});
    calls.add("a quarter turn exchanges the divisors", "MapFrameToRelative", MapFrameToRelative, mapping,
              THvzSize{4, 25.4, 10.0, 0.25});
    calls.add("a frame in millimetres", "MapFrameToDevice", MapFrameToDevice, mapping,
              THvzFrame{4, 30.0, 40.0, 25.4, 10.0, 0.75});
    calls.add("the source frame itself", "MapFrameToDevice", MapFrameToDevice, mapping, letter);
    calls.add("through the never-set mapping", "MapFrameToDevice", MapFrameToDevice, kNeverSetFrameMapping,
              THvzFrame{1, 30.0, 40.0, 25.4, 10.0, 0.1});

    calls.compare();
}

TEST(FrameMaths, SeededFramesMatchTheReferenceToTheLastBit)
{
    // The fixed seed repeats the same frames from run to run. The engine's sequence is set by the
    // C++ standard but the distributions' results are not, so another standard library may produce
    // other frames.
    std::mt19937_64 random(20261214);
    auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    // The list is evaluated in full before one entry is chosen, so a uniform call inside it uses
    // up random numbers even if its value is not picked. Adding or reordering entries shifts the
    // frames that follow.
    auto pick = [&random](std::initializer_list<double> values) {
        return values.begin()[std::uniform_int_distribution<size_t>(0, values.size() - 1)(random)];
    };
    auto units = [&random] { return int32_t(std::uniform_int_distribution<int>(0, 5)(random)); };

    constexpr int kFrames = 10000;
    Calls calls;
    std::vector<THvzFrame> deviceFrames;
    for (int i = 0; i < kFrames; ++i) {
        const LONG left = LONG(uniform(-2000, 2000));
        const LONG top = LONG(uniform(-2000, 2000));
        // The extra width and height are at least 1 after truncation, so the target rectangle is
        // never empty.
        const RECT rect{left, top, left + LONG(uniform(1, 8000)), top + LONG(uniform(1, 8000))};
        // Rotation has to stay 0, because the mapping is made outside add and a refusal would end
        // the test. Sizes start at 0.5, which keeps zero out of the scale.
        const THvzFrame source{units(),           uniform(-100, 100), uniform(-100, 100),
                               uniform(0.5, 500), uniform(0.5, 500),  0};
        const THvzFrameMapping mapping = setFrameMapping(kNeverSetFrameMapping, source, rect);
        // Four of the five choices are exact quarter turns, which a uniform draw would practically
        // never hit. The size range reaches below zero, so negative widths and heights are mapped
        // too.
        const THvzFrame frame{units(),           uniform(-300, 300), uniform(-300, 300),
                              uniform(-50, 500), uniform(-50, 500),  pick({0, 0.25, 0.5, 0.75, uniform(-1, 1)})};
        calls.add("frame " + std::to_string(i), "MapFrameToDevice", MapFrameToDevice, mapping, frame);

        // Device frames around halves and below one unit, where rounding decides.
        const double w = pick({std::round(uniform(-20, 200)) + 0.5, uniform(-1, 1), uniform(-20000, 20000)});
        const double h = pick({std::round(uniform(-20, 200)) + 0.5, uniform(-1, 1), uniform(-20000, 20000)});
        // The x centre is a multiple of 0.5; together with sizes ending in .5 or below one unit
        // this produces many edges on or near a rounding tie.
        deviceFrames.push_back({0, std::round(uniform(-5000, 5000)) * 0.5, uniform(-5000, 5000), w, h, 0});
        calls.add("device frame " + std::to_string(i), "FrameToRect", FrameToRect, deviceFrames.back());
    }

    // The rectangle's size is always the frame's rounded size, one unit at least.
    auto roundedSize = [](double v) {
        const double r = std::round(v);
        return r != 0 ? r : v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    // The rule holds because these centres and sizes stay far inside the range of LONG; clamped
    // edges would break it. A failed ASSERT here ends the test before the reference is run.
    for (const THvzFrame &f : deviceFrames) {
        const RECT r = FrameToRect(f);
        ASSERT_EQ(double(r.right - r.left), roundedSize(f.w)) << f.cx << " " << f.w;
        ASSERT_EQ(double(r.bottom - r.top), roundedSize(f.h)) << f.cy << " " << f.h;
    }
    calls.compare();
}

TEST(FrameMaths, ARefusedMappingIsLeftAsItWas)
{
    const THvzFrameMapping before = setFrameMapping(kNeverSetFrameMapping, {4, 1, 2, 3, 4, 0}, RECT{0, 0, 30, 40});
    THvzFrameMapping mapping = before;
    // The valid mapping made above must survive each refusal unchanged, so that a caller who
    // catches the exception can go on using it. The attempts cover a rotated frame, a rotated
    // source and a rotated destination.
    EXPECT_THROW(SetFrameMapping(mapping, {3, 5, 5, 10, 10, 0.5}, RECT{0, 0, 100, 100}), IllegalMappingParameter);
    // Comparing the raw bytes also covers the members that enc leaves out.
    EXPECT_EQ(std::memcmp(&mapping, &before, sizeof mapping), 0);
    EXPECT_THROW(SetFrameMappingFromFrames(mapping, {3, 5, 5, 10, 10, 0.25}, {0, 50, 50, 100, 100, 0}),
                 IllegalMappingParameter);
    EXPECT_THROW(SetFrameMappingFromFrames(mapping, {3, 5, 5, 10, 10, 0}, {0, 50, 50, 100, 100, -0.1}),
                 IllegalMappingParameter);
    EXPECT_EQ(std::memcmp(&mapping, &before, sizeof mapping), 0);
}

TEST(FrameMaths, NeverSetMappingAndDigestForm)
{
    EXPECT_EQ(enc(kNeverSetFrameMapping), enc(THvzFrameMapping{{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 1.0, 1.0, 0}}));
    EXPECT_EQ(kNeverSetFrameMapping.scale.zero, 0);

    // Unit code, then cx, cy, w, h, rotation, all little-endian.
    const auto bytes = FrameDigestBytes({-2, 1.0, -2.0, 0.5, 3.0, 0.25});
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())).toHex(),
              QByteArray("feffffff"
                         "000000000000f03f"
                         "00000000000000c0"
                         "000000000000e03f"
                         "0000000000000840"
                         "000000000000d03f"));
}
