#pragma once
// Detail text templates: the texts that windows, reports and pages show for an object, made from
// its detail values.
//
//   {a|b|c}       b when a expands to a non-empty text, else c (a and b may be in double quotes,
//                 with "" for a quote); "{{" is "{", a "{" without a later "}" stays
//   @name         the value of the field of that name (or pseudo-field, see ResolveDetailField),
//                 the name ending at a blank or one of !~@#$%^&()[]{}\|:;,.<>?/+ or a line end
//   @"name" @<name>  the same for a name that holds such characters; no pseudo-fields
//   @@            "@"
//   @<>[, ]       (the whole template) the name text and every value, separated by ", "
#include "model/details/details.h"
#include "platform/text/cstring.h"
#include "platform/com/variant.h"

#include <string_view>
#include <vector>

struct DetailFieldRef {
    const CDetailsField *field = nullptr; // the set's field that answers the reference, or none
    CString id;                           // that field's id, or empty
    int special = SpecialNone;            // the pseudo-field's role, or 0
};

// Whether the name is the given ASCII name of the same length, compared without regard to case as
// QString compares names (unit by unit, case-folded).
bool SameLengthNameIs(const CString &name, std::string_view candidate);

// An unquoted reference that is a pseudo-field name ("name", "firstname", "surname", "email",
// "height", ... compared without regard to case) stands for the field of that special role when
// there is one; otherwise the reference names a field without regard to case.
DetailFieldRef ResolveDetailField(const CString &reference, bool quoted, const CDetailsFields &fields);

// The text a reference gives for the object: a text, empty, or the error value E_INVALIDARG for a
// reference to no field. Without a field, the name-part pseudo-fields give the parts of the name,
// "firstinitial", "lastinitial" and "middleinitial" their first letters, and "name" and "key" the
// name and key texts when those are given. Graphic fields give empty.
Variant GetFieldText(const CString &reference, bool quoted, const CDetailsFields &fields, const CDetailsValues &values,
                     const CString *nameText, const CString *keyText);

// The template expanded for the object.
CString FormatDetailsText(const CString &text, const CDetailsFields &fields, const CDetailsValues &values);
// The same, where the references "name" and "key" fall back to the two texts.
CString FormatDetailsTextEx(const CString &text, const CDetailsFields &fields, const CDetailsValues &values,
                            const CString &nameText, const CString &keyText);

// A template read once and its references looked up once in a set of fields, for expanding it for
// many objects of that set: each expansion gives what FormatDetailsText (with the texts,
// FormatDetailsTextEx) gives. The fields must outlive the template and stay unchanged.
class DetailsTextTemplate {
public:
    DetailsTextTemplate(const CString &text, const CDetailsFields &fields);
    ~DetailsTextTemplate();
    DetailsTextTemplate(DetailsTextTemplate &&) noexcept;
    DetailsTextTemplate &operator=(DetailsTextTemplate &&) noexcept;

    // The template expanded for the object; "name" and "key" fall back to the texts when given.
    CString Expand(const CDetailsValues &values, const CString *nameText = nullptr,
                   const CString *keyText = nullptr) const;
    // The same expansion appended to `out`, for a caller that builds a longer text.
    void AppendTo(QString &out, const CDetailsValues &values, const CString *nameText = nullptr,
                  const CString *keyText = nullptr) const;
    // Whether a reference of the template, also within a choice, is answered by the field of that
    // id, or the template lists every value.
    bool RefersTo(const CString &fieldId) const;

private:
    struct Part;
    const CDetailsFields *m_fields;
    bool m_listAll = false;
    std::vector<Part> m_parts;
};

// False for a reference to no field; else true, with the stored value copied to `value` when it
// is not empty.
bool GetDetailValueByName(const CDetails &details, const CString &reference, bool quoted, VARIANT &value);
// The same with the value of GetFieldText (without name and key texts).
bool GetDetailTextByName(const CDetails &details, const CString &reference, bool quoted, VARIANT &value);
