/*
 * Offers one look-up table through COM methods, whose bodies run inside guarded and report bad
 * arguments with fail. Setting points recomputes the column at the same index, so that curve and
 * column stay in step, while loading replaces the whole state. Edits raise the dirty flag; a load
 * clears it, and so does a save when asked to.
 */
#include "imaging/src/filters/lut.h"

#include "imaging/src/core/failure.h"

#include <algorithm>

namespace imaging {

namespace {

size_t curveIndex(LONG curve)
{
    // Compared while still signed, so that a negative number cannot become a huge index in the
    // cast.
    if (curve < LUT_CURVE_MASTER || curve > LUT_CURVE_BLUE)
        fail(E_INVALIDARG, QStringLiteral("The look-up table has no curve %1.").arg(curve));
    return size_t(curve);
}

} // namespace

HRESULT Lut::SetKind(LONG kind)
{
    return guarded<ILut>([&] {
        if (kind != LUT_KIND_INPUT && kind != LUT_KIND_OUTPUT)
            fail(E_INVALIDARG, QStringLiteral("The look-up table has no kind %1.").arg(kind));
        // Setting the kind that the table already has does not count as an edit.
        if (m_data.kind != kind)
            m_dirty = true;
        m_data.kind = uint8_t(kind);
        return S_OK;
    });
}

HRESULT Lut::GetKind(LONG *kind)
{
    return guarded<ILut>([&] {
        requirePointer(kind);
        *kind = m_data.kind;
        return S_OK;
    });
}

HRESULT Lut::GetTable(VARIANT *table)
{
    return guarded<ILut>([&] {
        requirePointer(table);
        // 256 rows by 4 columns, the shape that channelTables accepts.
        const SAFEARRAYBOUND bounds[2] = {{256, 0}, {4, 0}};
        SAFEARRAY *array = SafeArrayCreate(VT_UI1, 2, bounds);
        if (!array)
            fail(E_OUTOFMEMORY, QStringLiteral("The look-up table's array could not be made."));
        // Dimension 1 varies fastest, so each column lies in one piece.
        auto *bytes = static_cast<uint8_t *>(array->pvData);
        for (const LutColumn &column : m_data.table)
            bytes = std::copy(column.begin(), column.end(), bytes);
        // The VARIANT is written only once the array is filled, and the array then belongs to the
        // caller. VariantInit releases nothing, so the VARIANT passed in must not own anything.
        VariantInit(table);
        table->vt = VT_ARRAY | VT_UI1;
        table->parray = array;
        return S_OK;
    });
}

HRESULT Lut::SetPoints(LONG curve, LONG count, const LutPoint *points)
{
    return guarded<ILutPoints>([&] {
        const size_t index = curveIndex(curve);
        requirePointer(points);
        // The sign is tested first, since the cast would turn a negative count into a very large
        // one.
        if (count < 0 || !isValidCurve(points, size_t(count)))
            fail(E_INVALIDARG, QStringLiteral("The points do not make a curve: 2 to 32 of them are needed, "
                                              "x rising strictly from 0 to 255."));
        // Curve and column are both made before m_data changes, so running out of memory here
        // leaves the table as it was.
        LutCurve curvePoints(points, points + count);
        const LutColumn column = curveColumn(curvePoints);
        // A payload of another form becomes a table of our own, the identity but for this curve.
        if (m_data.foreign) {
            // The kind may have been set since the payload was loaded, so it is carried over the
            // reset.
            const uint8_t kind = m_data.kind;
            m_data = LutData();
            m_data.kind = kind;
        }
        m_data.curves[index] = std::move(curvePoints);
        m_data.table[index] = column;
        m_dirty = true;
        return S_OK;
    });
}

HRESULT Lut::GetPoints(LONG curve, LONG *count, LutPoint *points)
{
    return guarded<ILutPoints>([&] {
        const LutCurve &stored = m_data.curves[curveIndex(curve)];
        requirePointer(count);
        requirePointer(points);
        // The count is only written, never read, so the caller's buffer must have room for the
        // largest curve, LUT_MAX_POINTS points.
        std::copy(stored.begin(), stored.end(), points);
        *count = LONG(stored.size());
        return S_OK;
    });
}

HRESULT Lut::GetClassID(CLSID *pClassID)
{
    return guarded<IPersistStream>([&] {
        requirePointer(pClassID);
        *pClassID = CLSID_Lut;
        return S_OK;
    });
}

HRESULT Lut::IsDirty()
{
    return guarded<IPersistStream>([&] { return m_dirty ? S_OK : S_FALSE; });
}

HRESULT Lut::Load(IStream *pStm)
{
    return guarded<IPersistStream>([&] {
        requirePointer(pStm);
        // A failed load skips both assignments, so unsaved edits stay in place and stay marked.
        m_data = loadLut(pStm);
        m_dirty = false;
        return S_OK;
    });
}

HRESULT Lut::Save(IStream *pStm, BOOL fClearDirty)
{
    return guarded<IPersistStream>([&] {
        requirePointer(pStm);
        saveLut(pStm, m_data);
        // Reached only after saveLut has succeeded; a failed write leaves the table dirty.
        if (fClearDirty)
            m_dirty = false;
        return S_OK;
    });
}

HRESULT Lut::GetSizeMax(ULARGE_INTEGER *pcbSize)
{
    return guarded<IPersistStream>([&] {
        requirePointer(pcbSize);
        pcbSize->QuadPart = savedLutSize(m_data);
        return S_OK;
    });
}

} // namespace imaging
