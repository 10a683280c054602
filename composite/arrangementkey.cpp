// CArrangement: the cache key of a request.
#include "composite/arrangement.h"
#include "composite/layoutmodes.h"
#include "foundation/base64.h"
#include "foundation/md5.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

using AREA = CArrangement::AREA;

// The bytes of a request as the key digests them: shorts are the low 16 bits of a value, reals
// IEEE doubles, names lower-cased UTF-16 with their terminating zero, all little-endian.
class KeyStream {
public:
    KeyStream() { m_bytes.reserve(kExpectedBytes); }

    void Short(int64_t value)
    {
        char bytes[kShortBytes];
        m_bytes.append(bytes, putShort(bytes, value));
    }

    void Real(double value)
    {
        char bytes[kRealBytes];
        m_bytes.append(bytes, putReal(bytes, value));
    }

    void Name(const CString &name)
    {
        // Units that no lowering changes (digits, marks, lower-case ASCII: most subject ids) are
        // written as they stand; any other text is lowered as CString does it.
        const char16_t *units = reinterpret_cast<const char16_t *>(name.qstring().constData());
        int length = name.GetLength();
        const bool unchanged =
            std::all_of(units, units + length, [](char16_t u) { return u < 0x80 && !(u >= 'A' && u <= 'Z'); });
        CString lower;
        if (!unchanged) {
            lower = name;
            lower.MakeLower();
            units = reinterpret_cast<const char16_t *>(lower.qstring().constData());
            length = lower.GetLength(); // lowering may change the length ("İ")
        }
        const size_t bytes = size_t(length) * kShortBytes;
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            m_bytes.append(reinterpret_cast<const char *>(units), bytes);
        } else {
            const size_t offset = m_bytes.size();
            m_bytes.resize(offset + bytes);
            qToLittleEndian<quint16>(units, qsizetype(length), &m_bytes[offset]);
        }
        m_bytes.append(kShortBytes, '\0'); // the terminating zero
    }

    void Names(const std::set<CString> &names)
    {
        Short(int64_t(names.size()));
        for (const CString &name : names)
            Name(name);
    }

    void Frame(const hvzImage::THvzFrame &f)
    {
        char bytes[kShortBytes + 5 * kRealBytes];
        size_t used = putShort(bytes, f.units);
        for (const double v : {f.cx, f.cy, f.w, f.h, f.rotation})
            used += putReal(bytes + used, v);
        m_bytes.append(bytes, used);
    }

    void Size(const hvzImage::THvzSize &s)
    {
        char bytes[kShortBytes + 3 * kRealBytes];
        size_t used = putShort(bytes, s.units);
        for (const double v : {s.w, s.h, s.rotation})
            used += putReal(bytes + used, v);
        m_bytes.append(bytes, used);
    }

    const std::string &bytes() const { return m_bytes; }

private:
    static constexpr size_t kShortBytes = 2;
    static constexpr size_t kRealBytes = 8;
    static constexpr size_t kExpectedBytes = 8192; // a page of a few hundred subjects

    static size_t putShort(char *out, int64_t value)
    {
        const uint16_t v = uint16_t(value);
        out[0] = char(v & 0xff);
        out[1] = char(v >> 8);
        return kShortBytes;
    }

    static size_t putReal(char *out, double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (size_t i = 0; i < kRealBytes; ++i)
            out[i] = char(bits >> (8 * i));
        return kRealBytes;
    }

    std::string m_bytes;
};

// Which features a request uses, from 1 (no areas) to 11.
int level(const CArrangement::REQUEST &r)
{
    const std::vector<AREA> &areas = r.areaSet.areas;
    const int32_t mode = r.flags & CArrangement::LayoutModeMask;
    const bool overlaps = r.flags & CArrangement::Overlaps;
    auto any = [&areas](auto test) { return std::any_of(areas.begin(), areas.end(), test); };
    auto placeFromEnds = [](const AREA &a) {
        return a.place == CArrangement::PlaceFromTheEnds || a.place == CArrangement::PlaceFromTheMiddle;
    };
    int found = 1;
    if (mode == kModeStaggered || any([](const AREA &a) { return a.board != 0; }))
        found = 11;
    else if (any([](const AREA &a) { return a.firstRow != 0 || a.lastRow != 0; }))
        found = 10;
    else if (any([](const AREA &a) { return a.fill == 1; }))
        found = 9;
    else if (overlaps && any(placeFromEnds))
        found = 8;
    else if (any([](const AREA &a) { return a.valign != 0; }))
        found = 7;
    else if (any([](const AREA &a) { return a.place != 0; }))
        found = 6;
    else if (any(placeFromEnds))
        found = 5;
    else if (mode == kModeBlock || any([](const AREA &a) { return a.align != 0; }))
        found = 4;
    else if (overlaps || any([](const AREA &a) { return a.align == 0 || a.place == 0; }))
        found = 3;
    else if (areas.size() > 1)
        found = 2;
    // The mirror enters the key from level 5: without it, switching "place bottom up" would find
    // the other setting's answer.
    constexpr int kMirrorLevel = 5;
    if (any([](const AREA &a) { return a.mirror == 1; }))
        found = std::max(found, kMirrorLevel);
    return found;
}

} // namespace

std::string CArrangement::RequestKeyBytes(const REQUEST &r)
{
    const int lvl = level(r);
    KeyStream s;
    s.Short(lvl);
    s.Short(int64_t(r.areaSet.areas.size()));
    for (const AREA &a : r.areaSet.areas) {
        s.Frame(a.frame);
        s.Short(int64_t(a.holes.size()));
        for (const hvzImage::THvzFrame &hole : a.holes)
            s.Frame(hole);
        s.Short(a.board);
        s.Short(a.grouped ? 1 : 0);
        s.Names(a.groups);
        if (lvl >= 3) {
            s.Short(a.align);
            s.Short(a.place);
        }
        if (lvl >= 5)
            s.Short(a.mirror);
        if (lvl >= 7)
            s.Short(a.valign);
        if (lvl >= 10) {
            s.Short(a.firstRow);
            s.Short(a.lastRow);
        }
    }
    s.Short(int64_t(r.areaSet.labels.size()));
    for (const auto &[key, names] : r.areaSet.labels) {
        s.Short(key);
        s.Names(names);
    }
    s.Short(int64_t(r.areaSet.groups.size()));
    for (const auto &[names, group] : r.areaSet.groups) {
        s.Names(names);
        s.Short(group.id);
        s.Short(group.count);
        for (const int32_t index : group.areas)
            s.Short(index);
    }
    s.Short(int64_t(r.areaSet.areaGroups.size()));
    for (const auto &[area, group] : r.areaSet.areaGroups) {
        s.Short(area);
        s.Short(group);
    }
    s.Short(int64_t(r.areaSet.subjectGroups.size()));
    for (const auto &[subject, group] : r.areaSet.subjectGroups) {
        s.Name(subject);
        s.Short(group);
    }
    for (const double v : {r.areaSet.scaleX, r.areaSet.scaleY, r.areaSet.offsetX, r.areaSet.offsetY})
        s.Real(v);
    s.Size(r.cellShape);
    s.Short(r.count);
    s.Short(r.flags);
    s.Names(r.ownNames);
    s.Size(r.boardSize);
    if (lvl >= 3) {
        s.Real(r.horizontalOverlap);
        s.Real(r.verticalOverlap);
    }
    return s.bytes();
}

CString CArrangement::MakeRequestKey(const REQUEST &request)
{
    const std::string bytes = RequestKeyBytes(request);
    uint8_t digest[16];
    MD5Digest(digest, bytes.data(), bytes.size());
    return CString(EncodeDigestBase64(digest).c_str());
}
