// The switch and barcode rules over a recording finder: what each text asks of the job.
#include "images/view/imagecodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Checks how switch and barcode texts turn into requests, using a finder that writes down each
// call in order and gives fixed answers. The answers steer the code under test: a barcode starting
// with / tries the number only when the text search returns 0.
class Recorder : public ImageFinder {
public:
    int FindImages(const CString &text) override
    {
        calls.push_back("find " + text.toUtf8());
        return text == CString("Smith") ? 2 : 0;
    }
    bool SelectImageByNumber(int number) override
    {
        calls.push_back("number " + std::to_string(number));
        return number == 123 || number == 7;
    }
    std::vector<std::string> calls;
};

TEST(ImageCodes, LeadingNumbers)
{
    // Reading stops at the first character that is not a digit, so a minus sign gives 0 just as a
    // letter does, and a number too large for an int is held at INT_MAX.
    EXPECT_EQ(LeadingNumber(CString("123abc")), 123);
    EXPECT_EQ(LeadingNumber(CString("abc")), 0);
    EXPECT_EQ(LeadingNumber(CString("")), 0);
    EXPECT_EQ(LeadingNumber(CString("-5")), 0);
    EXPECT_EQ(LeadingNumber(CString("99999999999999999999")), INT_MAX) << "no overflow";
}

TEST(ImageCodes, WhatEachTextAsks)
{
    struct Case {
        const char *what;
        bool barcode;
        const char *text;
        std::vector<std::string> calls;
        bool matched; // barcodes only
    };
    // The calls matter as much as the result. "FINabc" still asks for number 0, whereas "FI" asks
    // nothing. "/123" finds no text, so number 123 follows and matches; "/5" makes both calls and
    // fails.
    const Case cases[] = {
        {"FIN and a number", false, "FIN12", {"number 12"}, false},
        {"letters in any case", false, "fIn7", {"number 7"}, false},
        {"FIN and letters", false, "FINabc", {"number 0"}, false},
        {"FIT and a text", false, "fitSmith", {"find Smith"}, false},
        {"two letters only", false, "FI", {}, false},
        {"a third letter other than N or T", false, "FIX7", {}, false},
        {"not F I", false, "GIN7", {}, false},
        {"/ and a name that matches", true, "/Smith", {"find Smith"}, true},
        {"/ falls back to the number", true, "/123", {"find 123", "number 123"}, true},
        {"/ matching neither", true, "/5", {"find 5", "number 5"}, false},
        {"F and a text", true, "fSmith", {"find Smith"}, true},
        {"T and a text that matches nothing", true, "TJones", {"find Jones"}, false},
        {"N and a number", true, "n7", {"number 7"}, true},
        {"another first character", true, "X7", {}, false},
        {"empty", true, "", {}, false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        // A new recorder for each row, so that the calls compared belong to this text alone.
        Recorder job;
        if (row.barcode)
            EXPECT_EQ(ApplyImageBarcode(CString(row.text), job), row.matched);
        else
            ApplyImageSwitch(CString(row.text), job);
        EXPECT_EQ(job.calls, row.calls);
    }
}

} // namespace
