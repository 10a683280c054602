#!/usr/bin/python3
"""A second, independent reader of the archive encodings, for the tests.

Usage: archive_decoder.py FILE KIND...
Reads one value of each KIND from FILE in turn and prints them as a JSON list. It fails unless
the values use up the file exactly.

Kinds: byte, word, dword, int32, qword, double, float, schema, string, id, objectid,
variant, safearray, lutlist (a list of look-up tables: {"schema", "entries": [{"id", "name",
"length", "data" (hex)}]}).
"""
import json
import struct
import sys

VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BSTR = 0, 1, 2, 3, 4, 5, 6, 7, 8
VT_ERROR, VT_BOOL, VT_I1, VT_UI1, VT_UI2, VT_UI4 = 10, 11, 16, 17, 18, 19
VT_ARRAY = 0x2000

# struct formats of the values a VARIANT holds, and of the elements an array stores.
VARIANT_VALUES = {VT_I2: "<h", VT_BOOL: "<h", VT_I4: "<i", VT_ERROR: "<i", VT_R4: "<f",
                  VT_R8: "<d", VT_DATE: "<d", VT_CY: "<q", VT_UI1: "<B"}
ARRAY_ELEMENTS = {VT_I2: "<h", VT_I4: "<i", VT_R4: "<f", VT_R8: "<d", VT_CY: "<q", VT_DATE: "<d",
                  VT_ERROR: "<i", VT_BOOL: "<h", VT_I1: "<b", VT_UI1: "<B", VT_UI2: "<H", VT_UI4: "<I"}


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise EOFError("end of file at %d wanting %d bytes" % (self.pos, n))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))[0]

    def length(self):
        """The length prefix; None for the UTF-16 marker."""
        n = self.unpack("<B")
        if n != 0xFF:
            return n
        n = self.unpack("<H")
        if n == 0xFFFE:
            return None
        if n != 0xFFFF:
            return n
        return self.unpack("<I")

    def string(self):
        n = self.length()
        if n is None:
            units = self.length()
            if units is None:
                raise ValueError("second UTF-16 marker")
            return {"form": "utf16", "text": self.take(2 * units).decode("utf-16-le")}
        return {"form": "8bit", "text": self.take(n).decode("cp1252")}

    def safearray(self):
        vt = self.unpack("<H")
        dims = self.unpack("<I")
        bounds = [(self.unpack("<i"), self.unpack("<I")) for _ in range(dims)]
        elements = []
        fmt = ARRAY_ELEMENTS.get(vt)
        if fmt is not None and dims > 0:
            # One run of dimension 1 per index combination of dimensions 2..n, dimension 2 fastest.
            outer = [lower for lower, _ in bounds[1:]]
            while True:
                lower1, count1 = bounds[0]
                for i in range(count1):
                    elements.append([lower1 + i] + outer + [self.unpack(fmt)])
                for d in range(len(outer)):
                    lower, count = bounds[d + 1]
                    outer[d] += 1
                    if outer[d] < lower + count:
                        break
                    outer[d] = lower
                else:
                    break
        return {"vt": vt, "bounds": [list(b) for b in bounds], "elements": elements}

    def variant(self):
        vt = self.unpack("<H")
        if vt & VT_ARRAY:
            return {"vt": vt, "array": self.safearray()}
        if vt in (VT_EMPTY, VT_NULL):
            return {"vt": vt}
        if vt == VT_BSTR:
            n = self.unpack("<I")
            return {"vt": vt, "value": self.take(n).decode("utf-16-le") if n else None}
        if vt in VARIANT_VALUES:
            return {"vt": vt, "value": self.unpack(VARIANT_VALUES[vt])}
        raise ValueError("VARTYPE %d cannot be stored" % vt)

    def schema_id(self):
        schema = self.unpack("<H")
        if schema >> 8 != 1:
            raise ValueError("bad schema %04x" % schema)
        return schema & 0xFF, self.string()["text"]

    def lutlist(self):
        schema = self.unpack("<H")
        if schema >> 8 != 1:
            raise ValueError("bad lut list schema %04x" % schema)
        entries = []
        for _ in range(self.unpack("<I")):
            entry = {"id": self.schema_id()[1], "name": self.string()["text"]}
            if self.unpack("<B") != 0x2A:
                raise ValueError("lut marker")
            entry["length"] = self.unpack("<I")
            entry["data"] = self.take(entry["length"]).hex()
            entries.append(entry)
        return {"schema": schema, "entries": entries}

    def read(self, kind):
        fixed = {"byte": "<B", "word": "<H", "dword": "<I", "int32": "<i", "qword": "<Q",
                 "double": "<d", "float": "<f", "schema": "<H"}
        if kind in fixed:
            value = self.unpack(fixed[kind])
            return str(value) if kind == "qword" else value
        if kind == "string":
            return self.string()
        if kind == "id":
            return self.schema_id()[1]
        if kind == "objectid":
            kind_code, text = self.schema_id()
            return {"type": kind_code, "id": text}
        if kind == "variant":
            return self.variant()
        if kind == "safearray":
            return self.safearray()
        if kind == "lutlist":
            return self.lutlist()
        raise ValueError("unknown kind " + kind)


def main():
    with open(sys.argv[1], "rb") as f:
        reader = Reader(f.read())
    values = [reader.read(kind) for kind in sys.argv[2:]]
    if reader.pos != len(reader.data):
        raise ValueError("%d bytes left over" % (len(reader.data) - reader.pos))
    json.dump(values, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
