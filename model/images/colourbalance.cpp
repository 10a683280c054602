/*
 * Turns the correction steps into four 256-byte tone curves packed in one SAFEARRAY, and hands
 * such a table to a picture. The step arithmetic comes from the colour-correction functions and
 * the curves from the imaging library. An empty Variant means that there is no table, and
 * ApplyColourTable accepts it as such.
 */
#include "model/images/colourbalance.h"

#include "imaging/include/hvz/bitmaplut.h"
#include "imaging/include/hvz/tonecurve.h"
#include "platform/com/comerror.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace {

using Curve = hvzImage::ToneCurve;

Curve masterCurve(const ColourCorrection &correction)
{
    return hvzImage::MakeMasterCurve(StepToGamma(float(correction.Intensity)),
                                     ContrastStepToFactor(float(correction.Contrast)));
}

} // namespace

Variant ComputeColourBalance(const ColourCorrection &c)
{
    // The order is the table's column order. Red 40 with the others 0 gives red the step 20 and
    // gamma 2, and green and blue the step -10 and gamma 0.875.
    const Curve curves[4] = {
        masterCurve(c),
        hvzImage::MakeToneCurve(StepToGamma(BalanceStep(c.Red, c.Green, c.Blue)), 0, 255, 0, 255),
        hvzImage::MakeToneCurve(StepToGamma(BalanceStep(c.Green, c.Red, c.Blue)), 0, 255, 0, 255),
        hvzImage::MakeToneCurve(StepToGamma(BalanceStep(c.Blue, c.Red, c.Green)), 0, 255, 0, 255),
    };
    const SAFEARRAYBOUND bounds[2] = {{256, 0}, {4, 0}};
    SAFEARRAY *array = SafeArrayCreate(VT_UI1, 2, bounds);
    if (!array)
        throw std::bad_alloc();
    VARIANT table;
    VariantInit(&table);
    table.vt = VT_ARRAY | VT_UI1;
    table.parray = array;
    // From here the Variant owns the array, so the early return below frees it too.
    Variant result = Variant::attach(table);
    void *data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
        return Variant(); // nothing to apply
    // Dimension 1 varies fastest: table c starts at element (0, c).
    for (size_t c = 0; c < 4; ++c)
        std::memcpy(static_cast<BYTE *>(data) + 256 * c, curves[c].data(), 256);
    SafeArrayUnaccessData(array);
    return result;
}

float CorrectionToFactor(const ColourCorrection &correction)
{
    return SaturationStepToFactor(float(correction.Saturation));
}

void ApplyColourTable(const VARIANT &table, IBitmap *picture)
{
    // Tested before the picture, so an empty table with a null picture is no error.
    if (table.vt == VT_EMPTY)
        return;
    if (!picture)
        _com_issue_error(E_POINTER);
    ComPtr<IBitmapLut> lut;
    const HRESULT hr = ComPtr<IBitmap>(picture).query(lut);
    if (hr == E_NOINTERFACE)
        return;
    ComCheck(hr);
    ComCheck(lut->ApplyTable(table));
}
