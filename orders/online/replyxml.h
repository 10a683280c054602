#pragma once
// The XML of the ordering service's replies: UTF-8, parsed in place by RapidXML with entity and
// numeric character references translated and closing tags checked. Names of elements and
// attributes are matched without regard to ASCII case. The text of an element is the text that
// starts its content: nothing for an empty element or one whose content starts with a child.
#include "platform/text/cstring.h"

#include <QByteArray>
#include <rapidxml/rapidxml.hpp>

#include <vector>

using ReplyNode = rapidxml::xml_node<char>;

// The deepest element nesting a reply may have: the parser recurses once per level.
constexpr int kReplyMaxDepth = 64;

// A parsed reply: a NUL-terminated copy of the bytes holding the document's texts.
class ReplyDocument {
public:
    // Parses `bytes` (a leading byte-order mark is skipped). Raises rapidxml::parse_error with the
    // parser's text for a document that is not well formed, and with "embedded NUL character" or
    // "elements nested too deeply" for a reply holding a NUL byte or nested deeper than
    // kReplyMaxDepth elements, both refused before the parser runs.
    explicit ReplyDocument(const QByteArray &bytes);
    ReplyDocument(const ReplyDocument &) = delete;
    ReplyDocument &operator=(const ReplyDocument &) = delete;

    // The document node, whose children are the top-level elements.
    const ReplyNode &Root() const { return m_document; }

private:
    std::vector<char> m_text;
    rapidxml::xml_document<char> m_document;
};

// The deepest element nesting in `text` (NUL-terminated), counted as RapidXML would reach it, up to
// where RapidXML would stop with an error; counting stops above `limit`.
int ReplyNestingDepth(const char *text, int limit);

// Whether a name of `size` bytes is `wanted`, without regard to ASCII case.
bool SameName(const char *name, size_t size, const char *wanted);
// Whether `node` is an element named `name`.
bool IsElementNamed(const ReplyNode &node, const char *name);

// The first child element named `name`, or null (also for a null `node`).
const ReplyNode *FirstChild(const ReplyNode *node, const char *name);
// The next sibling element after `node` named `name`, or null.
const ReplyNode *NextSibling(const ReplyNode *node, const char *name);
// The text of the first child named `name`; empty when there is none or `node` is null.
CString ChildText(const ReplyNode *node, const char *name);
// The text of `node` itself; empty for a null `node`.
CString ElementText(const ReplyNode *node);
// The value of the attribute `name`; empty when `node` is null or has none.
CString AttributeText(const ReplyNode *node, const char *name);
// The raw value of the attribute `name`, or null when there is none.
const char *AttributeValue(const ReplyNode *node, const char *name);
// Whether `node` (not null) has a child element.
bool HasChildElement(const ReplyNode *node);

// Visits every child element named `name` in document order.
template <class Visit> void ForEachChild(const ReplyNode *node, const char *name, Visit visit)
{
    for (const ReplyNode *child = FirstChild(node, name); child; child = NextSibling(child, name))
        visit(*child);
}
