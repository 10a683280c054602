#pragma once
// The four rules by which incoming detail values, texts and id sets meet those an object already has,
// shared by the details import and the job copy and merge: 0 take the incoming only when there is
// nothing yet, 1 replace, 2 fill only what is blank, 3 update with everything incoming that is not
// blank. Another rule changes nothing.
#include "model/details/detailsfields.h"
#include "model/details/detailsvalues.h"
#include "platform/text/cstring.h"

// Merges `incoming` into `existing` by the rule; rules 2 and 3 go field by field over `fields` (by
// id; values of ids without a definition are left alone). True when `existing` changed.
bool MergeDetailValues(int rule, const CDetailsFields &fields, CDetailsValues &existing,
                       const CDetailsValues &incoming);

// Merges a text (a label, a home folder id) by the rule, the whole text counting as one field. True
// when `existing` changed (case-sensitive).
bool MergeDetailText(int rule, CString &existing, const CString &incoming);

// Merges a set of ids by the rule; rule 2 takes the incoming set when the existing one is empty and
// the incoming one is not, rule 3 adds every incoming id. True when `existing` changed.
template <class Set> bool MergeIdSets(int rule, Set &existing, const Set &incoming)
{
    const Set before = existing;
    switch (rule) {
    case 0:
        if (existing.empty())
            existing = incoming;
        break;
    case 1:
        existing = incoming;
        break;
    case 2:
        if (existing.empty() && !incoming.empty())
            existing = incoming;
        break;
    case 3:
        existing.insert(incoming.begin(), incoming.end());
        break;
    default:
        break;
    }
    return existing != before;
}
