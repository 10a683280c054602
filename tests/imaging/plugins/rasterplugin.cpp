// A bitmap-process plug-in built apart from the program, against the raster processor interfaces
// alone, as an outside vendor builds one: its processors mirror every line they are given and write
// it back, as the program's flip processor does, and misbehave on request (fail or throw at a row, or
// ask for a line layout the picture does not give).
#include "imaging/include/hvz/bitmapprocess.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The plug-in's own failure code at a row.
constexpr HRESULT kPluginFailure = HRESULT(0x8004A110);

class MirrorPlugin : public ComObject<IBitmapProcess, IBitmapProcessRaster> {
public:
    enum class Fault { None, FailAtRow, ThrowAtRow, OtherLayout };

    MirrorPlugin(Fault fault, LONG row) : m_fault(fault), m_row(row) {}

    HRESULT GetName(BSTR *name) override
    {
        if (!name)
            return E_POINTER;
        *name = SysAllocString(u"Mirror");
        return S_OK;
    }
    HRESULT GetProperty(SHORT id, VARIANT *value) override
    {
        if (!value)
            return E_POINTER;
        value->vt = VT_EMPTY;
        if (id == 0) {
            value->vt = VT_I2;
            value->iVal = 1; // writes its lines back
        }
        return S_OK;
    }
    HRESULT Reserved1() override { return S_OK; }
    HRESULT Reserved2() override { return S_OK; }

    HRESULT GetRasterFlags(LONG *flags) override
    {
        *flags = 0;
        return S_OK;
    }
    HRESULT GetChannels(RasterChannels *channels) override
    {
        *channels = m_fault == Fault::OtherLayout ? RasterChannels{0, 1, 2} : RasterChannels{2, 1, 0};
        return S_OK;
    }
    HRESULT GetRasterOptions(LONG *options) override
    {
        *options = 0;
        return S_OK;
    }
    HRESULT ProcessRaster(LONG row, BYTE *line) override
    {
        // The line is changed before the fault, as a half-done plug-in leaves it.
        const int count = line[0] | line[1] << 8;
        BYTE *pixels = line + 2;
        for (int k = 0, n = count / 3; k < n / 2; ++k)
            std::swap_ranges(pixels + 3 * k, pixels + 3 * k + 3, pixels + 3 * (n - 1 - k));
        if (row == m_row && m_fault == Fault::FailAtRow)
            return kPluginFailure;
        if (row == m_row && m_fault == Fault::ThrowAtRow)
            throw std::runtime_error("the plug-in gave up");
        return S_OK;
    }

private:
    Fault m_fault;
    LONG m_row;
};

} // namespace

// The plug-in's one export: a new processor ("mirror", "fail", "throw" or "layout"; the last three
// misbehave at `row`) as IUnknown with one reference, or E_INVALIDARG for another kind.
extern "C" __attribute__((visibility("default"))) HRESULT TestRasterPluginCreate(const char *kind, LONG row,
                                                                                 IUnknown **object)
{
    using Fault = MirrorPlugin::Fault;
    Fault fault;
    if (std::strcmp(kind, "mirror") == 0)
        fault = Fault::None;
    else if (std::strcmp(kind, "fail") == 0)
        fault = Fault::FailAtRow;
    else if (std::strcmp(kind, "throw") == 0)
        fault = Fault::ThrowAtRow;
    else if (std::strcmp(kind, "layout") == 0)
        fault = Fault::OtherLayout;
    else
        return E_INVALIDARG;
    return (new MirrorPlugin(fault, row))->QueryInterface(IUnknown::iid(), reinterpret_cast<void **>(object));
}
