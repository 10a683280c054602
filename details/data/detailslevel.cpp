/*
 * Picks the document's field definitions for a level and returns them by reference; the subjects
 * level falls through to the item fields.
 */
#include "details/data/detailslevel.h"

#include "document/document.h"

CDetailsFields &LevelDetailFields(CTheDocument &document, DetailsLevel level)
{
    switch (level) {
    case DetailsLevel::Families:
        return *document.GetFamilyDetailFields();
    case DetailsLevel::Folders:
        return *document.GetFolderDetailFields();
    case DetailsLevel::Subjects:
        break;
    }
    return *document.GetItemDetailFields();
}
