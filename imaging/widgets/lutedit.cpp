/*
 * Holds the curves being edited apart from the table they came from. setLut reads a table into
 * m_curves and keeps a second copy in m_given; setCurve changes m_curves alone. lut compares the
 * two copies and builds a new table only when they differ, after which that table is the one held.
 * A table is not written to once it has been given or handed out, so edits show up in a new
 * object.
 */
#include "imaging/widgets/lutedit.h"

#include "imaging/src/core/failure.h"
#include "platform/com/comclasses.h"

namespace imaging {

namespace {

bool samePoints(const LutCurve &a, const LutCurve &b)
{
    // The form with both end iterators also compares lengths, so curves with different point
    // counts are unequal and neither is read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const LutPoint &p, const LutPoint &q) { return p.x == q.x && p.y == q.y; });
}

bool sameCurves(const std::array<LutCurve, 4> &a, const std::array<LutCurve, 4> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), samePoints);
}

void check(HRESULT hr, const char *what)
{
    if (FAILED(hr))
        fail(hr, QString::fromLatin1(what));
}

} // namespace

LutEdit::LutEdit()
{
    m_curves.fill(identityCurve());
}

void LutEdit::setLut(ILut *lut)
{
    m_lut = lut;
    // Input kind and identity curves go in first, so whatever the table fails to supply keeps a
    // usable value.
    m_kind = LUT_KIND_INPUT;
    m_curves.fill(identityCurve());
    if (lut) {
        lut->GetKind(&m_kind);
        ComPtr<ILutPoints> points;
        if (SUCCEEDED(m_lut.query(points))) {
            for (LONG c = LUT_CURVE_MASTER; c <= LUT_CURVE_BLUE; ++c) {
                LutPoint buffer[LUT_MAX_POINTS];
                LONG count = 0;
                // A curve that cannot be read or is not valid stays at the identity without
                // affecting the other three.
                if (SUCCEEDED(points->GetPoints(c, &count, buffer)) && isValidCurve(buffer, size_t(count)))
                    m_curves[size_t(c)].assign(buffer, buffer + count);
            }
        }
    }
    m_given = m_curves;
    emit curvesChanged();
}

ComPtr<ILut> LutEdit::lut()
{
    if (!changed())
        return m_lut;
    ComPtr<ILut> made;
    check(CoCreateInstance(CLSID_Lut, nullptr, CLSCTX_ALL, ILut::iid(), reinterpret_cast<void **>(made.put())),
          "The look-up table could not be made.");
    check(made->SetKind(m_kind), "The look-up table's kind could not be set.");
    ComPtr<ILutPoints> points;
    check(made.query(points), "The look-up table has no curves.");
    for (LONG c = LUT_CURVE_MASTER; c <= LUT_CURVE_BLUE; ++c) {
        const LutCurve &curve = m_curves[size_t(c)];
        check(points->SetPoints(c, LONG(curve.size()), curve.data()), "The look-up table's curve could not be set.");
    }
    // Reached only when every call above succeeded; after a throw the old table and the edits
    // remain, and the next call tries again.
    m_lut = made;
    m_given = m_curves;
    return m_lut;
}

bool LutEdit::changed() const
{
    return !sameCurves(m_curves, m_given);
}

void LutEdit::setCurve(LONG curve, const LutCurve &points)
{
    // The curve number indexes the array directly, so it must lie between LUT_CURVE_MASTER and
    // LUT_CURVE_BLUE.
    LutCurve &kept = m_curves[size_t(curve)];
    if (samePoints(kept, points))
        return;
    kept = points;
    emit curvesChanged();
}

} // namespace imaging
