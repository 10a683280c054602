#pragma once
// A profile section's settings as one table: each row names its key once with the member of the
// settings record that holds it, and one function loads and one saves every row, so that loading and
// saving cannot name different keys. Numbers and texts are profile integers and strings, flags the
// integers 0 and 1 (any non-zero value reads as true), characters their code; a value of another
// kind is read and written by the row's own two functions.
#include "platform/text/cstring.h"
#include "platform/settings/profile.h"

#include <cstddef>

namespace profile {

// The record type of a member pointer: RecordOf<&Settings::Path> is Settings.
template <class Member> struct MemberRecord;
template <class Record, class Value> struct MemberRecord<Value Record::*> {
    using type = Record;
};
template <auto member> using RecordOf = typename MemberRecord<decltype(member)>::type;

template <class Record> struct Field {
    // Reads the value into `record`, a missing one from `fallback`; writes it from `record`.
    using Reader = void (*)(LPCWSTR section, LPCWSTR key, Record &record, const Record &fallback);
    using Writer = void (*)(LPCWSTR section, LPCWSTR key, const Record &record);

    constexpr Field(const char16_t *key, bool Record::*flag) : key(key), flag(flag) {}
    // A stored number above `last`, compared unsigned (so a negative one too), reads as 0; a
    // negative `last` takes every number as stored.
    constexpr Field(const char16_t *key, int Record::*number, int last = -1) : key(key), number(number), last(last) {}
    constexpr Field(const char16_t *key, CString Record::*text) : key(key), text(text) {}
    constexpr Field(const char16_t *key, char16_t Record::*character) : key(key), character(character) {}
    constexpr Field(const char16_t *key, Reader read, Writer write) : key(key), read(read), write(write) {}

    const char16_t *key;
    bool Record::*flag = nullptr;
    int Record::*number = nullptr;
    int last = -1;
    CString Record::*text = nullptr;
    char16_t Record::*character = nullptr;
    Reader read = nullptr;
    Writer write = nullptr;
    bool readOnly = false; // saving leaves the stored value as it is
};

// The row, read as its kind reads and never written.
template <class Record> constexpr Field<Record> ReadOnly(Field<Record> field)
{
    field.readOnly = true;
    return field;
}

// Loads the rows in table order (a row's reader may use the rows above it). `fallback` may be
// `record` itself: a missing value then keeps what the record holds.
template <class Record, std::size_t N>
void LoadFields(LPCWSTR section, const Field<Record> (&table)[N], Record &record, const Record &fallback)
{
    for (const Field<Record> &f : table) {
        if (f.flag) {
            record.*f.flag = GetProfileInt(section, f.key, fallback.*f.flag ? 1 : 0) != 0;
        } else if (f.number) {
            const UINT stored = GetProfileInt(section, f.key, fallback.*f.number);
            record.*f.number = f.last >= 0 && stored > UINT(f.last) ? 0 : int(stored);
        } else if (f.text) {
            record.*f.text = GetProfileString(section, f.key, fallback.*f.text);
        } else if (f.character) {
            record.*f.character = char16_t(GetProfileInt(section, f.key, fallback.*f.character));
        } else {
            f.read(section, f.key, record, fallback);
        }
    }
}

template <class Record, std::size_t N>
void SaveFields(LPCWSTR section, const Field<Record> (&table)[N], const Record &record)
{
    for (const Field<Record> &f : table) {
        if (f.readOnly)
            continue;
        if (f.flag)
            WriteProfileInt(section, f.key, record.*f.flag ? 1 : 0);
        else if (f.number)
            WriteProfileInt(section, f.key, record.*f.number);
        else if (f.text)
            WriteProfileString(section, f.key, record.*f.text);
        else if (f.character)
            WriteProfileInt(section, f.key, record.*f.character);
        else
            f.write(section, f.key, record);
    }
}

// Every number row with a `last` set back to 0 when it holds a value beyond it (as loading does).
template <class Record, std::size_t N> void ClampNumbers(const Field<Record> (&table)[N], Record &record)
{
    for (const Field<Record> &f : table)
        if (f.number && f.last >= 0 && UINT(record.*f.number) > UINT(f.last))
            record.*f.number = 0;
}

} // namespace profile
