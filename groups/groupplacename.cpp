#include "groups/groupplacename.h"

#include "document/document.h"
#include "model/details/detailstext.h"

namespace {

// Adds a text field and its value under the name, unless the job has a field of that name.
void addField(CDetailsFields &fields, CDetailsValues &values, const char16_t *name, const CString &text)
{
    if (fields.ContainsKey(CString(name)))
        return;
    CDetailsField field;
    field.id = CString(name);
    field.name = CString(name);
    field.type = DetailText;
    fields.Add(field);
    values.Set(field.id, Variant(text));
}

CString joined(const CString &prefix, const CString &name, const CString &suffix)
{
    CString text = name;
    if (!prefix.IsEmpty())
        text = prefix + CString(u" ") + text;
    if (!suffix.IsEmpty())
        text = text + CString(u" ") + suffix;
    return text;
}

} // namespace

CString GroupPlaceName(CTheDocument &document, const CGroupNames::POSITION &position, const CString &nameFormat)
{
    if (position.Type == CGroupNames::POSITION::TypeText)
        return position.Text;
    if (position.Type != CGroupNames::POSITION::TypeSubject || position.SubjectKey.IsEmpty() ||
        !document.ItemExists(position.SubjectKey))
        return CString();
    CDetailsFields fields = *document.GetItemDetailFields();
    CDetailsValues values = document.GetItemDetails(position.SubjectKey);
    if (nameFormat.IsEmpty()) {
        CString name = FormatDetailsText(CString(u"@name"), fields, values);
        if (name.IsEmpty())
            name = FormatDetailsText(CString(u"@firstname @lastname"), fields, values);
        return joined(position.Prefix, name, position.Suffix);
    }
    addField(fields, values, u"name-prefix", position.Prefix);
    addField(fields, values, u"name-suffix", position.Suffix);
    addField(fields, values, u"{prefix}", position.Prefix);
    addField(fields, values, u"{suffix}", position.Suffix);
    return FormatDetailsText(nameFormat, fields, values);
}
