#pragma once
// The values a PDF file is made of: `Object` holds one value of one of ten kinds, `Array` a sequence
// of them and `Dictionary` keyed entries in the order their keys were first set. Copies are deep.
// How each kind is written is in objectwriter.h.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pdf {

// The number of an indirect object; every object is written with generation 0. 0 stands for none.
using ObjectRef = uint32_t;

class Array;
class Dictionary;

class Object {
public:
    enum class Kind : int {
        Null = 0,
        Boolean = 1,
        Integer = 2,
        Real = 3,
        String = 4,     // a literal string: bytes in parentheses
        ByteString = 5, // bytes written as hexadecimal digits in angle brackets
        Array = 6,
        Dictionary = 7,
        Name = 8,
        Reference = 9,
    };

    // The null value.
    Object() = default;
    Object(Array array);
    Object(Dictionary dictionary);
    static Object Boolean(bool value);
    static Object Integer(int32_t value);
    static Object Real(double value);
    static Object String(std::string bytes);
    static Object ByteString(std::vector<uint8_t> bytes);
    // A name without its slash.
    static Object Name(std::string name);
    static Object Reference(ObjectRef number);

    Object(const Object &other);
    Object(Object &&other) noexcept;
    Object &operator=(const Object &other);
    Object &operator=(Object &&other) noexcept;
    ~Object();

    Kind GetKind() const { return m_kind; }
    // The payload of the value's kind; the other fields are empty (false, 0, no bytes, nullptr).
    bool BooleanValue() const { return m_boolean; }
    int32_t IntegerValue() const { return m_integer; }
    double RealValue() const { return m_real; }
    // The bytes of a string or a name.
    const std::string &Text() const { return m_text; }
    const std::vector<uint8_t> &Bytes() const { return m_bytes; }
    ObjectRef ReferenceValue() const { return m_reference; }
    const Array *ArrayValue() const { return m_array.get(); }
    const Dictionary *DictionaryValue() const { return m_dictionary.get(); }

private:
    explicit Object(Kind kind) : m_kind(kind) {}
    void swap(Object &other) noexcept;

    Kind m_kind = Kind::Null;
    bool m_boolean = false;
    int32_t m_integer = 0;
    double m_real = 0;
    std::string m_text;
    std::vector<uint8_t> m_bytes;
    ObjectRef m_reference = 0;
    std::unique_ptr<Array> m_array;
    std::unique_ptr<Dictionary> m_dictionary;
};

class Array {
public:
    Array() = default;
    Array(std::initializer_list<Object> elements) : m_elements(elements) {}

    void Append(Object value) { m_elements.push_back(std::move(value)); }
    const std::vector<Object> &Elements() const { return m_elements; }

private:
    std::vector<Object> m_elements;
};

class Dictionary {
public:
    struct Entry {
        std::string key; // without the slash
        Object value;
    };

    // With a non-empty type name the first entry is `Type` with that name as a name value; an empty
    // type name gives a dictionary without `Type`.
    explicit Dictionary(const std::string &type = std::string());

    // The value under `key`, found through the key index; a missing key is appended with a null
    // value. Assigning to the answer replaces the value where the entry stands.
    Object &operator[](const std::string &key);

    // In the order the keys were first set.
    const std::vector<Entry> &Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
};

} // namespace pdf
