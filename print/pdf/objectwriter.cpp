/*
 * Serializes a value by recursion onto the end of one string. AppendObject picks the form by kind,
 * and arrays and dictionaries call it again for what they contain. The level passed down decides
 * the layout: it grows by one with each dictionary nested directly in another, and 0 means a
 * single line from there on down.
 */
#include "print/pdf/objectwriter.h"

#include "print/pdf/numbers.h"

namespace pdf {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendLiteralString(std::string &out, const std::string &bytes)
{
    out += '(';
    for (const char byte : bytes) {
        // An unescaped parenthesis would end the string early or leave it open.
        if (byte == '\\' || byte == '(' || byte == ')')
            out += '\\';
        // The byte follows its backslash, so a(b becomes a\(b between the outer parentheses.
        out += byte;
    }
    out += ')';
}

void appendByteString(std::string &out, const std::vector<uint8_t> &bytes)
{
    out += '<';
    for (const uint8_t byte : bytes) {
        // High digit first: 0x3A gives "3a". Both digits are written even for small bytes, so 0x05
        // gives "05".
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0F];
    }
    out += '>';
}

void appendArray(std::string &out, const Array &array)
{
    out += '[';
    // Each element brings its own leading space, so the integers 1 and 2 give "[ 1 2 ]".
    for (const Object &element : array.Elements()) {
        out += ' ';
        AppendObject(out, element, 0);
    }
    out += " ]";
}

void appendDictionary(std::string &out, const Dictionary &dictionary, int level)
{
    out += "<<";
    for (const Dictionary::Entry &entry : dictionary.Entries()) {
        // At level 1 an entry stands behind one tab and the closing brackets behind none; a
        // dictionary that is its value gets level 2, with two tabs and one. At level 0 the same
        // entry gives "<< /Count 3 >>".
        if (level > 0) {
            out += kLineEnd;
            out.append(size_t(level), '\t');
        } else {
            out += ' ';
        }
        out += '/';
        out += entry.key;
        out += ' ';
        // Level 0 has to stay 0, or a dictionary nested in a one-line dictionary would start
        // breaking lines again.
        AppendObject(out, entry.value, level > 0 ? level + 1 : 0);
    }
    if (level > 0) {
        out += kLineEnd;
        out.append(size_t(level - 1), '\t');
    } else {
        out += ' ';
    }
    out += ">>";
}

} // namespace

void AppendObject(std::string &out, const Object &value, int level)
{
    // There is no default branch: a kind added to the enumeration needs a case here, or its value
    // would be written as nothing.
    switch (value.GetKind()) {
    case Object::Kind::Null:
        out += "null";
        break;
    case Object::Kind::Boolean:
        out += value.BooleanValue() ? "true" : "false";
        break;
    case Object::Kind::Integer:
        AppendInteger(out, value.IntegerValue());
        break;
    case Object::Kind::Real:
        AppendFileReal(out, value.RealValue());
        break;
    case Object::Kind::String:
        appendLiteralString(out, value.Text());
        break;
    case Object::Kind::ByteString:
        appendByteString(out, value.Bytes());
        break;
    case Object::Kind::Array:
        appendArray(out, *value.ArrayValue());
        break;
    case Object::Kind::Dictionary:
        appendDictionary(out, *value.DictionaryValue(), level);
        break;
    case Object::Kind::Name:
        out += '/';
        out += value.Text();
        break;
    case Object::Kind::Reference:
        // Object 12 gives "12 0 R".
        AppendUnsigned(out, value.ReferenceValue());
        out += " 0 R";
        break;
    }
}

} // namespace pdf
