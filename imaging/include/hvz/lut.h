#pragma once
// A look-up table of the image component (CLSID_Lut): four tone curves, master, red, green and blue,
// each a monotone cubic (Fritsch-Carlson) through its control points, and the colour table made from
// them. The system uses ILut; the editor control sets and reads the curves through ILutPoints. The
// object keeps itself through IPersistStream (its stored form is described there).
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/persist.h"
#include "platform/com/variant.h"

// Kinds of a table (ILut::SetKind).
constexpr LONG LUT_KIND_INPUT = 1;
constexpr LONG LUT_KIND_OUTPUT = 2;

// Curves, in the order of the table's columns.
constexpr LONG LUT_CURVE_MASTER = 0;
constexpr LONG LUT_CURVE_RED = 1;
constexpr LONG LUT_CURVE_GREEN = 2;
constexpr LONG LUT_CURVE_BLUE = 3;

// Limits of a curve's control points.
constexpr LONG LUT_MIN_POINTS = 2;
constexpr LONG LUT_MAX_POINTS = 32;

// One control point of a curve: input x maps to output y.
struct LutPoint {
    BYTE x;
    BYTE y;
};

struct ILut : IUnknown {
    static const IID &iid() { return IID_ILut; }

    // The kind, LUT_KIND_INPUT (a new table's) or LUT_KIND_OUTPUT: stored and shown by the editor; the
    // table does not depend on it. E_INVALIDARG for any other value, keeping the kind.
    virtual HRESULT SetKind(LONG kind) = 0;
    virtual HRESULT GetKind(LONG *kind) = 0;
    // The colour table as a new two-dimensional VT_ARRAY|VT_UI1 of 256 rows (dimension 1) by 4 columns,
    // both from 0, column-major: column c (master, red, green, blue) starts at element (0, c). This is
    // the form IBitmapLut::ApplyTable takes as it is. *table is an out parameter: it is overwritten,
    // not cleared first. E_OUTOFMEMORY when the array cannot be made.
    virtual HRESULT GetTable(VARIANT *table) = 0;
};

// The curves behind the table. A new table has on every curve the two points (0, 0) and (255, 255):
// the identity. A curve has 2 to 32 points with x strictly increasing, the first at x 0 and the last
// at x 255. Its column holds, for each input i, the monotone cubic of Fritsch and Carlson through the
// points evaluated at i in double precision, clamped to 0..255 and rounded half up:
//   secants d[k] = (y[k+1] - y[k]) / (x[k+1] - x[k]); slopes m[0] = d[0], m[n-1] = d[n-2], inside
//   m[k] = (d[k-1] + d[k]) / 2, or 0 where d[k-1] and d[k] differ in sign or either is 0; then for
//   k = 0 .. n-2 in turn: when d[k] is 0, m[k] = m[k+1] = 0; otherwise with a = m[k] / d[k],
//   b = m[k+1] / d[k] and s = a*a + b*b > 9, m[k] = 3a d[k] / sqrt(s) and m[k+1] = 3b d[k] / sqrt(s);
//   on [x[k], x[k+1]] with h = x[k+1] - x[k] and t = (i - x[k]) / h, the cubic Hermite polynomial
//   (2t^3 - 3t^2 + 1) y[k] + (t^3 - 2t^2 + t) h m[k] + (-2t^3 + 3t^2) y[k+1] + (t^3 - t^2) h m[k+1].
struct ILutPoints : IUnknown {
    static const IID &iid() { return IID_ILutPoints; }

    // Replaces the curve's points and makes its column of the table anew; the other columns stay as
    // they are. E_INVALIDARG for another curve number or points that break the rules above, changing
    // nothing; E_POINTER for null points.
    virtual HRESULT SetPoints(LONG curve, LONG count, const LutPoint *points) = 0;
    // Copies the curve's points into `points`, which has room for LUT_MAX_POINTS, and their number into
    // *count. E_INVALIDARG for another curve number.
    virtual HRESULT GetPoints(LONG curve, LONG *count, LutPoint *points) = 0;
};

// IPersistStream of the table: Save writes, and Load reads, this record at the stream's position
// (little-endian):
//   "HVZL", uint16 version 1, uint8 kind, then the four curves in column order, each uint8
//   interpolation (1, the monotone cubic), uint8 n (2 to 32) and n x {uint8 x, uint8 y}; then the
//   1024 bytes of the table, column by column.
// Load uses the stored table as it is, so a later change of the interpolation never changes a stored
// table. A record that breaks these rules (counts, x order, end points, kind, interpolation, a stream
// ending early) fails with HR_ERROR_INVALID_DATA, a newer version with STG_E_OLDDLL, a failing stream
// with its own result; the table then stays as it was and the stream's position is left undefined
// (the caller frames the record and skips it).
// A payload that does not open with "HVZL" (a table of another program with the same class) is read
// to the end of the stream and kept as it is: Save writes it back unchanged and the table is the
// identity until SetPoints replaces it with a record of the form above. IsDirty answers S_OK after
// any change since the last Load or Save that cleared it; GetSizeMax answers the exact size Save
// writes.
