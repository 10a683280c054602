/*
 * Gathers per-list duplicate ids in the order the lists are read, then joins them into one warning
 * text on request.
 */
#include "model/joblist.h"

#include <algorithm>

void DuplicateIdsReport::Add(const char *sourceFile, const std::vector<CString> &ids)
{
    // A list entered without ids would make IsEmpty() false and give Text() a line naming none.
    if (ids.empty())
        return;
    List list{CString(sourceFile), {}};
    for (const CString &id : ids)
        if (std::find(list.ids.begin(), list.ids.end(), id) == list.ids.end())
            list.ids.push_back(id);
    m_lists.push_back(std::move(list));
}

CString DuplicateIdsReport::Text() const
{
    CString text;
    for (const List &list : m_lists) {
        // The break goes before each later line, so the text never ends in one.
        if (!text.IsEmpty())
            text += u'\n';
        text += CString(u"More than one record bears the same id in ") + list.sourceFile + CString(u": ");
        for (size_t i = 0; i < list.ids.size(); ++i)
            text += (i == 0 ? CString(u"\"") : CString(u", \"")) + list.ids[i] + CString(u"\"");
    }
    return text;
}
