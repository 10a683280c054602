/*
 * Keeps the one registered wizard factory and turns an accepted face arrangement into name rows
 * that replace the group's stored ones. A factory must be registered before NameRowsFromFaces can
 * do anything.
 */
#include "groups/names/groupnamesfaceswizard.h"

#include "document/document.h"

namespace {

// Made on the first call, so another file's static initializer can register before this file's own
// statics exist.
GroupNamesFacesWizardFactory &Factory()
{
    static GroupNamesFacesWizardFactory factory;
    return factory;
}

} // namespace

GroupNamesFacesWizardFactory RegisterGroupNamesFacesWizard(GroupNamesFacesWizardFactory factory)
{
    // After the swap the parameter holds the replaced factory, which is what gets returned.
    std::swap(Factory(), factory);
    return factory;
}

bool HasGroupNamesFacesWizard()
{
    return bool(Factory());
}

CGroupNames RowsFromFaceArrangement(CTheDocument &document, const std::vector<GroupNamesFacesWizard::Row> &rows)
{
    CGroupNames names;
    names.Clear();
    for (const GroupNamesFacesWizard::Row &row : rows) {
        const UINT index = names.AddRow(row.text, 0);
        for (const CString &code : row.keyCodes) {
            // Made anew for each face and added even when no subject is found, so codes "A", "",
            // "B" give three places in their order.
            CGroupNames::POSITION position;
            const CString subjectId = code.IsEmpty() ? CString() : document.FindItemByKey(code);
            if (!subjectId.IsEmpty()) {
                position.Type = CGroupNames::POSITION::TypeSubject;
                position.SubjectKey = subjectId;
            }
            names.AddPosition(index, position);
        }
    }
    return names;
}

bool NameRowsFromFaces(CTheDocument &document, const CString &groupId, const CString &imageId, QWidget *parent)
{
    if (!Factory())
        return false;
    const std::unique_ptr<GroupNamesFacesWizard> wizard = Factory()(document, groupId, imageId, parent);
    // A factory that answers null counts as a cancel.
    if (!wizard || !wizard->DoModal())
        return false;
    document.SetGroupPageRow(groupId, RowsFromFaceArrangement(document, wizard->GetArrangement()));
    return true;
}
