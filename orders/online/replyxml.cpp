/*
 * Checks a reply, parses it and looks things up in the result. ReplyDocument copies the bytes, has
 * ReplyNestingDepth scan them without recursion, and only then lets RapidXML parse the copy in
 * place. The lookup functions accept a null node, except NextSibling, so searches can be chained
 * without checks between them. Nodes and raw values point into the document's buffer and last only
 * as long as the ReplyDocument.
 */
#include "orders/online/replyxml.h"

#include <cstring>

namespace {

// Without this flag RapidXML accepts any closing tag, even "</b>" for "<a>".
constexpr int kParseFlags = rapidxml::parse_validate_closing_tags;
const char kByteOrderMark[] = "\xEF\xBB\xBF";
// Less one for the literal's terminating NUL, which leaves 3 bytes.
constexpr size_t kByteOrderMarkSize = sizeof(kByteOrderMark) - 1;

// The character classes of RapidXML's own scanner.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isNameChar(char c)
{
    return c != '\0' && !isSpace(c) && c != '/' && c != '>' && c != '?';
}
bool isAttributeNameChar(char c)
{
    return isNameChar(c) && c != '<' && c != '=' && c != '!';
}

void skipSpace(const char *&p)
{
    while (isSpace(*p))
        ++p;
}

// Moves past `end`; false when the text ends first.
bool skipPast(const char *&p, const char *end)
{
    // On failure `p` stays where it was.
    const char *found = std::strstr(p, end);
    if (!found)
        return false;
    p = found + std::strlen(end);
    return true;
}

// Moves past a document type declaration, whose internal subset may nest brackets.
bool skipDoctype(const char *&p)
{
    // In `<!DOCTYPE a [<!ENTITY b "c">]>` the first ">" lies inside the brackets and is passed
    // over; the second ends the declaration.
    int brackets = 0;
    for (; *p; ++p) {
        if (*p == '[')
            ++brackets;
        else if (*p == ']' && brackets > 0)
            --brackets;
        else if (*p == '>' && brackets == 0) {
            ++p;
            return true;
        }
    }
    return false;
}

// Moves past the attributes and answers what closes the start tag: '>' (an element with content),
// '/' (an empty element), or '\0' where RapidXML would stop with an error.
char skipStartTag(const char *&p)
{
    const char *name = p;
    while (isNameChar(*p))
        ++p;
    if (p == name)
        return '\0';
    skipSpace(p);
    while (isAttributeNameChar(*p)) {
        while (isAttributeNameChar(*p))
            ++p;
        skipSpace(p);
        if (*p != '=')
            return '\0';
        ++p;
        skipSpace(p);
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return '\0';
        // Searching for the matching quote keeps a ">" or "/" inside a value from ending the tag.
        const char *close = std::strchr(p + 1, quote);
        if (!close)
            return '\0';
        p = close + 1;
        skipSpace(p);
    }
    if (*p == '>') {
        ++p;
        return '>';
    }
    if (p[0] == '/' && p[1] == '>') {
        p += 2;
        return '/';
    }
    return '\0';
}

CString utf8(const char *text, size_t size)
{
    return CString(QString::fromUtf8(text, int(size)));
}

} // namespace

int ReplyNestingDepth(const char *text, int limit)
{
    int depth = 0;
    int deepest = 0;
    const char *p = text;
    // `deepest` grows by one at a time, so a text that is too deep returns exactly `limit` + 1.
    while (deepest <= limit) {
        p = std::strchr(p, '<');
        if (!p)
            break;
        ++p;
        bool ok = true;
        if (*p == '/') {
            // A closing tag outside every element is an error to RapidXML.
            ok = depth > 0 && skipPast(p, ">");
            --depth;
        } else if (*p == '?') {
            ok = skipPast(p, "?>");
        } else if (std::strncmp(p, "!--", 3) == 0) {
            // Skipped whole, so tags written inside a comment do not count; CDATA is treated
            // likewise.
            ok = skipPast(p, "-->");
        } else if (std::strncmp(p, "![CDATA[", 8) == 0) {
            ok = skipPast(p, "]]>");
        } else if (std::strncmp(p, "!DOCTYPE", 8) == 0 && isSpace(p[8])) {
            ok = skipDoctype(p);
        } else if (*p == '!') {
            ok = skipPast(p, ">");
        } else {
            const char end = skipStartTag(p);
            ok = end != '\0';
            // Empty elements add no level, as the parser does not recurse for them.
            // "<a><b/><c></c></a>" gives 2: one for a, one for c.
            if (end == '>' && ++depth > deepest)
                deepest = depth;
        }
        if (!ok)
            break;
    }
    return deepest;
}

ReplyDocument::ReplyDocument(const QByteArray &bytes)
{
    // The parser takes a NUL as the end of the text, so whatever followed would be dropped
    // silently.
    if (bytes.contains('\0'))
        throw rapidxml::parse_error("embedded NUL character", nullptr);
    const int start = bytes.startsWith(kByteOrderMark) ? int(kByteOrderMarkSize) : 0;
    m_text.assign(bytes.constData() + start, bytes.constData() + bytes.size());
    // RapidXML needs a writable, NUL-terminated buffer: it puts terminators and translated
    // references into the text itself.
    m_text.push_back('\0');
    // Has to precede the parse, whose recursion would already have used the stack, and which
    // alters the text.
    if (ReplyNestingDepth(m_text.data(), kReplyMaxDepth) > kReplyMaxDepth)
        throw rapidxml::parse_error("elements nested too deeply", nullptr);
    m_document.parse<kParseFlags>(m_text.data());
}

bool SameName(const char *name, size_t size, const char *wanted)
{
    // The lengths must match as well, so "pose" does not match "poses".
    return rapidxml::internal::compare(name, size, wanted, std::strlen(wanted), false);
}

bool IsElementNamed(const ReplyNode &node, const char *name)
{
    return node.type() == rapidxml::node_element && SameName(node.name(), node.name_size(), name);
}

const ReplyNode *FirstChild(const ReplyNode *node, const char *name)
{
    if (!node)
        return nullptr;
    const ReplyNode *child = node->first_node();
    while (child && !IsElementNamed(*child, name))
        child = child->next_sibling();
    return child;
}

const ReplyNode *NextSibling(const ReplyNode *node, const char *name)
{
    // `node` must not be null and must have a parent, so the document node cannot be passed.
    const ReplyNode *sibling = node->next_sibling();
    while (sibling && !IsElementNamed(*sibling, name))
        sibling = sibling->next_sibling();
    return sibling;
}

CString ElementText(const ReplyNode *node)
{
    // Only the first node counts: "<a>x<b/>y</a>" gives "x", "<a><b/>y</a>" nothing. A CDATA
    // section is a different node type and gives nothing either.
    const ReplyNode *first = node ? node->first_node() : nullptr;
    if (!first || first->type() != rapidxml::node_data)
        return {};
    return utf8(first->value(), first->value_size());
}

CString ChildText(const ReplyNode *node, const char *name)
{
    return ElementText(FirstChild(node, name));
}

const char *AttributeValue(const ReplyNode *node, const char *name)
{
    // Size 0 makes RapidXML measure the name itself; false turns case sensitivity off.
    const auto *attribute = node ? node->first_attribute(name, 0, false) : nullptr;
    return attribute ? attribute->value() : nullptr;
}

CString AttributeText(const ReplyNode *node, const char *name)
{
    // A missing attribute and an empty one look the same here; AttributeValue tells them apart.
    const auto *attribute = node ? node->first_attribute(name, 0, false) : nullptr;
    return attribute ? utf8(attribute->value(), attribute->value_size()) : CString();
}

bool HasChildElement(const ReplyNode *node)
{
    // Text and CDATA nodes are passed over, so an element holding only text answers false.
    for (const ReplyNode *child = node ? node->first_node() : nullptr; child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            return true;
    return false;
}
