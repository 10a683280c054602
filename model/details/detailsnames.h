#pragma once
// The name parts, e-mail, id, height and sort fields of an object's details, found by special role
// or else by the customary field names (compared without regard to case), and the splitting and
// proper-casing of names.
#include "model/details/detailsfields.h"
#include "model/details/detailsvalues.h"
#include "platform/text/cstring.h"

#include <optional>
#include <vector>

// The value of the first-name field; else the first name split from the whole-name field, the
// "firstname" or "first name" field, or the "name" field; else empty.
CString GetFirstName(const CDetailsFields &fields, const CDetailsValues &values);
// The same with the last name and the names "lastname", "last name" and "surname".
CString GetLastName(const CDetailsFields &fields, const CDetailsValues &values);
// The same with the middle name and the names "middlename" and "middle name".
CString GetMiddleName(const CDetailsFields &fields, const CDetailsValues &values);
// The three name parts of many objects' values under one set of fields, each as GetFirstName,
// GetMiddleName and GetLastName give it; the fields a part is read from are found once.
class NameParts {
public:
    enum class Part { First, Middle, Last };
    // Where one part is read from, in turn: its own field; the whole-name field, when the value
    // splits; a field of the part's names; the field named "name", when the value splits.
    struct Source {
        std::optional<CString> own, whole, named, nameField;
    };

    explicit NameParts(const CDetailsFields &fields);
    CString First(const CDetailsValues &values) const;
    CString Middle(const CDetailsValues &values) const;
    CString Last(const CDetailsValues &values) const;

private:
    Source m_first, m_middle, m_last;
};
// The ids of the fields the three name parts may be read from; a change of any other field's
// value leaves them as they were.
std::vector<CString> GetNameSourceFields(const CDetailsFields &fields);

// The id of the field, or empty: e-mail by role or named "email" or "e-mail"; id by role or named
// "id" or "unique"; height by role or named "height"; sort by role only.
CString GetEmailField(const CDetailsFields &fields);
CString GetIdField(const CDetailsFields &fields);
CString GetHeightField(const CDetailsFields &fields);
CString GetSortField(const CDetailsFields &fields);
// The text of the object's e-mail or id value; empty when there is no such field.
CString GetEmailText(const CDetailsFields &fields, const CDetailsValues &values);
CString GetIdText(const CDetailsFields &fields, const CDetailsValues &values);

// Splits a name at spaces into first name, middle names and last name; a last name keeps the
// surname prefixes before it ("Van Dyke", "la Cruz"). Middle names are appended to `middle`,
// which two-word names leave as it was. False for fewer than two words, the outputs unchanged.
bool SplitFullName(const CString &fullName, CString &first, CString &middle, CString &last);

// Each word (a run of letters) in lower case with its first letter, and the letter after a
// leading "Mc", in upper case: "MCDONALD jr" gives "McDonald Jr".
CString ToProperCase(const CString &text);
