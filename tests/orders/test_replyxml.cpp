// The reply XML: parsing rules, name matching without regard to case, element texts, and the
// nesting limit checked before the recursive parser runs.
#include "orders/online/replyxml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text(const CString &value)
{
    return value.toUtf8();
}

// The elements are left open; a caller that needs a well-formed document appends the closing tags
// itself.
QByteArray nested(int depth, const char *open = "<a>")
{
    QByteArray xml;
    for (int i = 0; i < depth; ++i)
        xml += open;
    return xml;
}

TEST(ReplyXml, ElementTextIsTheTextThatStartsTheContent)
{
    // The leading three bytes are a UTF-8 byte order mark, which must not count as text before the
    // root. The last <plain> repeats the name of <Plain> in another case, to show which one a
    // lookup returns.
    const ReplyDocument doc(QByteArray("\xEF\xBB\xBF<Root>"
                                       "<Plain> two  words </Plain>"
                                       "<empty/><open></open>"
                                       "<childFirst><x/>late text</childFirst>"
                                       "<textFirst>early<x/>late</textFirst>"
                                       "<entities>&amp;&lt;&gt;&quot;&apos;&#x00E9;&#233;\xE2\x82\xAC</entities>"
                                       "<cdata><![CDATA[raw]]></cdata>"
                                       "<plain>second</plain>"
                                       "</Root>"));
    const ReplyNode *root = FirstChild(&doc.Root(), "ROOT");
    ASSERT_NE(root, nullptr);
    struct Case {
        const char *name;
        const char *expected;
    };
    // Text counts only when it comes before any child: "late text" after <x/> gives an empty
    // string, while "early" is returned without the "late" that follows. CDATA is not taken as
    // text, and both numeric references to U+00E9 become the bytes C3 A9.
    const Case cases[] = {
        {"plain", " two  words "}, // the first of the name, in any case
        {"empty", ""},
        {"open", ""},
        {"childfirst", ""},
        {"textfirst", "early"},
        {"entities", "&<>\"'\xC3\xA9\xC3\xA9\xE2\x82\xAC"},
        {"cdata", ""},
        {"absent", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(ChildText(root, c.name)), c.expected) << c.name;
}

TEST(ReplyXml, AttributesAndChildrenAreMatchedWithoutRegardToCase)
{
    // Key and KEY are the same name to the lookup, and the first in document order wins.
    const ReplyDocument doc(QByteArray("<r Key='k' KEY='second' Date=\"d &amp; e\"><Item n='1'/><x/><ITEM n='2'/>"
                                       "<item n='3'/></r>"));
    const ReplyNode *root = FirstChild(&doc.Root(), "r");
    EXPECT_EQ(text(AttributeText(root, "key")), "k");
    EXPECT_EQ(text(AttributeText(root, "date")), "d & e");
    // AttributeValue tells a missing attribute apart by returning null, while AttributeText turns
    // even a null node into an empty string.
    EXPECT_EQ(AttributeValue(root, "none"), nullptr);
    EXPECT_EQ(text(AttributeText(nullptr, "key")), "");
    std::string seen;
    ForEachChild(root, "item", [&](const ReplyNode &item) { seen += item.first_attribute("n")->value(); });
    EXPECT_EQ(seen, "123");
    EXPECT_TRUE(HasChildElement(root));
    EXPECT_FALSE(HasChildElement(FirstChild(root, "x")));
}

TEST(ReplyXml, MalformedRepliesRaiseTheParsersText)
{
    struct Case {
        const char *what;
        QByteArray xml;
        const char *error;
    };
    // Closing tags must match in case, although lookups ignore it. The NUL case passes its length,
    // 3 + 1 + 4 = 8 bytes, because a plain C string would end at the NUL. The nested inputs are
    // never closed, so getting the depth message instead of "unexpected end of data" shows that
    // the limit is checked before parsing.
    const Case cases[] = {
        {"mismatched closing tag", "<a><b></B></a>", "invalid closing tag name"},
        {"cut short", "<a><b>", "unexpected end of data"},
        {"text outside the root", "x<a/>", "expected <"},
        {"embedded NUL", QByteArray("<a>\0</a>", 8), "embedded NUL character"},
        {"nested too deeply", nested(kReplyMaxDepth + 1), "elements nested too deeply"},
        {"nested past any stack", nested(1000000), "elements nested too deeply"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReplyDocument doc(c.xml);
            ADD_FAILURE() << "no error";
        } catch (const rapidxml::parse_error &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(ReplyXml, TheDeepestAllowedNestingIsParsed)
{
    // The innermost element closes itself, so the loop adds closing tags only for the
    // kReplyMaxDepth - 1 elements that nested opened.
    QByteArray xml = nested(kReplyMaxDepth - 1) + "<a/>";
    for (int i = 0; i < kReplyMaxDepth - 1; ++i)
        xml += "</a>";
    EXPECT_NO_THROW(ReplyDocument doc(xml));
}

// The count follows the parser's own reading of the text: what sits in attribute values, comments,
// CDATA, declarations and document types opens no element, and it stops where the parser would.
TEST(ReplyXml, NestingIsCountedAsTheParserReachesIt)
{
    struct Case {
        const char *what;
        QByteArray xml;
        int depth;
    };
    // The result is the greatest number of elements open at once, not a total, and a self-closing
    // element adds nothing: <a><b><c/></b></a> gives 2. A tag counts only once it has been read to
    // its end, so <a x=1> stops the count at 0. The quote in <a"> must not start a quoted value,
    // or it would hide <b> and <c> and give less than 3.
    const Case cases[] = {
        {"siblings", "<a><b/><b></b><b x='1'/></a>", 2},
        {"nested", "<a><b><c/></b></a>", 2},
        {"closing tags in an attribute value", "<a x=\"</a></a></a>\"><b><c>", 3},
        {"a start tag in an attribute value", "<a x='<b><c>'/>", 0},
        {"a quote in an element name stays part of it", "<a\"><b><c>", 3},
        {"comments, CDATA and declarations",
         "<?xml version='1.0'?><!DOCTYPE a [<!ELEMENT a (b)>]><a><!--<b><c>-->"
         "<![CDATA[<b><c>]]><?pi <b>?><!other <b>>",
         1},
        {"after a closing tag outside every element", "</x><a><b>", 0},
        {"after a broken attribute", "<a x=1><b><c>", 0},
        {"self-closing with spaces", "<a ><b /><b\t/></a>", 1},
    };
    for (const Case &c : cases) {
        // The case is const, so its data() would be a const pointer; the local copy gives a
        // writable one.
        QByteArray xml = c.xml;
        EXPECT_EQ(ReplyNestingDepth(xml.data(), kReplyMaxDepth), c.depth) << c.what;
    }
    QByteArray deep = nested(10000);
    // Counting ends as soon as the limit is passed, so 10000 open elements with a limit of 64 give
    // 65. A result above the limit means only "too deep", not the real depth.
    EXPECT_EQ(ReplyNestingDepth(deep.data(), 64), 65);
}

} // namespace
