# The identity of a filled rich text item, spelled out from its rule: MD5 of the old identity, the
# written text as UTF-16LE, then the template's paragraph map and run map, each as its count and,
# per entry, the key (int32) and the record as stored (16 and 96 bytes, little-endian). Reads the
# values as JSON and prints the digest in hex.
import hashlib
import json
import struct
import sys

given = json.load(sys.stdin)
data = bytes.fromhex(given["old"])
data += b"".join(struct.pack("<H", unit) for unit in given["text"])
data += struct.pack("<i", len(given["paragraphs"]))
for key, (size, mask, alignment, value) in given["paragraphs"]:
    data += struct.pack("<iiiii", key, size, mask, alignment, value)
data += struct.pack("<i", len(given["runs"]))
for key, (size, mask, font_size, effects, colour, code_page, charset, pitch, flags, opacity, face) in given["runs"]:
    record = struct.pack("<iIdIIHBBHH", size, int(mask), font_size, int(effects), int(colour), code_page, charset,
                         pitch, flags, opacity)
    record += struct.pack("<32H", *face)
    assert len(record) == 96
    data += struct.pack("<i", key) + record
print(hashlib.md5(data).hexdigest())
