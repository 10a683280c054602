/*
 * Picks the document's field set that belongs to a details level, and loads the text shown for an
 * undefined field.
 */
#include "details/detailslevel.h"

#include "app/appstrings.h"
#include "document/document.h"
#include "platform/ui/strings.h"

namespace {
constexpr UINT IDS_UNDEFINED_FIELD = 1365;
}

CDetailsFields &LevelDetailFields(CTheDocument &document, DetailsLevel level)
{
    switch (level) {
    case DetailsLevel::Families:
        return *document.GetFamilyDetailFields();
    case DetailsLevel::Folders:
        return *document.GetFolderDetailFields();
    case DetailsLevel::Subjects:
        // Subjects take the final return, as would a value outside the enum.
        break;
    }
    return *document.GetItemDetailFields();
}

CString UndefinedFieldText()
{
    StartApp();
    return ui::LoadString(IDS_UNDEFINED_FIELD);
}
