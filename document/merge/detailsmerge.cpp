/*
 * Applies one numbered merge rule to a set of detail values or to a single text, and reports
 * whether the existing side changed so that a caller can skip storing an equal result.
 */
#include "document/merge/detailsmerge.h"

bool MergeDetailValues(int rule, const CDetailsFields &fields, CDetailsValues &existing, const CDetailsValues &incoming)
{
    switch (rule) {
    case 0:
        // Rule 0 stops here if a single value exists; otherwise it goes on as rule 1 does.
        if (!existing.IsEmpty())
            return false;
        [[fallthrough]];
    case 1: {
        // Compared before the assignment, which would make both sides equal.
        const bool same =
            existing.GetCount() == incoming.GetCount() &&
            std::equal(existing.begin(), existing.end(), incoming.begin(),
                       [](const auto &a, const auto &b) { return a.first == b.first && a.second == b.second; });
        existing = incoming;
        return !same;
    }
    case 2:
    case 3: {
        bool changed = false;
        for (int i = 0; i < fields.GetCount(); ++i) {
            const CString &id = fields.GetAt(i).id;
            const VARIANT &value = incoming.Get(id);
            if (value.vt == VT_EMPTY)
                continue;
            const VARIANT &current = existing.Get(id);
            // With A=1 and B blank, incoming A=5 and B=7 give A=1, B=7 under rule 2 but A=5, B=7
            // under rule 3.
            if (rule == 2 && current.vt != VT_EMPTY)
                continue;
            if (Variant(value) == current)
                continue;
            existing.Set(id, value);
            changed = true;
        }
        return changed;
    }
    default:
        return false;
    }
}

bool MergeDetailText(int rule, CString &existing, const CString &incoming)
{
    bool take = false;
    switch (rule) {
    case 0:
        take = existing.IsEmpty();
        break;
    case 1:
        take = true;
        break;
    case 2:
        take = existing.IsEmpty() && !incoming.IsEmpty();
        break;
    case 3:
        take = !incoming.IsEmpty();
        break;
    default:
        break;
    }
    if (!take || existing == incoming)
        return false;
    existing = incoming;
    return true;
}
