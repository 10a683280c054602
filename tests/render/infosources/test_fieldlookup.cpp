// The helpers the info sources share: the zero-padded picture number against a Python reference
// that computes the width in numpy's single precision, and the file-name part of a path.
#include "document/document.h"
#include "render/infosources/fieldlookup.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>

namespace {

// The widths of "%.*d" for 7 with each picture count, as Python computes them: the count and its
// logarithm each passed through numpy's float32; no leading zeros for a count of 0 or less.
std::string pythonPadded(const QList<int> &counts)
{
    QStringList list;
    for (int n : counts)
        list << QString::number(n);
    const QString script = QStringLiteral(R"(
import math, numpy as np
out = []
for n in [%1]:
    if n <= 0:
        out.append("%d" % 7)
    else:
        digits = int(np.trunc(np.float32(math.log10(np.float32(n))))) + 1
        out.append("%.*d" % (digits, 7))
print("|".join(out), end="")
)")
                               .arg(list.join(','));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput().toStdString();
}

TEST(FieldLookup, PaddedImageNumberMatchesSinglePrecisionReference)
{
    const QList<int> counts = {0, -3, 1, 9, 10, 99, 100, 999, 1000, 250, 100000, 999999, 1000000};
    std::string ours;
    for (int n : counts)
        ours += (ours.empty() ? "" : "|") + infosource::PaddedImageNumber(7, n).toUtf8();
    EXPECT_EQ(ours, pythonPadded(counts));
    EXPECT_EQ(infosource::PaddedImageNumber(7, 250).toUtf8(), "007");
    EXPECT_EQ(infosource::PaddedImageNumber(7, 0).toUtf8(), "7");
}

TEST(FieldLookup, FileNamePartFollowsTheLastSeparator)
{
    struct Case {
        const char *path, *expected;
    };
    const Case cases[] = {
        {"C:\\jobs\\a.jpg", "a.jpg"}, {"/srv/b/c.png", "c.png"}, {"d:e", "e"}, {"plain", "plain"}, {"dir/", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(infosource::FileNamePart(CString(c.path)).toUtf8(), c.expected);
    }
}

} // namespace

// A field name matches a listed name in any case, and only the whole of it.
TEST(FieldLookup, NameIsComparesWholeNamesWithoutCase)
{
    using infosource::NameIs;
    const struct {
        const char16_t *name;
        bool matches;
    } cases[] = {
        {u"order", true},       {u"ORDER", true},       {u"OrderCode", true},   {u"packages", true},
        {u"orde", false},       {u"orders", false},     {u"ordercodes", false}, {u"", false},
        {u"ordercode ", false}, {u"\u00f6rder", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(NameIs(CString(c.name), "order", "ordercode", "package", "packages"), c.matches);
        // One name given at run time answers as the same name written in the list.
        EXPECT_EQ(NameIs(CString(c.name), std::string_view("ordercode")), NameIs(CString(c.name), "ordercode"));
    }
}

