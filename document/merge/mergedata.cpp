/*
 * Translates source objects and detail-field definitions into the target's during a job merge, and
 * holds the merge options. Definitions are mapped by name first, then by id for a database target
 * or by role for a job file, and added only when nothing fits.
 */
#include "document/merge/mergedata.h"

#include "model/details/detailsfields.h"

#include <stdexcept>

CObjectID MergeData::mapped(const CObjectID &source)
{
    IdMap *map = nullptr;
    switch (source.type) {
    case 1:
        map = &folders;
        break;
    case 2:
        map = &items;
        break;
    case 4:
        map = &families;
        break;
    case 5:
        map = &type5;
        break;
    case 6:
        map = &images;
        break;
    case 7:
        map = &type7;
        break;
    case 9:
        map = &preOrderSets;
        break;
    default:
        throw std::invalid_argument("Invalid object type in merge data::mapped()");
    }
    // Indexing enters an empty value for an unknown id, so a later reader must test the value, not
    // whether the key is present.
    return CObjectID(source.type, (*map)[source.id]);
}

bool MapDetailFields(const CDetailsFields &source, CDetailsFields &target, MergeData::FieldMap &map,
                     bool databaseTarget)
{
    bool added = false;
    for (int i = 0; i < source.GetCount(); ++i) {
        const CDetailsField &field = source.GetAt(i);
        // The target grows during the loop, so a source field can also match one added for an
        // earlier source field.
        if (target.ContainsKey(field.name)) {
            map[field.id] = field.name;
        } else if (databaseTarget) {
            if (target.Contains(field.id)) {
                map[field.id] = target.Lookup(field.id).name;
                continue;
            }
            CDetailsField copy = field;
            // Two fields must not share a role; the copy stays as an ordinary field.
            if (copy.special != SpecialNone && target.ContainsNumber(copy.special))
                copy.special = SpecialNone;
            target.Add(copy);
            map[field.id] = field.name;
            added = true;
        } else if (field.special != SpecialNone && target.ContainsNumber(field.special)) {
            map[field.id] = target.LookupNumber(field.special).name;
        } else {
            CDetailsField copy = field;
            copy.id = CString();
            target.Add(copy);
            map[field.id] = field.name;
            added = true;
        }
    }
    return added;
}

void MergeOptions::SetDetailsMode(int mode)
{
    // For example, 3 is kept, while 4 and -1 both become 0.
    detailsMode = mode >= 0 && mode <= 3 ? mode : 0;
}

MergeOptions &MergeOptions::Current()
{
    static MergeOptions options;
    return options;
}
