/*
 * Links the faces of a group photograph from left to right into rows and gives each linked face
 * its row and place. FaceArrangement measures the pairs once in a FacePairTable, then lets each
 * face claim its nearest neighbour on the left, first under strict limits and then under looser
 * ones. The links, a map from a face to its right neighbour, go through ChainFaceRows, which makes
 * lists of indexes of them, and RowPositions, which numbers the lists from the top. Rectangles
 * become the keys in that last step.
 */
#include "faces/arrange/facearrangement.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Centres closer than this are one centre.
constexpr double kSameCentre = 1e-12;
// The angle tolerances of the two passes, in turns (36 and 72 degrees).
constexpr double kTolerances[] = {0.1, 0.2};
// The distance limit grows by the mean distance up to this many means.
constexpr int kMeansReached = 10;

QPointF centre(const QRectF &face)
{
    return {face.x() + face.width() * 0.5, face.y() + face.height() * 0.5};
}

} // namespace

FacePairTable::FacePairTable(const QList<QRectF> &faces) : m_faces(faces), m_pairs(size_t(faces.size()) * faces.size())
{
    const int n = faces.size();
    double sum = 0.0;
    int pairs = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const int first = isFirst(i, j) ? i : j;
            const int second = first == i ? j : i;
            const QPointF c1 = centre(faces[first]);
            const QPointF c2 = centre(faces[second]);
            Pair pair;
            if (std::abs(c1.x() - c2.x()) > kSameCentre || std::abs(c1.y() - c2.y()) > kSameCentre) {
                const double dx = c2.x() - c1.x();
                const double dy = c2.y() - c1.y();
                pair.distance = std::sqrt(dx * dx + dy * dy);
                // The two differences cannot both be 0 here. A dx of 0 gives an infinite quotient
                // and so a quarter turn, 0.25, beyond both tolerances: centres straight above each
                // other are not linked.
                pair.angle = std::atan(dy / dx) / (2 * M_PI);
            }
            m_pairs[size_t(first) * n + second] = pair;
            sum += pair.distance;
            ++pairs;
        }
    }
    // Two faces on one centre and a third 0.5 away from them give (-1 + 0.5 + 0.5) / 3 = 0, which
    // keeps FaceArrangement from sweeping at all.
    m_mean = pairs ? sum / pairs : 0.0;
}

// A strict order with the index as its last resort: of two different faces exactly one comes
// first, so the constructor and lookup settle on the same cell of the table.
bool FacePairTable::isFirst(int a, int b) const
{
    const QRectF &fa = m_faces[a];
    const QRectF &fb = m_faces[b];
    if (fa.x() != fb.x())
        return fa.x() < fb.x();
    if (fa.y() != fb.y())
        return fa.y() < fb.y();
    return a < b;
}

FacePairTable::Pair FacePairTable::lookup(int a, int b) const
{
    const int n = m_faces.size();
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return {};
    if (isFirst(a, b))
        return m_pairs[size_t(a) * n + b];
    Pair pair = m_pairs[size_t(b) * n + a];
    pair.angle = -pair.angle;
    return pair;
}

QMap<QRectF, RowPosition> FaceArrangement(const QList<QRectF> &faces)
{
    const int n = faces.size();
    if (n < 2)
        return {};
    const FacePairTable table(faces);
    const double mean = table.meanDistance();
    QList<int> unlinked; // faces without a left neighbour yet
    for (int i = 0; i < n; ++i)
        unlinked.append(i);
    QMap<int, int> right;
    for (double tolerance : kTolerances) {
        // A mean of 0 or less (faces sharing centres) would never grow the limit: no sweep then.
        for (double limit = mean; mean > 0 && limit <= mean * kMeansReached; limit += mean) {
            // One sweep under this limit. h moves past a face that finds no place and stays put
            // when one is linked, since removeAt then brings the next face to it.
            int h = 0;
            while (h < unlinked.size()) {
                const int face = unlinked[h];
                int best = -1;
                double bestDistance = 0.0;
                for (int i = 0; i < n; ++i) {
                    if (i == face || faces[i].x() > faces[face].x())
                        continue;
                    const FacePairTable::Pair pair = table.lookup(i, face);
                    if (pair.distance <= limit && std::abs(pair.angle) <= tolerance &&
                        (best < 0 || pair.distance < bestDistance)) {
                        best = i;
                        bestDistance = pair.distance;
                    }
                }
                if (best < 0) {
                    ++h;
                    continue;
                }
                const auto old = right.constFind(best);
                if (old != right.constEnd()) {
                    // A neighbour already taken goes to the closer face, and on a tie stays with
                    // its holder. Each takeover shortens a link, so the sweep comes to an end.
                    if (table.lookup(best, old.value()).distance <= bestDistance) {
                        ++h;
                        continue;
                    }
                    // Read before the link is overwritten below. The displaced face goes to the
                    // end of the list and gets another try in this same sweep.
                    unlinked.append(old.value());
                }
                right[best] = face;
                unlinked.removeAt(h);
            }
        }
    }
    return RowPositions(faces, ChainFaceRows(n, right));
}

QList<QList<int>> ChainFaceRows(int count, const QMap<int, int> &rightNeighbours)
{
    QSet<int> linkedFromLeft;
    for (int face : rightNeighbours)
        linkedFromLeft.insert(face);
    QList<QList<int>> rows;
    for (int start = 0; start < count; ++start) {
        // A row cannot start inside a chain. The closed loop 0 to 1 to 0 has no start and gives no
        // row, while 2 to 0 to 1 to 0 starts at 2 and stops on meeting 0 again, giving 2, 0, 1.
        if (linkedFromLeft.contains(start) || !rightNeighbours.contains(start))
            continue;
        QList<int> row;
        QSet<int> seen;
        for (int face = start; face >= 0 && !seen.contains(face); face = rightNeighbours.value(face, -1)) {
            seen.insert(face);
            row.append(face);
        }
        rows.append(row);
    }
    return rows;
}

QMap<QRectF, RowPosition> RowPositions(const QList<QRectF> &faces, QList<QList<int>> rows)
{
    const auto meanY = [&](const QList<int> &row) {
        double sum = 0.0;
        for (int face : row)
            sum += centre(faces[face]).y();
        return sum / row.size();
    };
    // Stable, so rows of the same mean height keep the order of their starting faces' indexes.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const QList<int> &a, const QList<int> &b) { return meanY(a) < meanY(b); });
    QMap<QRectF, RowPosition> positions;
    for (int r = 0; r < rows.size(); ++r) {
        for (int p = 0; p < rows[r].size(); ++p)
            positions[faces[rows[r][p]]] = {r, p};
    }
    return positions;
}
