/*
 * Drives look-up table objects through their COM interfaces and turns what they hold into plain
 * curves, tables and bytes that a test can compare with ==. Curves go in and out through
 * ILutPoints, the resulting 256-entry columns come out of GetTable, and stored records pass
 * through IPersistStream over memory streams. The Python script's JSON answers become the same
 * Table type, so both sides compare directly. The helpers are static and share no state beyond the
 * object passed in.
 */
#pragma once
// Shared set-up of the look-up table tests: new tables, their tables and curves as plain values,
// streams over global memory, and lut_reference.py (numpy and a reader of the stored form) as the
// independent reference.
#include "picturetest.h"

#include "imaging/include/hvz/lut.h"
#include "globalstreams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <vector>

// Where lut_reference.py lies: this folder, unless a test program elsewhere names it.
#ifndef LUT_REFERENCE_DIR
#define LUT_REFERENCE_DIR TEST_SOURCE_DIR
#endif

using Curve = std::vector<LutPoint>;
using Curves = std::array<Curve, 4>;
using Table = std::array<std::array<int, 256>, 4>; // columns: master, red, green, blue

// Lets whole Curve and Curves values be compared, since vector and array equality compare their
// elements with this operator.
inline bool operator==(const LutPoint &a, const LutPoint &b)
{
    return a.x == b.x && a.y == b.y;
}

class LutTest : public PictureTest {
protected:
    static ComPtr<ILut> newLut()
    {
        ComPtr<ILut> lut;
        EXPECT_EQ(CoCreateInstance(CLSID_Lut, nullptr, CLSCTX_ALL, ILut::iid(), reinterpret_cast<void **>(lut.put())),
                  S_OK);
        return lut;
    }

    template <class I> static ComPtr<I> as(const ComPtr<ILut> &lut)
    {
        ComPtr<I> out;
        EXPECT_EQ(lut.query(out), S_OK);
        return out;
    }

    static void setCurves(const ComPtr<ILut> &lut, const Curves &curves)
    {
        // ASSERT_EQ leaves only this helper: after a failed channel the later ones stay unset, yet
        // the calling test runs on.
        for (LONG c = 0; c < 4; ++c)
            ASSERT_EQ(as<ILutPoints>(lut)->SetPoints(c, LONG(curves[c].size()), curves[c].data()), S_OK);
    }

    static Curves curvesOf(const ComPtr<ILut> &lut)
    {
        Curves out;
        for (LONG c = 0; c < 4; ++c) {
            LutPoint points[LUT_MAX_POINTS];
            // Starting from 0 makes a channel whose call leaves the count alone come out as an
            // empty curve, not as uninitialised points.
            LONG count = 0;
            EXPECT_EQ(as<ILutPoints>(lut)->GetPoints(c, &count, points), S_OK);
            out[c].assign(points, points + count);
        }
        return out;
    }

    // The table of GetTable, read element by element at (i, c) as the array's bounds give them.
    static Table tableOf(const ComPtr<ILut> &lut)
    {
        Variant v;
        EXPECT_EQ(lut->GetTable(&v), S_OK);
        return tableOf(v);
    }
    static Table tableOf(VARIANT &v)
    {
        Table out{};
        EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
        // EXPECT_EQ does not stop the function, so this return keeps parray from being read out of
        // a variant of another type. The caller then gets a table of zeros.
        if (v.vt != (VT_ARRAY | VT_UI1))
            return out;
        EXPECT_EQ(SafeArrayGetDim(v.parray), 2u);
        LONG lower = -1, upper = -1;
        EXPECT_EQ(SafeArrayGetLBound(v.parray, 1, &lower), S_OK);
        EXPECT_EQ(SafeArrayGetUBound(v.parray, 1, &upper), S_OK);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 255);
        EXPECT_EQ(SafeArrayGetLBound(v.parray, 2, &lower), S_OK);
        EXPECT_EQ(SafeArrayGetUBound(v.parray, 2, &upper), S_OK);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 3);
        for (LONG c = 0; c < 4; ++c) {
            for (LONG i = 0; i < 256; ++i) {
                // The entry index runs over dimension 1 and the column over dimension 2, while
                // Table puts the column first: element (10, 2) lands in out[2][10], green's entry
                // for 10.
                const LONG at[2] = {i, c};
                BYTE value = 0;
                EXPECT_EQ(SafeArrayGetElement(v.parray, at, &value), S_OK);
                out[size_t(c)][size_t(i)] = value;
            }
        }
        return out;
    }

    static Table identityTable()
    {
        Table out;
        for (auto &column : out) {
            for (int i = 0; i < 256; ++i)
                column[size_t(i)] = i;
        }
        return out;
    }

    // The record IPersistStream::Save writes.
    static QByteArray saved(const ComPtr<ILut> &lut)
    {
        ComPtr<IStream> stream = streamOver({});
        EXPECT_EQ(as<IPersistStream>(lut)->Save(stream.get(), TRUE), S_OK);
        return bytesOf(stream.get());
    }
    // Hands the result back unchecked, so a test can expect failure as well as success.
    static HRESULT load(const ComPtr<ILut> &lut, const QByteArray &bytes)
    {
        return as<IPersistStream>(lut)->Load(streamOver(bytes).get());
    }

    // Runs lut_reference.py with the arguments and parses its JSON answer.
    static QJsonDocument reference(const QStringList &args)
    {
        // Under -c, sys.argv[0] is "-c"; dropping it puts the script's path first, and the run
        // name lets its main block run.
        static constexpr char kRun[] = "import runpy, sys\nsys.argv = sys.argv[1:]\n"
                                       "runpy.run_path(sys.argv[0], run_name='__main__')";
        return QJsonDocument::fromJson(
            python(kRun, QStringList{QString(LUT_REFERENCE_DIR) + "/lut_reference.py"} + args));
    }

    // Each point becomes a pair: (0, 0) and (255, 255) give [[0,0],[255,255]].
    static QJsonArray pointsJson(const Curve &curve)
    {
        QJsonArray out;
        for (const LutPoint &p : curve)
            out.append(QJsonArray{p.x, p.y});
        return out;
    }
    // Needs four columns of 256 values each, in Table's column order.
    static Table tableFromJson(const QJsonArray &columns)
    {
        Table out{};
        for (int c = 0; c < 4; ++c) {
            for (int i = 0; i < 256; ++i)
                out[size_t(c)][size_t(i)] = columns[c].toArray()[i].toInt();
        }
        return out;
    }
};
