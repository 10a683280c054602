/*
 * Checks the metafile parser on byte arrays, from fixture files and from WMF images built in
 * memory. Good files must give back their format, size and unchanged bytes, while damaged, foreign
 * and cut ones must be refused. The WMF builder then tests the size limit from both sides, by real
 * length and by the length the header declares.
 */
#include "graphictest.h"

#include "imaging/src/graphics/metafile.h"

#include <QtEndian>

namespace {

using imaging::kMaxMetafileBytes;
using imaging::MetafileFormat;
using imaging::parseMetafile;

using Metafile = GraphicTest;

TEST_F(Metafile, GoodFilesGiveTheirFormatAndSize)
{
    makeMetafiles();
    for (const GoodMetafile &g : kGoodMetafiles) {
        SCOPED_TRACE(g.file);
        const QByteArray bytes = bytesOf(g.file);
        const auto metafile = parseMetafile(bytes);
        ASSERT_TRUE(metafile);
        EXPECT_EQ(metafile->format, QString(g.file).endsWith(".emf") ? MetafileFormat::Emf : MetafileFormat::Wmf);
        EXPECT_EQ(QSize(metafile->width, metafile->height), g.size);
        EXPECT_EQ(metafile->bytes, bytes);
    }
}

TEST_F(Metafile, DamagedFilesAreRefused)
{
    makeMetafiles();
    for (const char *file : kDamagedMetafiles) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(parseMetafile(bytesOf(file)));
    }
    for (const char *other : {"", "GIF89a", "\x89PNG\r\n\x1a\n", "%PDF-1.4\n"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(parseMetafile(QByteArray(other)));
    }
}

TEST_F(Metafile, EveryCutBeforeTheEndRecordIsRefused)
{
    makeMetafiles();
    for (const GoodMetafile &g : kGoodMetafiles) {
        // Cutting only bytes that follow the end record leaves a file that still parses, so this
        // one cannot promise a refusal at each length.
        if (QByteArray(g.file) == "trailing.wmf")
            continue;
        SCOPED_TRACE(g.file);
        const QByteArray bytes = bytesOf(g.file);
        for (int n = 0; n < bytes.size(); ++n)
            ASSERT_FALSE(parseMetafile(bytes.left(n))) << n;
    }
}

template <class T> QByteArray le(T value)
{
    QByteArray b(int(sizeof(T)), '\0');
    qToLittleEndian<T>(value, b.data());
    return b;
}

// A plain WMF of `total` bytes: header, one record filling the space, end-of-file record, then
// `trailing` zero bytes. Built in one allocation: the large ones are 64 MiB.
QByteArray wmfOfSize(qint64 total, int trailing = 0)
{
    // Record lengths count 16-bit words, and 18 bytes go to the header and 6 to the end record. A
    // total of 1000 gives (1000 - 24) / 2 = 488 words. The total must be even.
    const quint32 fillerWords = quint32((total - 18 - 6) / 2);
    QByteArray out;
    out.reserve(int(total) + trailing);
    out += le<quint16>(1) + le<quint16>(9) + le<quint16>(0x0300) + le<quint32>(quint32(total / 2)) + le<quint16>(0) +
           le<quint32>(fillerWords) + le<quint16>(0);
    out += le<quint32>(fillerWords) + le<quint16>(0x041B);
    // Stops 6 bytes short of the total, so the end record lands exactly at its close.
    out.resize(int(total - 6));
    out += le<quint32>(3) + le<quint16>(0);
    out.append(QByteArray(trailing, '\0'));
    return out;
}

TEST_F(Metafile, SizeLimitIs64MiB)
{
    EXPECT_TRUE(parseMetafile(wmfOfSize(1000)));
    EXPECT_TRUE(parseMetafile(wmfOfSize(1000, 2)));
    EXPECT_TRUE(parseMetafile(wmfOfSize(kMaxMetafileBytes)));
    // Trailing bytes, which a smaller file may have, take this one over the limit.
    EXPECT_FALSE(parseMetafile(wmfOfSize(kMaxMetafileBytes, 2)));

    // A header that declares more than the limit.
    QByteArray declared = wmfOfSize(1000);
    // The declared length is at byte 6, after three 16-bit fields. The array itself stays 1000
    // bytes long.
    qToLittleEndian<quint32>(quint32(kMaxMetafileBytes / 2 + 1), declared.data() + 6);
    EXPECT_FALSE(parseMetafile(declared));
}

} // namespace
