#pragma once
// A raster processor for the picture tests (IBitmap::Process): answers as it is told, records what it
// is asked and the lines it is given, mirrors them as the system's flip processor does when told to,
// and fails at a chosen row.
#include "imaging/include/hvz/bitmapprocess.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

#include <QtEndian>

#include <algorithm>
#include <string>
#include <vector>

class TestProcessor : public ComObject<IBitmapProcess, IBitmapProcessRaster> {
public:
    SHORT writeBack = 0;
    SHORT property1 = 4;
    LONG flags = 0;
    RasterChannels channels{2, 1, 0};
    LONG options = 0;
    bool mirror = false;
    bool paintFirstPixelBlue = false;
    LONG failAtRow = -1;
    HRESULT failure = HRESULT(0x80040999);

    std::vector<std::string> calls;
    std::vector<std::vector<BYTE>> lines; // each line as given: count bytes and pixels

    HRESULT GetName(BSTR *name) override
    {
        calls.push_back("GetName");
        *name = SysAllocString(u"");
        return S_OK;
    }
    HRESULT GetProperty(SHORT id, VARIANT *value) override
    {
        calls.push_back("GetProperty(" + std::to_string(id) + ")");
        value->vt = VT_EMPTY;
        if (id == 0 || id == 1) {
            value->vt = VT_I2;
            value->iVal = id == 0 ? writeBack : property1;
        }
        return S_OK;
    }
    HRESULT Reserved1() override { return S_OK; }
    HRESULT Reserved2() override { return S_OK; }

    HRESULT GetRasterFlags(LONG *out) override
    {
        calls.push_back("GetRasterFlags");
        *out = flags;
        return S_OK;
    }
    HRESULT GetChannels(RasterChannels *out) override
    {
        calls.push_back("GetChannels");
        *out = channels;
        return S_OK;
    }
    HRESULT GetRasterOptions(LONG *out) override
    {
        calls.push_back("GetRasterOptions");
        *out = options;
        return S_OK;
    }
    HRESULT ProcessRaster(LONG row, BYTE *line) override
    {
        calls.push_back("ProcessRaster(" + std::to_string(row) + ")");
        const int count = qFromLittleEndian<quint16>(line);
        lines.emplace_back(line, line + 2 + count);
        if (row == failAtRow)
            return failure;
        if (paintFirstPixelBlue) {
            line[2] = 255;
            line[3] = line[4] = 0;
        }
        if (mirror) // as the system's flip processor does it
            for (int k = 0, n = count / 3; k < n / 2; ++k)
                std::swap_ranges(line + 2 + 3 * k, line + 5 + 3 * k, line + 2 + 3 * (n - 1 - k));
        return S_OK;
    }
};
