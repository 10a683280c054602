#pragma once
// The context of one copy or merge of a job into the open one: the run's options and the maps from
// source objects to the target objects they became, which every topic copy reads and fills in a fixed
// order (folders before subjects before families before images ...). Also the translation of one
// level's detail-field definitions, and the process-wide merge options of the setup dialog.
// Field maps hold field names, not ids: a job-file target gives a new definition its id only when the
// level is stored, so each copy finds the target field by name after the definitions are stored.
#include "model/joblist.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"

#include <map>
#include <set>

class CDetailsFields;

struct MergeData {
    // Source id to target id (or key to key), ids ordered by IdLess; each key keeps its rank, so a
    // look-up reads the id asked once.
    using IdMap = std::map<IdKey, CString, IdLess>;
    using IdSet = std::set<CString, IdLess>;
    // Source field id to field name.
    using FieldMap = std::map<IdKey, CString, IdLess>;
    // Match text to target id, texts compared without regard to case.
    using TextMap = std::map<CString, CString, NoCaseLess>;

    // The topics of a run (`scope`).
    enum Scope : UINT32 {
        kImages = 0x1, // images and their matches
        kOrders = 0x2, // pre-orders and orders
        kOffer = 0x4,  // the offer and its products
        kEverything = 0xFF,
    };

    MergeData(BYTE matchExisting, INT32 newKeys, BYTE option, UINT32 scope)
        : matchExisting(matchExisting), newKeys(newKeys), option(option), scope(scope)
    {
    }

    bool copiesImages() const { return (scope & kImages) != 0; }
    bool copiesOrders() const { return (scope & kOrders) != 0; }
    bool copiesOffer() const { return (scope & kOffer) != 0; }
    // A copied folder, subject, family or family set is stored without its key (the target makes one).
    bool renewsKeys() const { return newKeys == 1; }

    // The target object a source object became: type 1 `folders`, 2 `items`, 4 `families`, 5
    // `type5`, 6 `images`, 7 `type7`, 9 `preOrderSets`; the same type with the mapped id. An id no
    // copy translated is entered with an empty value and answers an empty id. Any other type raises
    // std::invalid_argument "Invalid object type in merge data::mapped()".
    CObjectID mapped(const CObjectID &source);
    // The value of the id in one of the maps; empty, and nothing entered, when it has none.
    template <class Map> static CString find(const Map &map, const CString &id)
    {
        const auto found = map.find(id);
        return found == map.end() ? CString() : found->second;
    }

    // 0: every copied object is created anew; 1: a copy first looks for the same object in the target
    // and updates it.
    BYTE matchExisting;
    // 1: copied objects get new keys; any other value keeps the source keys.
    INT32 newKeys;
    // The commands pass "match image keys" (1: source images are matched to target images by key);
    // read by the image copy only.
    BYTE option;
    // Scope bits: what the run copies besides the structure. Every copy reads them so.
    UINT32 scope;

    FieldMap jobFields;
    IdMap folderText;     // source folder id to its match text
    TextMap folderByText; // match text to target folder id
    IdMap folders;        // type 1
    IdSet newFolders;     // target folders the run created
    FieldMap folderFields;
    IdMap items;    // type 2
    IdSet newItems; // made empty; no copy fills it
    FieldMap itemFields;
    IdMap familySetText;     // source family-set id to its name
    TextMap familySetByText; // name to target family-set id
    IdMap familySets;
    std::map<CString, IdMap, IdLess> familyTextBySet;     // source set id: source family id to identity text
    std::map<CString, TextMap, IdLess> familyByTextBySet; // target set id: identity text to target family id
    IdMap families;                                       // type 4
    IdSet newFamilies;                                    // target families the run created
    FieldMap familyFields;
    IdMap images; // type 6
    IdMap imageViewSets;
    IdMap type7; // customers
    IdMap type5;
    IdMap preOrderSets; // type 9; the empty key stands for pre-orders in no set
    IdMap groupPages;
    IdMap queueType5; // composite-page keys, read by the queue copy
    IdMap orderMap;   // source pre-order key to target pre-order key
    IdMap backgrounds;
    IdMap masks;
};

// Translates one level's definitions of a source job into the target's (`target` changes in place),
// filling `map` with source field id to the name the values go to in the target. Per source field:
// a target field of the same name (without regard to case) takes it under the source's spelling. Else
// for a database target (`databaseTarget`, field ids shared across the database's jobs): a target
// field of the same id takes it under that field's name; otherwise the source field is added as it
// is, its role cleared when the target uses that role already. Else for a job-file target: a target
// field of the same non-zero role takes it; otherwise a copy of the source field with an empty id is
// added (the store gives it an id when the level is stored). True when a definition was added.
bool MapDetailFields(const CDetailsFields &source, CDetailsFields &target, MergeData::FieldMap &map,
                     bool databaseTarget);

// The merge options, one set for the whole run of the program (not kept in the profile), edited by the
// merge setup dialog.
struct MergeOptions {
    // How details and labels of an existing target object take the source's (MergeDetailValues): 0
    // only when the object has none, 1 replace all, 2 fill blank fields, 3 every non-blank value.
    int detailsMode = 2;
    // Read by the image copy: which images become primary.
    int primaryImageMode = 0;
    // Where the pre-orders of the source's default pre-order set go; 3 into a new set named
    // `preOrderSetName`.
    int preOrderSetMode = 0;
    // In a merge, with `preOrderSetMode` not 3, the default set goes into the set named
    // `preOrderSetName` (an existing one of that name, else a new one).
    bool usePreOrderSet = false;
    CString preOrderSetName;

    // Stores the details mode; a value outside 0 to 3 is stored as 0.
    void SetDetailsMode(int mode);

    // The program's options.
    static MergeOptions &Current();
};
