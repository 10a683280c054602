// The field source a digital-upload plug-in reads: its interfaces and count, fields and requested
// texts, their expansion against an info source and the reset at the end of a job.
#include "print/outputs/bmpdumpinfosource.h"

#include "document/subjects/infosource.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Answers "@name"-style fields from a table, as text.
class TableSource : public CInfoSource {
public:
    TableSource() : CInfoSource(nullptr) {}
    bool GetValue(const CString *, const CString &field, UINT32, VARIANT *value, int) override
    {
        // The table is keyed by the bare field name: "@class" in a requested text arrives here as
        // "class". The object argument is ignored.
        const auto found = values.find(field.qstring());
        if (found == values.end())
            return false;
        Variant answer(CString(found->second));
        // The caller's value is cleared before it is overwritten, or a string it held would leak.
        // Detach then passes ownership on, so that the destructor of answer does not free the text
        // just handed out.
        VariantClear(value);
        *value = answer.detach();
        return true;
    }
    std::map<QString, QString> values;
};

// Result and text together, so that a case table can hold the expected and the received answer
// side by side.
struct Answer {
    HRESULT hr;
    CString text;
};

// Bstr owns the string that GetValue allocates and frees it on return; the text is copied out
// before that.
Answer value(IBmpDumpInfoSource2 *source, LONG field)
{
    Bstr text;
    const HRESULT hr = source->GetValue(field, text.put());
    EXPECT_FALSE(text.isNull()) << "a text also with S_FALSE";
    return {hr, text.toCString()};
}

// Same as value, but for a text looked up by the string it was requested with.
Answer textOf(IBmpDumpInfoSource2 *source, const char16_t *field)
{
    Bstr text;
    const HRESULT hr = source->GetText(Bstr(field).get(), text.put());
    EXPECT_FALSE(text.isNull());
    return {hr, text.toCString()};
}

// Lets unique_ptr give up one reference where it would otherwise delete the object. Create returns
// the object with a count of one, which belongs to the Holder.
struct Released {
    void operator()(CBmpDumpInfoSource *source) const { source->Release(); }
};
using Holder = std::unique_ptr<CBmpDumpInfoSource, Released>;

} // namespace

TEST(BmpDumpInfoSource, AnswersItsTwoInterfacesAndCountsFromOne)
{
    Holder source(CBmpDumpInfoSource::Create());
    // Holds a valid id, but below only its address matters, as a pointer value that no interface
    // could have.
    IID other;
    ASSERT_TRUE(GuidFromString("{00000000-0000-0000-0000-000000000001}", other));
    struct Case {
        const char *id;
        HRESULT hr;
    } cases[] = {
        {"{00000000-0000-0000-C000-000000000046}", S_OK},
        {"{5B16E083-E22C-4DE4-8B65-BBB4D5708E72}", S_OK},
        {"{AAB7B8B9-EEE9-4883-8CFD-E1DA93DB09BC}", S_OK},
        {"{C825D69B-052E-4B93-B4CA-EF08B8E66980}", E_NOINTERFACE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        IID iid;
        ASSERT_TRUE(GuidFromString(c.id, iid));
        void *sentinel = &other;
        void *out = sentinel;
        EXPECT_EQ(source->QueryInterface(iid, &out), c.hr);
        if (c.hr == S_OK) {
            // All three accepted ids give the same pointer. The query took a reference of its own,
            // so the Release after it has to come back to the Holder's one.
            EXPECT_EQ(out, static_cast<IBmpDumpInfoSource2 *>(source.get()));
            EXPECT_EQ(source->Release(), 1u);
        } else {
            EXPECT_EQ(out, sentinel) << "the out pointer is left alone";
        }
    }
    EXPECT_EQ(source->AddRef(), 2u);
    EXPECT_EQ(source->Release(), 1u);
}

TEST(BmpDumpInfoSource, FieldsAndRequestedTexts)
{
    Holder source(CBmpDumpInfoSource::Create());
    source->SetField(kBmpDumpJobName, CString("Spring"));
    // Setting a field again replaces its text; the table below expects the second one.
    source->SetField(kBmpDumpJobName, CString("Spring 2026"));
    ASSERT_EQ(source->RequestText(Bstr(u"@class").get()), S_OK);
    // A repeated request succeeds as well, so a plug-in need not remember what it has asked for.
    ASSERT_EQ(source->RequestText(Bstr(u"@class").get()), S_OK);
    ASSERT_EQ(source->RequestText(Bstr(u"Room @room").get()), S_OK);
    TableSource table;
    table.values = {{"class", "4B"}, {"room", "12"}};
    // Requests only register a text; its value is worked out here. "Room @room" becomes "Room 12",
    // the part outside the field being kept.
    source->ExpandTexts(table);
    // Asking again keeps the value worked out.
    ASSERT_EQ(source->RequestText(Bstr(u"@class").get()), S_OK);

    // The answers are fetched while the table is built, after the expansion and before the source
    // is emptied further down. A text is found only by the exact string requested: "@CLASS" is not
    // "@class", and "@room" alone was never asked for although it occurs inside another text.
    struct Case {
        const char *what;
        Answer got;
        Answer expected;
    } cases[] = {
        {"a set field", value(source.get(), kBmpDumpJobName), {S_OK, CString("Spring 2026")}},
        {"an unset field", value(source.get(), 2), {S_FALSE, CString()}},
        {"a text", textOf(source.get(), u"@class"), {S_OK, CString("4B")}},
        {"a text with more", textOf(source.get(), u"Room @room"), {S_OK, CString("Room 12")}},
        {"another case", textOf(source.get(), u"@CLASS"), {S_FALSE, CString()}},
        {"never asked for", textOf(source.get(), u"@room"), {S_FALSE, CString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got.hr, c.expected.hr);
        EXPECT_EQ(c.got.text, c.expected.text);
    }

    // A source that answers nothing empties every value.
    table.values.clear();
    // A second expansion starts again from the requested text and not from the last result: the
    // field gives nothing now, and "Room " with its trailing space remains.
    source->ExpandTexts(table);
    EXPECT_EQ(textOf(source.get(), u"Room @room").text, CString("Room "));
}

TEST(BmpDumpInfoSource, ResetRemovesFieldsAndEmptiesTexts)
{
    Holder source(CBmpDumpInfoSource::Create());
    source->SetField(kBmpDumpJobKey, CString("key"));
    source->SetField(kBmpDumpProductName, CString("Portrait"));
    source->RequestText(Bstr(u"@class").get());
    TableSource table;
    table.values = {{"class", "4B"}};
    source->ExpandTexts(table);
    // Fields and texts are treated differently: a field is gone and answers S_FALSE, while a text
    // stays registered with an empty value and still answers S_OK. The plug-in can thus go on with
    // the next job without repeating its requests.
    source->Reset();
    for (const LONG field : {kBmpDumpJobKey, kBmpDumpProductName})
        EXPECT_EQ(value(source.get(), field).hr, S_FALSE);
    const Answer text = textOf(source.get(), u"@class");
    EXPECT_EQ(text.hr, S_OK) << "still requested";
    EXPECT_EQ(text.text, CString());
}

TEST(BmpDumpInfoSource, LivesWhileAnyoneHoldsIt)
{
    // A plain pointer instead of a Holder, because this test gives up the creator's reference by
    // hand halfway through.
    CBmpDumpInfoSource *source = CBmpDumpInfoSource::Create();
    source->SetField(kBmpDumpJobKey, CString("key"));
    IBmpDumpInfoSource *plugin = nullptr;
    ASSERT_EQ(source->QueryInterface(IBmpDumpInfoSource::iid(), reinterpret_cast<void **>(&plugin)), S_OK);
    // The query raised the count to two. From here source must not be used again; the object lives
    // on through plugin alone.
    EXPECT_EQ(source->Release(), 1u) << "the output lets go";
    Bstr text;
    EXPECT_EQ(plugin->GetValue(kBmpDumpJobKey, text.put()), S_OK);
    EXPECT_EQ(text.toCString(), CString("key"));
    // Zero means that the last reference is gone and the object with it.
    EXPECT_EQ(plugin->Release(), 0u);
}
