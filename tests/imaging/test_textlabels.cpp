// The labels of a text item: named ranges that follow the text's edits.
#include "texttest.h"

#include <functional>

namespace {

using TextLabels = TextTest;

// The labelled ranges as "name:start+length", in rising position.
QString labelled(const ComPtr<ITextItem> &item)
{
    const ComPtr<ITextItem2> two = TextTest::as<ITextItem2>(item);
    ComPtr<IEnumString> names;
    // Names come first, then the ranges of each name, so a label set in two places is listed once
    // by name and gives two spans.
    EXPECT_EQ(two->EnumLabels(0, -1, names.put()), S_OK);
    std::vector<std::pair<LONG, QString>> spans;
    LPOLESTR name = nullptr;
    while (names->Next(1, &name, nullptr) == S_OK) {
        const QString label = QString::fromUtf16(name);
        // Each name handed out by Next is the caller's to free, and label already holds a copy.
        CoTaskMemFree(name);
        ComPtr<IRichTextRunEnum> ranges;
        EXPECT_EQ(two->EnumLabelRanges(reinterpret_cast<LPCWSTR>(label.utf16()), ranges.put()), S_OK);
        TextRunSpan span{};
        while (ranges->Next(1, &span, nullptr) == S_OK)
            spans.emplace_back(span.start, QString("%1:%2+%3").arg(label).arg(span.start).arg(span.length));
    }
    // The spans arrive grouped by label, not by place. With "gap" set inside "name", the starts
    // come as 5, 9 and 8 or 8, 5 and 9; sorting the pairs by start gives 5, 8, 9.
    std::sort(spans.begin(), spans.end());
    QStringList out;
    for (const auto &span : spans)
        out << span.second;
    return out.join(' ');
}

// The returned BSTR belongs to the caller, so it is copied into a QString before it is freed.
QString labelOf(const ComPtr<ITextItem> &item, LONG start, LONG count)
{
    BSTR label = nullptr;
    EXPECT_EQ(TextTest::as<ITextItem2>(item)->GetLabel(start, count, &label), S_OK);
    const QString out = BstrToQString(label);
    SysFreeString(label);
    return out;
}

// "Dear Ann Lee," with "name" on "Ann Lee" (5 to 11), then one edit.
TEST_F(TextLabels, RangesFollowTheEdits)
{
    // The expected ranges follow from the counts. Six characters typed at 8 lie inside 5 to 11, so
    // 7 + 6 = 13. Deleting 4 from 3 removes 3 to 6, two of them labelled, which leaves 5
    // characters starting at 3. Clearing 5 to 8 leaves the three from 9.
    const struct {
        const char *what;
        std::function<void(const ComPtr<ITextItem> &)> edit;
        const char *expected;
    } cases[] = {
        {"nothing", [](const auto &) {}, "name:5+7"},
        {"typing inside joins the range",
         [](const auto &i) {
             ASSERT_EQ(i->SetCaret(8), S_OK);
             ASSERT_EQ(i->InsertText(u"-Marie", 6), S_OK);
         },
         "name:5+13"},
        {"typing at its start does not",
         [](const auto &i) {
             ASSERT_EQ(i->SetCaret(5), S_OK);
             ASSERT_EQ(i->InsertText(u"Ms ", 3), S_OK);
         },
         "name:8+7"},
        {"typing at its end does not",
         [](const auto &i) {
             ASSERT_EQ(i->SetCaret(12), S_OK);
             ASSERT_EQ(i->InsertText(u"!", 1), S_OK);
         },
         "name:5+7"},
        {"deleting across its start", [](const auto &i) { ASSERT_EQ(i->DeleteRange(3, 4), S_OK); }, "name:3+5"},
        {"deleting before it", [](const auto &i) { ASSERT_EQ(i->DeleteRange(0, 5), S_OK); }, "name:0+7"},
        {"deleting it whole", [](const auto &i) { ASSERT_EQ(i->DeleteRange(4, 9), S_OK); }, ""},
        {"another label over its middle",
         [](const auto &i) { ASSERT_EQ(as<ITextItem2>(i)->SetLabel(8, 1, u"gap"), S_OK); },
         "name:5+3 gap:8+1 name:9+3"},
        {"the same label next to it joins",
         [](const auto &i) { ASSERT_EQ(as<ITextItem2>(i)->SetLabel(12, 1, u"name"), S_OK); }, "name:5+8"},
        {"an empty label takes part away",
         [](const auto &i) { ASSERT_EQ(as<ITextItem2>(i)->SetLabel(5, 4, u""), S_OK); }, "name:9+3"},
        {"new text drops every label", [](const auto &i) { ASSERT_EQ(i->SetText(u"Hi", 2), S_OK); }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh item for each row, so no edit carries over into the next.
        const ComPtr<ITextItem> item = itemWith("Dear Ann Lee,");
        ASSERT_EQ(as<ITextItem2>(item)->SetLabel(5, 7, u"name"), S_OK);
        c.edit(item);
        EXPECT_EQ(labelled(item).toStdString(), c.expected);
    }
}

// A range reads the label all its characters share; mixed or unlabelled reads empty; a range's labels
// come in the order they first appear.
TEST_F(TextLabels, ReadingARange)
{
    const ComPtr<ITextItem> item = itemWith("Dear Ann Lee, Bob");
    const ComPtr<ITextItem2> two = as<ITextItem2>(item);
    // Set in the reverse of their order in the text, so the enumeration below can tell order of
    // appearance from order of setting.
    ASSERT_EQ(two->SetLabel(14, 3, u"second"), S_OK);
    ASSERT_EQ(two->SetLabel(5, 7, u"first"), S_OK);
    EXPECT_EQ(labelOf(item, 5, 7), "first");
    // A count of 0 reads the label at the position itself.
    EXPECT_EQ(labelOf(item, 6, 0), "first");
    // Position 4 is the unlabelled space and 5 is labelled, so the two share nothing.
    EXPECT_EQ(labelOf(item, 4, 2), "");
    // Runs from 5 to 16, across "first", the unlabelled comma and space, and "second".
    EXPECT_EQ(labelOf(item, 5, 12), "");
    EXPECT_EQ(labelOf(item, 0, 4), "");

    ComPtr<IEnumString> names;
    ASSERT_EQ(two->EnumLabels(0, -1, names.put()), S_OK);
    QStringList seen;
    LPOLESTR name = nullptr;
    while (names->Next(1, &name, nullptr) == S_OK) {
        seen << QString::fromUtf16(name);
        CoTaskMemFree(name);
    }
    EXPECT_EQ(seen, QStringList({"first", "second"}));

    ComPtr<IRichTextRunEnum> none;
    // An unknown label is no failure: the call succeeds and its enumerator is empty, so the first
    // Next gives S_FALSE.
    ASSERT_EQ(two->EnumLabelRanges(u"unknown", none.put()), S_OK);
    TextRunSpan span{};
    EXPECT_EQ(none->Next(1, &span, nullptr), S_FALSE);
    // The text has 17 characters, so 40 lies well past its end.
    EXPECT_EQ(two->SetLabel(40, 1, u"x"), E_INVALIDARG);
    EXPECT_EQ(two->GetLabel(0, 1, nullptr), E_POINTER);
}

} // namespace
