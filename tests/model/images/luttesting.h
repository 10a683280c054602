#pragma once
// Helpers shared by the look-up table entry tests: the image component registered, entries with a
// table of known curves, a table VARIANT as plain values, and the independent readers (the frame by
// packs_records.py, the table's record by tests/imaging/lut_reference.py).
#include "imaging/include/hvz/imaging.h"
#include "model/images/lutentry.h"
#include "tests/foundation/python.h"
#include "tests/model/packs/packstesting.h"

#include <QJsonObject>

#include <vector>

// A table VARIANT as its type, bounds (dimension 1 first) and bytes.
struct TableValue {
    VARTYPE vt = VT_EMPTY;
    std::vector<LONG> bounds;
    std::vector<BYTE> bytes;
    friend bool operator==(const TableValue &a, const TableValue &b)
    {
        return a.vt == b.vt && a.bounds == b.bounds && a.bytes == b.bytes;
    }
};
inline TableValue TableValueOf(const VARIANT &v)
{
    TableValue out;
    out.vt = v.vt;
    if (v.vt != (VT_ARRAY | VT_UI1))
        return out;
    size_t count = 1;
    for (UINT d = 1; d <= SafeArrayGetDim(v.parray); ++d) {
        LONG lower = 0, upper = 0;
        EXPECT_EQ(SafeArrayGetLBound(v.parray, d, &lower), S_OK);
        EXPECT_EQ(SafeArrayGetUBound(v.parray, d, &upper), S_OK);
        out.bounds.insert(out.bounds.end(), {lower, upper});
        count *= size_t(upper - lower + 1);
    }
    const BYTE *bytes = static_cast<const BYTE *>(v.parray->pvData);
    out.bytes.assign(bytes, bytes + count);
    return out;
}

class LutEntryTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    // An entry holding a table whose master curve darkens and whose red curve lifts.
    static LUTEntry entryWithTable(const CString &id, const CString &name, BYTE output = 0)
    {
        LUTEntry entry;
        entry.Id = id;
        entry.Name = name;
        entry.Output = output;
        ComPtr<ILutPoints> points;
        EXPECT_EQ(entry.GetLut().query(points), S_OK);
        const LutPoint master[] = {{0, 0}, {128, 90}, {255, 240}}, red[] = {{0, 30}, {255, 255}};
        EXPECT_EQ(points->SetPoints(LUT_CURVE_MASTER, 3, master), S_OK);
        EXPECT_EQ(points->SetPoints(LUT_CURVE_RED, 2, red), S_OK);
        return entry;
    }

    static TableValue tableOf(const LUTEntry &entry)
    {
        Variant v;
        entry.GetTable(&v);
        return TableValueOf(v);
    }

    // The stored entry's frame read by packs_records.py: {"id", "name", "clsid", "data" (hex)}.
    static QJsonObject frameOf(const QString &hex) { return RunPacksScript("lut", {{"hex", hex}}); }
    // The table object's record (hex, after the class id) read by lut_reference.py.
    static QJsonObject recordOf(const QString &hex)
    {
        const QString script =
            QStringLiteral("import json, runpy, sys\n"
                           "read = runpy.run_path('" TEST_SOURCE_DIR "/../imaging/lut_reference.py')['read']\n"
                           "data = bytes.fromhex(sys.stdin.read())\n"
                           "record = read(data, 0)\n"
                           "assert record['end'] == len(data), (record['end'], len(data))\n"
                           "print(json.dumps(record))\n");
        return QJsonDocument::fromJson(RunPython(script, hex.toLatin1())).object();
    }
};
