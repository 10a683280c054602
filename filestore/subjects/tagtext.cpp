/*
 * Converts tag sets to and from their stored text.
 */
#include "filestore/subjects/tagtext.h"

namespace gqv {

TagSet SplitTags(const CString &text)
{
    TagSet tags;
    // Splitting an empty text would yield one empty piece, and so an empty tag.
    if (text.IsEmpty())
        return tags;
    for (const QString &piece : text.qstring().split(QLatin1Char('\t')))
        tags.insert(CString(piece));
    return tags;
}

CString JoinTags(const TagSet &tags)
{
    CString text;
    for (const CString &tag : tags) {
        if (&tag != &*tags.begin())
            text += u'\t';
        text += tag;
    }
    return text;
}

} // namespace gqv
