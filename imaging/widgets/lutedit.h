#pragma once
// What the editor control edits: a private copy of a table's curves beside the table it was given.
#include "imaging/include/hvz/lut.h"
#include "imaging/src/filters/lutcurve.h"

#include <QObject>

#include <array>

namespace imaging {

class LutEdit : public QObject {
    Q_OBJECT
public:
    LutEdit();

    // Takes the curves of `lut` (the identity for null or a foreign table) and forgets any change.
    void setLut(ILut *lut);
    // The given table while its curves are as given (edits undone count as none), else a new table with the edited
    // curves (kept until the next change). Throws ComFailure when the new table cannot be made.
    ComPtr<ILut> lut();

    LONG kind() const { return m_kind; }
    const LutCurve &curve(LONG curve) const { return m_curves[size_t(curve)]; }
    // Replaces a curve with valid points; the same points change nothing.
    void setCurve(LONG curve, const LutCurve &points);

signals:
    void curvesChanged();

private:
    bool changed() const;

    ComPtr<ILut> m_lut;
    std::array<LutCurve, 4> m_given; // the curves of m_lut
    LONG m_kind = LUT_KIND_INPUT;
    std::array<LutCurve, 4> m_curves;
};

} // namespace imaging
