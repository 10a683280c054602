// CArrangement: the cache key of a request.
#include "composite/arrangement.h"
#include "composite/layoutmodes.h"
#include "foundation/text/base64.h"
#include "foundation/text/md5.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using AREA = CArrangement::AREA;

// The bytes of a request as the key digests them: shorts are the low 16 bits of a value, reals
// IEEE doubles, names lower-cased UTF-16 with their terminating zero, all little-endian. Values are
// written straight into a buffer that grows by doubling: a request of a few hundred subjects
// writes a few thousand small values.
class KeyStream {
public:
    KeyStream() : m_buffer(new char[kExpectedBytes]), m_capacity(kExpectedBytes) {}

    void Short(int64_t value) { putShort(grow(kShortBytes), value); }

    void Real(double value) { putReal(grow(kRealBytes), value); }

    void Name(const CString &name)
    {
        // ASCII text (most subject ids and names) is lowered here, each unit a byte and a zero,
        // as CString lowers it; any other text is lowered by CString.
        const char16_t *units = reinterpret_cast<const char16_t *>(name.qstring().constData());
        const size_t length = size_t(name.GetLength());
        char *out = grow((length + 1) * kShortBytes);
        for (size_t i = 0; i < length; ++i) {
            const char16_t u = units[i];
            if (u >= kFirstNonAscii) {
                m_used -= (length + 1) * kShortBytes;
                CString lower = name;
                lower.MakeLower();
                Units(reinterpret_cast<const char16_t *>(lower.qstring().constData()), lower.GetLength());
                return;
            }
            out[kShortBytes * i] = char(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u);
            out[kShortBytes * i + 1] = 0;
        }
        out[kShortBytes * length] = 0; // the terminating zero
        out[kShortBytes * length + 1] = 0;
    }

    void Names(const std::set<CString> &names)
    {
        Short(int64_t(names.size()));
        for (const CString &name : names)
            Name(name);
    }

    void Frame(const hvzImage::THvzFrame &f)
    {
        char *out = grow(kShortBytes + 5 * kRealBytes);
        out += putShort(out, f.units);
        for (const double v : {f.cx, f.cy, f.w, f.h, f.rotation})
            out += putReal(out, v);
    }

    void Size(const hvzImage::THvzSize &s)
    {
        char *out = grow(kShortBytes + 3 * kRealBytes);
        out += putShort(out, s.units);
        for (const double v : {s.w, s.h, s.rotation})
            out += putReal(out, v);
    }

    const char *data() const { return m_buffer.get(); }
    size_t size() const { return m_used; }

private:
    static constexpr size_t kShortBytes = 2;
    static constexpr size_t kRealBytes = 8;
    static constexpr size_t kExpectedBytes = 8192; // a page of a few hundred subjects
    static constexpr char16_t kFirstNonAscii = 0x80;

    // The units of a name and its terminating zero.
    void Units(const char16_t *units, int length)
    {
        const size_t bytes = size_t(length) * kShortBytes;
        char *out = grow(bytes + kShortBytes);
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
            std::memcpy(out, units, bytes);
        else
            qToLittleEndian<quint16>(units, qsizetype(length), out);
        out[bytes] = 0;
        out[bytes + 1] = 0;
    }

    // Room for n more bytes at the end.
    char *grow(size_t n)
    {
        if (m_used + n > m_capacity) {
            const size_t capacity = std::max(2 * m_capacity, m_used + n);
            std::unique_ptr<char[]> buffer(new char[capacity]);
            std::memcpy(buffer.get(), m_buffer.get(), m_used);
            m_buffer = std::move(buffer);
            m_capacity = capacity;
        }
        char *out = m_buffer.get() + m_used;
        m_used += n;
        return out;
    }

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

    std::unique_ptr<char[]> m_buffer;
    size_t m_capacity;
    size_t m_used = 0;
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

// Writes the request's bytes.
void writeRequest(KeyStream &s, const CArrangement::REQUEST &r)
{
    const int lvl = level(r);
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
}

} // namespace

std::string CArrangement::RequestKeyBytes(const REQUEST &request)
{
    KeyStream s;
    writeRequest(s, request);
    return std::string(s.data(), s.size());
}

CString CArrangement::MakeRequestKey(const REQUEST &request)
{
    KeyStream s;
    writeRequest(s, request);
    uint8_t digest[16];
    MD5Digest(digest, s.data(), s.size());
    return CString(EncodeDigestBase64(digest).c_str());
}
