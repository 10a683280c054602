#pragma once
// Shared set-up of the TIFF tests: the fixtures tiff_fixtures.py makes with PIL, tiffcp and by hand,
// with the expectations it worked out, and a builder of small TIFF files with chosen (often false)
// tags for the damage and bomb tables.
#include "picturefiletest.h"

#include <QJsonArray>
#include <QtEndian>

#include <algorithm>

#include <vector>

class TiffTest : public PictureFileTest {
public:
    // Makes the fixture files in the test's folder and reads their expectations.
    void makeTiffFixtures()
    {
        python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
               {QString(TEST_SOURCE_DIR) + "/tiff_fixtures.py", path("")});
        const QJsonObject all = QJsonDocument::fromJson(fileBytes(path("expect.json"))).object();
        m_files = all["files"].toObject();
        m_pages = all["pages"].toArray();
        ASSERT_FALSE(m_files.isEmpty());
    }
    const QJsonObject &files() const { return m_files; }
    const QJsonArray &pages() const { return m_pages; }

private:
    QJsonObject m_files;
    QJsonArray m_pages;
};

// A classic TIFF (little-endian unless asked) of directories made of tags; values of more than four
// bytes and data blocks are placed after the directories. Offsets into the file are given as data
// block references, so a test can also write any false offset.
class TiffBuilder {
public:
    enum Type : uint16_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5 };
    struct Entry {
        uint16_t tag;
        Type type;
        std::vector<uint32_t> values; // Byte and Ascii: one byte each; Rational: numerator, denominator pairs
        int block = -1;               // when >= 0: values[i] += the offset of that data block
    };
    struct Directory {
        std::vector<Entry> entries;
        int next = -2; // -2: the following directory (or none for the last); >= 0: that directory
    };

    int addBlock(const QByteArray &bytes)
    {
        m_blocks.push_back(bytes);
        return int(m_blocks.size()) - 1;
    }
    void addDirectory(Directory directory) { m_directories.push_back(std::move(directory)); }

    QByteArray bytes(bool bigEndian = false) const
    {
        const auto u16 = [bigEndian](uint16_t v) { return ordered(v, bigEndian); };
        const auto u32 = [bigEndian](uint32_t v) { return ordered(v, bigEndian); };
        // Layout: header, directories, then their outside values, then the data blocks.
        std::vector<uint32_t> dirAt;
        uint32_t at = 8;
        for (const Directory &d : m_directories) {
            dirAt.push_back(at);
            at += 2 + 12 * uint32_t(d.entries.size()) + 4;
        }
        std::vector<std::vector<uint32_t>> valueAt(m_directories.size());
        for (size_t i = 0; i < m_directories.size(); ++i)
            for (const Entry &e : m_directories[i].entries) {
                const uint32_t size = uint32_t(e.values.size()) * valueBytes(e.type);
                valueAt[i].push_back(size > 4 ? at : 0);
                if (size > 4)
                    at += size;
            }
        std::vector<uint32_t> blockAt;
        for (const QByteArray &b : m_blocks) {
            blockAt.push_back(at);
            at += uint32_t(b.size());
        }

        QByteArray out = bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
        out += u32(m_directories.empty() ? 0 : dirAt[0]);
        QByteArray outside;
        for (size_t i = 0; i < m_directories.size(); ++i) {
            const Directory &d = m_directories[i];
            out += u16(uint16_t(d.entries.size()));
            for (size_t k = 0; k < d.entries.size(); ++k) {
                const Entry &e = d.entries[k];
                QByteArray values;
                for (uint32_t v : e.values) {
                    const uint32_t value = e.block >= 0 ? v + blockAt[size_t(e.block)] : v;
                    values += valueBytes(e.type) == 1 ? QByteArray(1, char(value))
                              : e.type == Short       ? u16(uint16_t(value))
                                                      : u32(value);
                }
                const uint32_t count = e.type == Rational ? uint32_t(e.values.size() / 2) : uint32_t(e.values.size());
                out += u16(e.tag) + u16(e.type) + u32(count);
                if (values.size() > 4) {
                    out += u32(valueAt[i][k]);
                    outside += values;
                } else {
                    out += values.leftJustified(4, '\0');
                }
            }
            const uint32_t next = d.next >= 0 ? dirAt[size_t(d.next)] : i + 1 < m_directories.size() ? dirAt[i + 1] : 0;
            out += u32(next);
        }
        out += outside;
        for (const QByteArray &b : m_blocks)
            out += b;
        return out;
    }

    // The tags of an uncompressed (or compressed as given) one-strip page of width x height.
    static Directory page(uint32_t width, uint32_t height, int strip, uint32_t stripBytes, uint16_t samples = 1,
                          uint16_t compression = 1)
    {
        Directory d;
        d.entries = {
            {256, Long, {width}},
            {257, Long, {height}},
            {258, Short, std::vector<uint32_t>(samples, 8)},
            {259, Short, {compression}},
            {262, Short, {samples == 1 ? 1u : 2u}},
            {273, Long, {0}, strip},
            {277, Short, {samples}},
            {278, Long, {height}},
            {279, Long, {stripBytes}},
        };
        return d;
    }

    // Sets the entry of e's tag, keeping the entries in tag order.
    static void set(Directory &d, Entry e)
    {
        auto at = std::find_if(d.entries.begin(), d.entries.end(), [&](const Entry &x) { return x.tag >= e.tag; });
        if (at != d.entries.end() && at->tag == e.tag)
            *at = std::move(e);
        else
            d.entries.insert(at, std::move(e));
    }

    static QByteArray le16(uint16_t v)
    {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    }
    static QByteArray le32(uint32_t v)
    {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    }
    template <class T> static QByteArray ordered(T v, bool bigEndian)
    {
        QByteArray b(int(sizeof v), 0);
        if (bigEndian)
            qToBigEndian(v, b.data());
        else
            qToLittleEndian(v, b.data());
        return b;
    }
    static uint32_t valueBytes(Type type) { return type == Byte || type == Ascii ? 1 : type == Short ? 2 : 4; }

private:
    std::vector<Directory> m_directories;
    std::vector<QByteArray> m_blocks;
};
