#pragma once
// Sort orders: up to four keys, each naming what to sort by and in which direction, plus a
// flag and a number whose meaning lies with the sort's users. Records embed and store them; the
// users read the keys and order their objects.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"

#include <array>

struct CSortKey {
    // 0 no key; 1 and 2 two kinds of detail field the user defines; from 256 the sort class's own
    // key types (CObjectsSort::GetExtraTypeCount of them).
    LONG Type = 0;
    // A second selector, 0 or 1.
    LONG By = 0;
    // The field's name, or for the class's own key types one of its field tokens.
    CString Field;
    bool Ascending = true;
};

class CObjectsSort {
public:
    static constexpr int KeyCount = 4;
    static constexpr LONG FirstExtraType = 256;

    virtual ~CObjectsSort() = default;
    CObjectsSort() = default;
    CObjectsSort(const CObjectsSort &) = default;
    CObjectsSort &operator=(const CObjectsSort &) = default;

    // Flag true, number 0, every key the default key.
    virtual void Reset();
    // The sort class's own key types and their fields; the base class has none.
    virtual int GetExtraTypeCount() const { return 0; }
    virtual CString GetExtraTypeName() const { return {}; }
    virtual int GetExtraFieldCount() const { return 0; }
    virtual CString GetExtraFieldName(int /*index*/) const { return {}; }
    virtual CString GetExtraFieldToken(int /*index*/) const { return {}; }

    // Sets a key from the values a database row holds: a type that is neither 0 to 2 nor one of
    // the class's own types becomes 0, and so does a selector other than 0 or 1.
    void LoadKey(int index, LONG type, LONG by, const CString &field, bool ascending);

    // Flags, numbers and every key's Type, By, Field (case-sensitive) and Ascending.
    friend bool operator==(const CObjectsSort &a, const CObjectsSort &b);
    friend bool operator!=(const CObjectsSort &a, const CObjectsSort &b) { return !(a == b); }

    bool flag = true;
    LONG number = 0;
    std::array<CSortKey, KeyCount> keys;
};

class CItemsSort : public CObjectsSort {};

class CFamiliesSort : public CObjectsSort {};

// The production queue's sort: one own key type, "Pack", with ten fields.
class CQueueSort : public CItemsSort {
public:
    int GetExtraTypeCount() const override { return 1; }
    CString GetExtraTypeName() const override;
    int GetExtraFieldCount() const override;
    CString GetExtraFieldName(int index) const override;
    CString GetExtraFieldToken(int index) const override;
};

// Stored form: schema word, flag, number, a reserved word and the four keys (each a schema word and
// its type, then field and direction only for a type above 0). By is not stored: reading keeps the
// By values, and the field and direction of keys stored with no type, that the sort had.
void ReadObjectsSort(Archive &ar, CObjectsSort &sort);
void WriteObjectsSort(Archive &ar, const CObjectsSort &sort);
