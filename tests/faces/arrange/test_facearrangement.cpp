#include "faces/arrange/facearrangement.h"

#include <QtMath>
#include <gtest/gtest.h>

namespace {

// A face of one common size centred at (x, y).
QRectF at(double x, double y)
{
    return QRectF(x - 0.03, y - 0.04, 0.06, 0.08);
}

// The positions as "row.position" per face in list order, "-" for none.
std::vector<std::string> places(const QList<QRectF> &faces)
{
    const QMap<QRectF, RowPosition> arrangement = FaceArrangement(faces);
    std::vector<std::string> out;
    for (const QRectF &face : faces) {
        const auto it = arrangement.constFind(face);
        out.push_back(it == arrangement.constEnd() ? "-"
                                                   : std::to_string(it->row) + "." + std::to_string(it->position));
    }
    return out;
}

using Places = std::vector<std::string>;

} // namespace

TEST(FaceArrangement, TwoCleanRowsNumberedFromTheTopEachLeftToRight)
{
    // Listed front row first and out of order; the back row slightly uneven.
    const QList<QRectF> faces = {at(0.5, 0.7),  at(0.1, 0.7), at(0.3, 0.7), at(0.7, 0.7),
                                 at(0.4, 0.32), at(0.2, 0.3), at(0.6, 0.3)};
    EXPECT_EQ(places(faces), (Places{"1.2", "1.0", "1.1", "1.3", "0.1", "0.0", "0.2"}));
}

TEST(FaceArrangement, SteepNeighboursLinkOnlyWithinTheWiderTolerance)
{
    struct Case {
        const char *what;
        double degrees; // of the line from the row's last face to the extra face
        bool linked;
    };
    const Case cases[] = {
        {"flat", 10, true},
        {"past the first tolerance", 50, true},
        {"just inside the second", 70, true},
        {"past the second", 76, false},
        {"rising past the second", -76, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const double r = 0.15;
        const QRectF extra =
            at(0.3 + r * qCos(qDegreesToRadians(c.degrees)), 0.5 + r * qSin(qDegreesToRadians(c.degrees)));
        const QList<QRectF> faces = {at(0.1, 0.5), at(0.3, 0.5), extra};
        EXPECT_EQ(places(faces)[2] != "-", c.linked);
        EXPECT_EQ(places(faces)[1], "0.1");
    }
}

TEST(FaceArrangement, TheNearerOfTwoFacesKeepsASharedLeftNeighbour)
{
    // b is the nearest left face of both x and y (which are too steep to each other); y is met first
    // and linked, then x, nearer, takes b over and y goes back unlinked.
    const QRectF a = at(0.0, 0.56), b = at(0.1, 0.5), x = at(0.2, 0.45), y = at(0.2, 0.56);
    EXPECT_EQ(places({a, b, y, x}), (Places{"0.0", "0.1", "-", "0.2"}));
    EXPECT_EQ(places({a, b, x, y}), (Places{"0.0", "0.1", "0.2", "-"}));
}

TEST(FaceArrangement, PairsMeasureFromTheLeftFaceAndEqualCentresAreNearest)
{
    const QList<QRectF> faces = {at(0.4, 0.5), at(0.1, 0.2), QRectF(0.05, 0.15, 0.1, 0.1), at(0.4, 0.2)};
    const FacePairTable table(faces);
    const FacePairTable::Pair diagonal = table.lookup(1, 0);
    EXPECT_NEAR(diagonal.distance, std::sqrt(0.18), 1e-12);
    EXPECT_NEAR(diagonal.angle, 0.125, 1e-12); // 45 degrees, y growing downwards
    EXPECT_EQ(table.lookup(0, 1).distance, diagonal.distance);
    EXPECT_EQ(table.lookup(0, 1).angle, -diagonal.angle);
    // Faces 1 and 2 share their centre.
    EXPECT_EQ(table.lookup(1, 2).distance, -1.0);
    EXPECT_EQ(table.lookup(2, 1).angle, 0.0);
    EXPECT_EQ(table.lookup(3, 3).distance, -1.0);
    EXPECT_EQ(table.lookup(0, 4).distance, -1.0);
    const double sum = 2 * std::sqrt(0.18) + 0.3 + 0.3 + 0.3 - 1.0;
    EXPECT_NEAR(table.meanDistance(), sum / 6, 1e-12);

    // Two faces sharing a centre (the larger one's left edge first) link at -1, which also pulls the
    // mean down to 0.05 / 6: ten means stay below the 0.15 between the others, which stay unlinked.
    const Places shared = places({at(0.1, 0.5), QRectF(0.05, 0.44, 0.1, 0.12), at(0.25, 0.5), at(0.4, 0.5)});
    EXPECT_EQ(shared, (Places{"0.1", "0.0", "-", "-"}));
    // Distances summing to a mean of 0 (-1 + 0.5 + 0.5) end with no rows.
    EXPECT_EQ(places({at(0.1, 0.5), at(0.1, 0.5), at(0.6, 0.5)}), (Places{"-", "-", "-"}));
    EXPECT_TRUE(FaceArrangement({at(0.1, 0.1)}).isEmpty());
}

TEST(FaceArrangement, RowsEndAtAFaceMetAgain)
{
    // 0 -> 1 -> 2 -> 1 loops back; 3 <-> 4 is a loop with no start; 5 links to nothing.
    const QList<QList<int>> rows = ChainFaceRows(6, {{0, 1}, {1, 2}, {2, 1}, {3, 4}, {4, 3}});
    EXPECT_EQ(rows, (QList<QList<int>>{{0, 1, 2}}));
    const QList<QRectF> faces = {at(0.1, 0.6), at(0.2, 0.6), at(0.3, 0.6), at(0.1, 0.2), at(0.2, 0.2)};
    const QMap<QRectF, RowPosition> positions = RowPositions(faces, {{0, 1, 2}, {3, 4}});
    EXPECT_EQ(positions.value(faces[3]), (RowPosition{0, 0}));
    EXPECT_EQ(positions.value(faces[2]), (RowPosition{1, 2}));
}
