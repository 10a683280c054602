/*
 * Adds up the page copies in the recipients table by walking its per-subject counts and its
 * group-wide ones, changing neither.
 */
#include "print/groupcopies.h"

int SumAll(const GroupCopiesTable &table)
{
    int sum = 0;
    for (const auto &[subject, counts] : table.bySubject)
        for (const auto &[name, count] : counts)
            sum += count;
    for (const auto &[name, count] : table.nameless)
        sum += count;
    return sum;
}

int SumVersion(const GroupCopiesTable &table, const CString &version)
{
    int sum = 0;
    // The group-wide map is keyed with case, yet a version is named without it.
    for (const auto &[name, count] : table.nameless)
        if (name.CompareNoCase(version) == 0) {
            sum = count;
            break;
        }
    // A subject without this version adds nothing, and find, unlike operator[], leaves no new
    // entry behind.
    for (const auto &[subject, counts] : table.bySubject) {
        const auto found = counts.find(version);
        if (found != counts.end())
            sum += found->second;
    }
    return sum;
}
