/*
 * Encodes a window placement record, has Python's struct module read the bytes as an independent
 * check of their layout, and decodes them again to compare.
 */
#include "platform/ui/window/windowplacement.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(Placement, RecordIsWindowsLayoutLittleEndian)
{
    WINDOWPLACEMENT p;
    p.length = 44;
    p.flags = 0;
    p.showCmd = SW_SHOWMAXIMIZED;
    p.minX = p.minY = p.maxX = p.maxY = -1;
    p.left = 10;
    p.top = 20;
    p.right = 810;
    p.bottom = 620;
    const QByteArray bytes = p.Encode();
    // Eleven fields of four bytes each make 44, the value also stored in length.
    ASSERT_EQ(bytes.size(), 44);
    // Read back by Python's struct module, from the Windows layout: eleven little-endian int32.
    QProcess python;
    // The bytes travel as hex digits, because a command-line argument cannot hold zero bytes.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,struct; print(struct.unpack('<11i', bytes.fromhex(sys.argv[1])))"),
                  QString::fromLatin1(bytes.toHex())});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("(44, 0, 3, -1, -1, -1, -1, 10, 20, 810, 620)"));
    WINDOWPLACEMENT back;
    ASSERT_TRUE(WINDOWPLACEMENT::Decode(bytes, back));
    EXPECT_EQ(back, p);
    // The record stores edges, the QRect a size: 810 - 10 = 800 and 620 - 20 = 600.
    EXPECT_EQ(back.Normal(), QRect(10, 20, 800, 600));
}

} // namespace
