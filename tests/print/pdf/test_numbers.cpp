// Numbers on the file's own stream and in content streams, independent of the locale.
#include "print/pdf/numbers.h"

#include <clocale>
#include <gtest/gtest.h>
#include <limits>
#include <locale>

namespace {

std::string fileReal(double value)
{
    std::string text;
    pdf::AppendFileReal(text, value);
    return text;
}

std::string contentNumber(double value)
{
    std::string text;
    pdf::AppendContentNumber(text, value);
    return text;
}

const struct {
    const char *what;
    double value;
    const char *file;
    const char *content;
} kNumbers[] = {
    {"zero", 0, "0.0", "0"},
    {"negative zero", -0.0, "-0.0", "-0"},
    {"one", 1, "1.0", "1"},
    {"minus one", -1, "-1.0", "-1"},
    {"a half", 0.5, "0.5", "0.5"},
    {"A4 width", 595.2756, "595.3", "595.276"},
    {"A4 height", 841.8898, "841.9", "841.89"},
    {"cosine of a tenth of a turn", 0.80901699437494745, "0.8", "0.809017"},
    {"a tie goes to the even tenth", 0.25, "0.2", "0.25"},
    {"small", 0.00012345, "0.0", "0.00012345"},
    {"below the plain range", 1.2e-7, "0.0", "0"},
    {"tiny negative", -2.4492935982947064e-16, "-0.0", "-0"},
    {"below the plain range, still shown", 4.5e-5, "0.0", "0.000045"},
    {"large", 123456, "123456.0", "123456"},
    {"from a million", 1234567.89, "1234567.9", "1234568"},
    {"huge", 1e20, "100000000000000000000.0", "100000000000000000000"},
};

TEST(PdfNumbers, FileRealsHaveOneDecimalAndContentNumbersSixDigitsWithoutExponent)
{
    for (const auto &c : kNumbers) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fileReal(c.value), c.file);
        EXPECT_EQ(contentNumber(c.value), c.content);
    }
}

TEST(PdfNumbers, IntegersAreDecimal)
{
    std::string text;
    pdf::AppendInteger(text, std::numeric_limits<int64_t>::min());
    text += ' ';
    pdf::AppendUnsigned(text, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(text, "-9223372036854775808 18446744073709551615");
}

TEST(PdfNumbers, AGermanLocaleChangesNoByte)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    for (const auto &c : kNumbers) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fileReal(c.value), c.file);
        EXPECT_EQ(contentNumber(c.value), c.content);
    }
    std::locale::global(previous);
    std::setlocale(LC_ALL, before.c_str());
}

} // namespace
