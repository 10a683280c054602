/*
 * Checks PercentEncode against Python's urllib.parse.quote for every byte value and against
 * hand-written path segments, including a UTF-8 name, a NUL byte and empty input.
 */
#include "orders/online/percentencode.h"

#include <QProcess>

#include <gtest/gtest.h>

TEST(PercentEncode, EscapesAsPythonsQuoteWithLowercaseHex)
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all += char(byte);
    QProcess python;
    // quote() writes uppercase hex, so the script lowers the escapes and leaves the letters alone.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import re, sys, urllib.parse\n"
                                                       "text = urllib.parse.quote(bytes(range(256)), safe='-._~')\n"
                                                       "print(re.sub('%[0-9A-F]{2}', lambda m: m[0].lower(), text), "
                                                       "end='')")});
    ASSERT_TRUE(python.waitForFinished());
    const QByteArray expected = python.readAllStandardOutput();
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(PercentEncode(all).qstring().toLatin1(), expected);
}

TEST(PercentEncode, EscapesOnePathSegment)
{
    EXPECT_EQ(PercentEncode("a b/c~").qstring(), QStringLiteral("a%20b%2fc~"));
    // The u with umlaut is two bytes in UTF-8, hence two escapes.
    EXPECT_EQ(PercentEncode(QStringLiteral("B\u00fcro?.jpg").toUtf8()).qstring(), QStringLiteral("B%c3%bcro%3f.jpg"));
    EXPECT_EQ(PercentEncode(QByteArray("..", 2)).qstring(), QStringLiteral(".."));
    // The length is given because a NUL would otherwise end the string.
    EXPECT_EQ(PercentEncode(QByteArray("\0", 1)).qstring(), QStringLiteral("%00"));
    EXPECT_TRUE(PercentEncode(QByteArray()).IsEmpty());
}
