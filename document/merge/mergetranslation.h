#pragma once
// Source ids translated through the maps of a merge run for the records that name them. An id the
// run did not translate is left out, never turned into an empty id: an empty id in a selection
// stands for every folder or subject.
#include "document/merge/mergedata.h"
#include "model/details/detailsfields.h"
#include "model/details/detailsvalues.h"
#include "model/subjects/itemsset.h"

class CTheDocument;

// The map's value for the id; empty when the map has none.
inline CString TranslatedId(const MergeData::IdMap &map, const CString &id)
{
    const auto it = map.find(id);
    return it == map.end() ? CString() : it->second;
}

// The ids in their order, each translated; untranslated ids are left out, empty ids stay empty.
template <class Ids> Ids TranslatedIds(const Ids &ids, const MergeData::IdMap &map)
{
    Ids out;
    for (const CString &id : ids) {
        const CString to = id.IsEmpty() ? id : TranslatedId(map, id);
        if (id.IsEmpty() || !to.IsEmpty())
            out.insert(out.end(), to);
    }
    return out;
}

// The selection with its folder ids (included, excluded, the first further set) translated through
// `folders`, its subject ids (included, excluded, the second further set) and labelled subjects
// through `items`; the flag and number are kept.
CItemsSet TranslatedItemsSet(const CItemsSet &items, const MergeData &data);

// The source values of the mapped fields under the ids of this job's fields of those names
CDetailsValues TranslateDetailValues(CTheDocument &document, CTheDocument &source, const MergeData::FieldMap &fields,
                                     const CDetailsFields &sourceFields, const CDetailsFields &target,
                                     const CDetailsValues &values);
