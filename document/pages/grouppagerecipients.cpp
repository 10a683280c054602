// Who receives copies of a group page, and the comparison of name rows.
#include "document/pages/grouppagerecipients.h"

#include "document/document.h"
#include "document/orders/preordertexts.h"

namespace {

// A text not yet in `to` starts at 0, so repeated calls add up: 1 copy and then 2 under the same
// text give 3.
void addCopies(std::map<CString, int> &to, const std::map<CString, int> &counts)
{
    for (const auto &[text, copies] : counts)
        to[text] += copies;
}

} // namespace

GroupPageRecipients GetGroupPageRecipients(CTheDocument &document, const CString &pageId, int mode)
{
    const DescriptionPair description = document.GetGroupPageDescription(pageId);
    const CGroupCopies copies = document.GetGroupPageCopies(pageId);
    const int effective = (mode >= 0 && mode <= 2) ? mode : int(copies.CopiesFrom);

    GroupPageRecipients recipients;
    switch (effective) {
    case 0: {
        const CGroupNames rows = document.GetGroupPageNames(pageId);
        for (UINT r = 0; r < rows.GetRowCount(); ++r)
            for (const CGroupNames::POSITION &place : rows.GetRow(r).Positions) {
                // A subject named in two places gets 2 copies.
                if (place.Type == CGroupNames::POSITION::TypeSubject)
                    recipients.bySubject[place.SubjectKey][CString()] += 1;
                else
                    recipients.nameless[CString()] += 1;
            }
        break;
    }
    case 1:
        for (const CString &subject : document.GetFolderItems(document.GetGroupPageFolder(pageId)))
            recipients.bySubject[subject][CString()] += 1;
        break;
    case 2: {
        const CString &subType = description.second;
        // A subject is listed only if one of its components passes the filter. Counts from several
        // matching components merge by version, and the component text is not kept.
        for (const CString &subject : document.GetFolderItems(document.GetGroupPageFolder(pageId)))
            for (const auto &[text, counts] : GetGroupOrderComponents(document, CObjectID(2, subject)))
                if (subType.IsEmpty() || text.CompareNoCase(subType) == 0)
                    addCopies(recipients.bySubject[subject], counts);
        break;
    }
    default:
        // The -1 is the page's own setting, since a mode of -1 from the caller has already been
        // replaced by it. With 5 explicit and 2 extra copies, -1 gives 7 and a setting of 3 gives
        // 5.
        recipients.nameless[CString()] = copies.ExplicitCopies + (effective == -1 ? copies.ExtraCopies : 0);
        break;
    }
    return recipients;
}

bool GroupRowsEqual(const CGroupNames &a, const CGroupNames &b)
{
    // Must come first, because the loop indexes both lists by the row count of `a`.
    if (a.GetRowCount() != b.GetRowCount())
        return false;
    for (UINT r = 0; r < a.GetRowCount(); ++r) {
        const CGroupNames::ROW &ra = a.GetRow(r), &rb = b.GetRow(r);
        if (ra.Description != rb.Description || ra.Type != rb.Type || ra.Positions.size() != rb.Positions.size())
            return false;
        for (size_t p = 0; p < ra.Positions.size(); ++p) {
            const CGroupNames::POSITION &pa = ra.Positions[p], &pb = rb.Positions[p];
            if (pa.Type != pb.Type || pa.Prefix != pb.Prefix || pa.Suffix != pb.Suffix)
                return false;
            // The types are already known to be equal, so testing one side is enough. Text and
            // subject key count only for the type that uses them; a differing value in the unused
            // field does not make the rows unequal.
            if (pa.Type == CGroupNames::POSITION::TypeText && pa.Text != pb.Text)
                return false;
            if (pa.Type == CGroupNames::POSITION::TypeSubject && pa.SubjectKey != pb.SubjectKey)
                return false;
        }
    }
    return true;
}
