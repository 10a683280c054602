#include "imaging/include/hvz/framemaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using hvzImage::MapFrameThroughPlacement;
using hvzImage::RoundTo5Places;
using hvzImage::THvzFrame;

namespace {

struct MapCase {
    const char *what;
    THvzFrame child;
    PageSize page;
    THvzFrame placement;
};

QJsonArray frameJson(const THvzFrame &f)
{
    return QJsonArray{f.units, f.cx, f.cy, f.w, f.h, f.rotation};
}

// framemaths_reference.py's placed frames for the cases.
QJsonArray reference(const std::vector<MapCase> &cases)
{
    QJsonArray input;
    for (const MapCase &c : cases)
        input.append(QJsonArray{frameJson(c.child), QJsonArray{c.page.units, c.page.width, c.page.height},
                                frameJson(c.placement)});
    QProcess process;
    process.start("/usr/bin/python3", QStringList{QString(TEST_SOURCE_DIR) + "/framemaths_reference.py",
                                                  QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact))});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

} // namespace

TEST(FrameMaths, RoundTo5PlacesRoundsHalvesAwayFromZero)
{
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
        EXPECT_DOUBLE_EQ(RoundTo5Places(c.value), c.rounded);
    }
}

TEST(FrameMaths, PlacedFramesMatchARotationMatrix)
{
    const PageSize mmPage{4, 254, 203.2, 0};
    const THvzFrame upright{4, 100, 50, 254, 203.2, 0};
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
    ASSERT_EQ(expected.size(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const MapCase &c = cases[i];
        SCOPED_TRACE(c.what);
        const THvzFrame got = MapFrameThroughPlacement(c.child, c.page, c.placement);
        const QJsonArray want = expected[int(i)].toArray();
        EXPECT_EQ(got.units, want[0].toInt());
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
    EXPECT_DOUBLE_EQ(free.cx, RoundTo5Places(free.cx));
    EXPECT_DOUBLE_EQ(free.cy, RoundTo5Places(free.cy));
    // The rotation is the fraction of the summed turns; a sum of 0 is 0.
    EXPECT_DOUBLE_EQ(MapFrameThroughPlacement({2, 0.5, 0.5, 1, 1, 0.75}, page, {4, 0, 0, 1, 1, 0.25}).rotation, 0);
    EXPECT_DOUBLE_EQ(MapFrameThroughPlacement({2, 0.5, 0.5, 1, 1, -0.25}, page, {4, 0, 0, 1, 1, 0}).rotation, -0.25);
}

TEST(FrameMaths, UnitChecks)
{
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
            EXPECT_EQ(c.error, nullptr);
        } catch (const hvzImage::hvzimage_exception &e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.error);
        }
    }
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
