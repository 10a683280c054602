#pragma once
// The detail-field definitions of one level of a job (the job itself, folders, items, families or
// images): an ordered set with look-ups by id, by name without regard to case and by special role.
// Copies share their data until one of them changes.
#include "foundation/archive/archive.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"

#include <map>
#include <memory>
#include <string_view>
#include <vector>

// Value types of a detail field.
enum DetailValueType {
    DetailText = 0,
    DetailInteger = 1,
    DetailReal = 2,
    DetailDate = 3,
    DetailCurrency = 4,
    DetailYesNo = 5,
    DetailGraphic = 6,
};

// Special roles of a detail field; at most one field of a set has each.
enum DetailSpecial {
    SpecialNone = 0,
    SpecialWholeName = 1,
    SpecialFirstName = 2,
    SpecialLastName = 3,
    SpecialMiddleName = 4,
    SpecialBirthdate = 5,
    SpecialUnique = 6,
    SpecialOrder = 7,
    SpecialPassword = 8,
    SpecialEmail = 9,
    SpecialHeight = 10,
    SpecialSort = 11,
};

struct CDetailsField {
    // Where the definition was made: 2 the job, 1 a season, workspace or account, 0 none of these.
    // Not stored in job files; definitions read from one have 2.
    int scope = 2;
    CString id;            // detail values are keyed by it
    CString name;          // unique in a set without regard to case
    int type = DetailText; // DetailValueType
    CString extra1;        // stored and compared, not interpreted here
    CString extra2;
    int special = SpecialNone; // DetailSpecial
    CString value;             // filled by the database store; neither stored in job files nor compared

    // Compares everything but the value text.
    friend bool operator==(const CDetailsField &a, const CDetailsField &b);
    friend bool operator!=(const CDetailsField &a, const CDetailsField &b) { return !(a == b); }
};

class CDetailsFields {
public:
    CDetailsFields();

    int GetCount() const { return int(m_data->fields.size()); }
    // Raises std::out_of_range for an index outside the set.
    const CDetailsField &GetAt(int index) const;

    // By id; Lookup raises CMyException E_INVALIDARG for an id the set does not hold.
    bool Contains(const CString &id) const;
    const CDetailsField &Lookup(const CString &id) const;
    // By name without regard to case; LookupKey raises CMyException E_INVALIDARG for a name the set
    // does not hold, FindKey answers null for it.
    bool ContainsKey(const CString &name) const;
    const CDetailsField &LookupKey(const CString &name) const;
    const CDetailsField *FindKey(const CString &name) const;
    // By special role (never 0).
    bool ContainsNumber(int special) const;
    const CDetailsField &LookupNumber(int special) const;

    // Appends a copy. A name already present (without regard to case) or a non-zero special already
    // present raises CMyException E_INVALIDARG and leaves the set unchanged.
    void Add(const CDetailsField &field);
    // A copy of this set with the field added when neither its name nor its non-zero special is
    // present yet; this set is unchanged.
    CDetailsFields With(const CDetailsField &field) const;
    // Raises CMyException E_INVALIDARG for an absent id.
    void Remove(const CString &id);
    // Raises std::out_of_range for an index outside the set.
    void RemoveAt(int index);
    // Each definition of `other` in its order replaces this set's definitions of the same id and of
    // the same name, and goes to the end.
    void Merge(const CDetailsFields &other);
    void Clear();

    // The same definitions in the same order.
    friend bool operator==(const CDetailsFields &a, const CDetailsFields &b);
    friend bool operator!=(const CDetailsFields &a, const CDetailsFields &b) { return !(a == b); }

private:
    struct Data {
        Data() = default;
        // A deep copy whose indexes point at the copied definitions.
        Data(const Data &other);
        Data &operator=(const Data &) = delete;

        std::vector<std::unique_ptr<CDetailsField>> fields;
        std::map<CString, CDetailsField *, IdLess> byId;
        // Upper-cased names, shorter ones first and those of one length by code unit: an order
        // nobody walks, in which most names differ by their lengths and the rest are compared in
        // place rather than in Qt.
        struct NameLess {
            bool operator()(const CString &a, const CString &b) const
            {
                const int length = a.GetLength();
                if (length != b.GetLength())
                    return length < b.GetLength();
                const auto units = [length](const CString &name) {
                    return std::u16string_view(reinterpret_cast<const char16_t *>(name.qstring().constData()),
                                               size_t(length));
                };
                return units(a) < units(b);
            }
        };
        std::map<CString, CDetailsField *, NameLess> byName;
        std::map<int, CDetailsField *> bySpecial;  // non-zero specials only
    };

    // Gives this handle its own copy of the data when it is shared.
    void detach();
    bool canAdd(const CDetailsField &field, const CString &upperName) const;
    // The place of a definition the set holds.
    size_t indexOf(const CDetailsField *field) const;
    void eraseAt(size_t index);

    std::shared_ptr<Data> m_data;
};

// Stored form: schema word 0x0100, the count, then per definition a schema word 0x0100, the bare id,
// the name, the type, the two extra texts and the special. Reading replaces the set; definitions
// read before a failure stay in it.
void ReadDetailsFields(Archive &ar, CDetailsFields &fields);
void WriteDetailsFields(Archive &ar, const CDetailsFields &fields);
