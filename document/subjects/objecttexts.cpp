/*
 * Stateless helpers that expand tag templates for an object, build its sort key and resolve
 * references to detail fields.
 */
#include "document/subjects/objecttexts.h"

#include "document/documentruntime.h"
#include "document/subjects/fieldtext.h"
#include "document/subjects/objectinfosource.h"
#include "platform/text/wconv.h"

CString TagTemplate(const CDetailsTags &tags, int slot)
{
    const CDetailsTag &tag = tags.entries[size_t(slot)];
    return tag.useDefault ? CString() : tag.text;
}

CString ExpandObjectTemplate(CTheDocument &document, const CObjectID &object, const CString &templateText,
                             const CString &imageId)
{
    const std::unique_ptr<CInfoSource> source =
        MakeObjectInfoSource(document, object, imageId.IsEmpty() ? nullptr : &imageId);
    return ExpandFieldText(*source, templateText);
}

CString ObjectSortKey(const CString &sortText, const CString &name, const CString &key, bool withKey)
{
    if (withKey)
        return MakeLeadingNumberSortKey(sortText, name, key);
    return MakeLeadingNumberSortKey(sortText.IsEmpty() ? name : sortText, CString(), CString());
}

const CDetailsField *FindFieldReference(const CDetailsFields &fields, const CString &reference)
{
    if (reference.IsEmpty())
        return nullptr;
    if (fields.ContainsKey(reference))
        return &fields.LookupKey(reference);
    // A field whose name is a number has already won above. Text without a leading number converts
    // to 0 and fails the range test; "3" gives the third field, at index 2.
    const int position = _wtoi(reference);
    return position >= 1 && position <= fields.GetCount() ? &fields.GetAt(position - 1) : nullptr;
}

ReferenceText SplitReferenceText(const CString &text)
{
    const int percent = text.Find(u'%');
    if (percent < 0)
        return {text, CString()};
    // Later percent signs stay in the value: "a%b%c" splits into "a" and "b%c".
    return {text.Left(percent), text.Mid(percent + 1)};
}
