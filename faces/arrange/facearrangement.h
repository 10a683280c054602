#pragma once
// The automatic arrangement of a group photograph's faces into name rows: each face is linked to
// the nearest face on its left within a distance and angle, the links are chained into rows, and the
// rows are numbered from the top. The face image widget builds its hand-made rows the same way.
#include "faces/faceitem.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <vector>

// The distance between the centres of every two faces and the angle of the line joining them, in
// turns (atan(dy / dx) / 2pi, so -0.25 to 0.25), from the first face of the pair to the second: the
// one with the smaller left edge, then top, then place in the list.
class FacePairTable {
public:
    struct Pair {
        double distance = -1.0;
        double angle = 0.0;
    };

    explicit FacePairTable(const QList<QRectF> &faces);

    // The pair of faces a and b (indexes of the list), the angle negated when b is the first face;
    // (-1, 0) for an index outside the list or a == b. Faces with the same centre are at -1.
    Pair lookup(int a, int b) const;
    // The mean of all pair distances, those at -1 included; 0 for fewer than two faces.
    double meanDistance() const { return m_mean; }

private:
    bool isFirst(int a, int b) const;

    QList<QRectF> m_faces;
    std::vector<Pair> m_pairs; // n by n, filled under [first][second]
    double m_mean = 0.0;
};

// The row of each face linked into a row; faces without a row are left out. Empty for fewer than two
// faces.
QMap<QRectF, RowPosition> FaceArrangement(const QList<QRectF> &faces);

// The rows of `faces` that the right-neighbour links make: each starts at a face that is no face's
// right neighbour and has one, and follows the links until a face without one, or until a face met
// before (links made by hand may run in a loop). Rows of a single face are none.
QList<QList<int>> ChainFaceRows(int count, const QMap<int, int> &rightNeighbours);

// The positions of the rows: numbered by the mean centre y of their faces, smallest first, and each
// face by its place in its row.
QMap<QRectF, RowPosition> RowPositions(const QList<QRectF> &faces, QList<QList<int>> rows);
