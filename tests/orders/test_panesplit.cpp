/*
 * Checks the arithmetic that divides a client between two panes and the settings that store the
 * division. SplitPosition turns the stored weights into a line position, ClampSplit takes a
 * dragged position and adjusts both it and the settings, and Load and Save move the settings from
 * and to the profile. A large table of inputs is compared with a Python reference in one run; the
 * smaller tests pin down hiding, showing, proportion and damaged weights with hand-worked numbers.
 */
#include "orders/panesplit.h"

#include "tests/foundation/python.h"
#include "tests/platform/settingsfixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <limits>
#include <vector>

namespace {

// A vertical layout made at 203 + 7 + 197 pixels, with 88-pixel minimum panes and 175 pixels for both.
constexpr PaneSplitGeometry kGeometry{407, 203, 88, 175};
constexpr int kMaxInt = std::numeric_limits<int>::max();

QJsonObject toJson(const PaneSplitSettings &s)
{
    return {{"v1", s.visible1}, {"v2", s.visible2}, {"e1", s.extent1}, {"e2", s.extent2}};
}

QJsonObject toJson(const PaneSplitGeometry &g)
{
    return {{"reference", g.referenceExtent}, {"centre", g.dividerCentre}, {"min", g.minExtent}, {"both", g.bothMinExtent}};
}

QJsonDocument reference(const QJsonArray &cases)
{
    QFile script(QStringLiteral(TEST_SOURCE_DIR "/panesplit_reference.py"));
    EXPECT_TRUE(script.open(QIODevice::ReadOnly));
    return RunPythonJson(QString::fromUtf8(script.readAll()), QJsonDocument(cases));
}

TEST(PaneSplit, AgreesWithExactArithmeticOverClientsWeightsFlagsAndDrags)
{
    // The weights include zero, negative and huge pairs, whose sum is 0 or does not fit an int.
    const std::vector<std::pair<int, int>> weights = {
        {50, 50}, {88, 88}, {203, 204}, {1, 300}, {300, 1}, {0, 0}, {-5, 10}, {kMaxInt, kMaxInt}, {kMaxInt, 1}};
    // Clients of 174, 175 and 176 lie around the 175 pixels for both panes, and drags of 87 and 88
    // around the minimum; -10 and 5010 fall outside even the widest client.
    const std::vector<int> clients = {0, 1, 50, 174, 175, 176, 300, 601, 5000};
    const std::vector<int> drags = {-10, 0, 30, 87, 88, 150, 400, 5000, 5010};
    QJsonArray cases;
    std::vector<QJsonObject> ours;
    for (const auto &[e1, e2] : weights)
        for (int flags = 0; flags < 4; ++flags)
            for (int hi : clients) {
                // Bit 0 shows the first pane and bit 1 the second: flags 2 gives a hidden first
                // pane.
                const PaneSplitSettings start{(flags & 1) != 0, (flags & 2) != 0, e1, e2};
                const PaneAxis client{0, hi};
                QJsonObject base{{"settings", toJson(start)}, {"geometry", toJson(kGeometry)}, {"lo", 0}, {"hi", hi}};
                int position = 0;
                const bool used = SplitPosition(start, kGeometry, client, position);
                base["kind"] = "split";
                cases.append(base);
                ours.push_back({{"settings", toJson(start)}, {"position", position}, {"answer", used}});
                for (int drag : drags) {
                    // ClampSplit changes the settings it is given, so each drag works on its own
                    // copy.
                    PaneSplitSettings settings = start;
                    int dragged = drag;
                    const bool moved = ClampSplit(settings, kGeometry, client, dragged);
                    QJsonObject clamp = base;
                    clamp["kind"] = "clamp";
                    clamp["position"] = drag;
                    cases.append(clamp);
                    ours.push_back({{"settings", toJson(settings)}, {"position", dragged}, {"answer", moved}});
                }
            }
    // One Python process answers the whole batch; ours and expected match by index, so the appends
    // to cases and ours have to stay paired.
    const QJsonArray expected = reference(cases).array();
    ASSERT_EQ(expected.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ours[i], expected[i].toObject())
            << QJsonDocument(cases[i].toObject()).toJson(QJsonDocument::Compact).toStdString();
}

TEST(PaneSplit, DragsHideAndShowPanesOnlyInALargeEnoughClient)
{
    // With a client of 400 and a minimum of 88, a line at 313 leaves 87 for the second pane and
    // hides it, while 312 leaves 88 and shows it. A hidden pane puts the line on its edge, 400 or
    // 0. At 174, one short of the 175 for both, the visibility stays as it was.
    const struct Case {
        const char *what;
        PaneSplitSettings start;
        int hi;
        int drag;
        bool visible1, visible2;
        int position;
    } cases[] = {
        {"a drag inside both minimums keeps both", {true, true, 300, 200}, 400, 250, true, true, 250},
        {"less than the minimum from the end hides the second pane", {true, true, 300, 200}, 400, 313, true, false, 400},
        {"less than the minimum from the start hides the first pane", {true, true, 300, 200}, 400, 87, false, true, 0},
        {"the minimum from the end shows a hidden second pane", {true, false, 300, 200}, 400, 312, true, true, 312},
        {"a small client never hides", {true, true, 300, 200}, 174, 170, true, true, 170},
        {"a small client never shows", {true, false, 300, 200}, 174, 80, true, false, 174},
        {"weights short of the layout start again from its creation split", {true, false, 50, 50}, 400, 200, true, true, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PaneSplitSettings settings = c.start;
        int position = c.drag;
        ClampSplit(settings, kGeometry, {0, c.hi}, position);
        EXPECT_EQ(settings.visible1, c.visible1);
        EXPECT_EQ(settings.visible2, c.visible2);
        EXPECT_EQ(position, c.position);
    }
}

TEST(PaneSplit, ResizingKeepsTheProportionOfADrag)
{
    PaneSplitSettings settings{true, true, 50, 50};
    int position = 100;
    ClampSplit(settings, kGeometry, {0, 400}, position);
    ASSERT_EQ(position, 100);
    int resized = 0;
    // 100 of 400 is a quarter, so the line lands at 200 of 800.
    EXPECT_TRUE(SplitPosition(settings, kGeometry, {0, 800}, resized));
    EXPECT_EQ(resized, 200);
}

TEST(PaneSplit, DamagedWeightsStillPlaceTheLineInsideTheClient)
{
    const struct {
        int e1, e2;
    } cases[] = {{0, 0}, {-50, -50}, {-1, 1}, {kMaxInt, kMaxInt}, {kMaxInt, 0}, {std::numeric_limits<int>::min(), 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.e1 << " " << c.e2);
        PaneSplitSettings settings{true, true, c.e1, c.e2};
        // Starts outside the client, so a position left unset fails too.
        int position = -1;
        SplitPosition(settings, kGeometry, {0, 300}, position);
        EXPECT_GE(position, 0);
        EXPECT_LE(position, 300);
        int dragged = 150;
        ClampSplit(settings, kGeometry, {0, 300}, dragged);
        EXPECT_GE(dragged, 0);
        EXPECT_LE(dragged, 300);
    }
}

// googletest lets a suite use one fixture class only, so the tests that need a settings store have
// a suite of their own.
class PaneSplitSettingsTest : public SettingsTest {};

TEST_F(PaneSplitSettingsTest, MissingKeysGiveVisibleDefaultsAndSaveWritesTheFourKeys)
{
    PaneSplitSettings settings;
    settings.Load(u"Orders Frame\\Test", u"Height", 88);
    EXPECT_TRUE(settings.visible1);
    EXPECT_TRUE(settings.visible2);
    EXPECT_EQ(settings.extent1, 88);
    EXPECT_EQ(settings.extent2, 88);

    settings.visible2 = false;
    settings.extent1 = 120;
    settings.extent2 = 56;
    settings.Save(u"Orders Frame\\Test", u"Height");
    // The backslash in the section opens a nested key, and the name passed to Save becomes the
    // ending of Pane1Height and Pane2Height. Comparing whole dictionaries also catches an extra
    // value.
    ASSERT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
keys = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = keys['Orders Frame']['keys']['Test']['values']
got = {name: (v['type'], v['data']) for name, v in values.items()}
assert got == {'Pane1Visible': ('REG_DWORD', 1), 'Pane1Height': ('REG_DWORD', 120),
               'Pane2Visible': ('REG_DWORD', 0), 'Pane2Height': ('REG_DWORD', 56)}, got
)")));
    PaneSplitSettings again;
    again.Load(u"Orders Frame\\Test", u"Height", 88);
    EXPECT_FALSE(again.visible2);
    EXPECT_EQ(again.extent1, 120);
    EXPECT_EQ(again.extent2, 56);
}

} // namespace
