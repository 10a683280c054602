/*
 * Builds, copies and moves the values of a PDF file. A factory sets the kind together with its one
 * payload field and leaves the others at their defaults. Moves and assignments all go through one
 * member-wise swap, while the copy constructor alone duplicates payloads. Dictionaries pair an
 * ordered entry list with an index from key to position.
 */
#include "print/pdf/object.h"

#include <utility>

namespace pdf {

// Kind and pointer are set together, so a value of kind Array has a non-null ArrayValue, which the
// object writer dereferences unchecked.
Object::Object(Array array) : m_kind(Kind::Array), m_array(std::make_unique<Array>(std::move(array))) {}

Object::Object(Dictionary dictionary)
    : m_kind(Kind::Dictionary), m_dictionary(std::make_unique<Dictionary>(std::move(dictionary)))
{
}

Object Object::Boolean(bool value)
{
    Object object(Kind::Boolean);
    object.m_boolean = value;
    return object;
}

Object Object::Integer(int32_t value)
{
    Object object(Kind::Integer);
    object.m_integer = value;
    return object;
}

Object Object::Real(double value)
{
    Object object(Kind::Real);
    object.m_real = value;
    return object;
}

Object Object::String(std::string bytes)
{
    Object object(Kind::String);
    object.m_text = std::move(bytes);
    return object;
}

Object Object::ByteString(std::vector<uint8_t> bytes)
{
    Object object(Kind::ByteString);
    object.m_bytes = std::move(bytes);
    return object;
}

Object Object::Name(std::string name)
{
    Object object(Kind::Name);
    object.m_text = std::move(name);
    return object;
}

Object Object::Reference(ObjectRef number)
{
    Object object(Kind::Reference);
    object.m_reference = number;
    return object;
}

// The copy owns an array and dictionary of its own; copying their elements comes back here for
// nested values.
Object::Object(const Object &other)
    : m_kind(other.m_kind), m_boolean(other.m_boolean), m_integer(other.m_integer), m_real(other.m_real),
      m_text(other.m_text), m_bytes(other.m_bytes), m_reference(other.m_reference),
      m_array(other.m_array ? std::make_unique<Array>(*other.m_array) : nullptr),
      m_dictionary(other.m_dictionary ? std::make_unique<Dictionary>(*other.m_dictionary) : nullptr)
{
}

// A moved-from value is null, never an array or dictionary without its payload.
Object::Object(Object &&other) noexcept
{
    // The members start at their null defaults, and the swap hands those to `other`.
    swap(other);
}

Object &Object::operator=(const Object &other)
{
    // The copy is made before anything changes, so an exception leaves this value intact and
    // self-assignment works.
    Object copy(other);
    swap(copy);
    return *this;
}

Object &Object::operator=(Object &&other) noexcept
{
    // Moving a value into itself also works: `taken` holds the payload while this value is null,
    // then gives it back.
    Object taken(std::move(other));
    swap(taken);
    return *this;
}

void Object::swap(Object &other) noexcept
{
    // A new field must be added here as well as to the copy constructor, or moves and assignments
    // would lose it.
    std::swap(m_kind, other.m_kind);
    std::swap(m_boolean, other.m_boolean);
    std::swap(m_integer, other.m_integer);
    std::swap(m_real, other.m_real);
    m_text.swap(other.m_text);
    m_bytes.swap(other.m_bytes);
    std::swap(m_reference, other.m_reference);
    m_array.swap(other.m_array);
    m_dictionary.swap(other.m_dictionary);
}

Object::~Object() = default;

Dictionary::Dictionary(const std::string &type)
{
    if (!type.empty())
        (*this)["Type"] = Object::Name(type);
}

Object &Dictionary::operator[](const std::string &key)
{
    // The position is the size before the append. For a known key emplace changes nothing and
    // answers the old position. The returned reference holds until another new key is added, which
    // may reallocate the entries.
    const auto [at, added] = m_index.emplace(key, m_entries.size());
    if (added)
        m_entries.push_back({key, Object()});
    return m_entries[at->second].value;
}

} // namespace pdf
