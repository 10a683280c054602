// CDetailsFoldersView, drops of the data pages' blocks: subjects are filed into folders, related to
// them, made members of a family or a new family of a set; families are filed into folders.
#include "details/folders/detailsfoldersview.h"

#include "controls/widgets/mytreectrl.h"
#include "app/mainframe.h"
#include "details/data/detailsdragdata.h"
#include "foundation/events/events.h"

#include <QMimeData>
#include <QScopeGuard>

namespace {

// Indexes of the dropped formats among the application's clipboard formats.
constexpr int kSubjectIdsFormat = 1;
constexpr int kFamilyIdsFormat = 2;

QString formatName(int index)
{
    return QString::fromLatin1(kClipboardFormatNames[index]);
}

} // namespace

struct CDetailsFoldersView::DropTarget {
    enum Kind { TopLevel, Folder, Set, Family } kind = TopLevel;
    CString id;
};

// No item, "All" and "Folders" are the top level; subjects also take family sets (with
// "Families") and families, families only folders.
bool CDetailsFoldersView::dropTargetAt(const CPoint &point, bool subjects, DropTarget &target)
{
    QTreeWidgetItem *item = m_tree->HitTest(QPoint(point.x, point.y));
    target = DropTarget();
    if (!item || item == m_all || item == m_folders)
        return true;
    if (const CString *folder = m_folderMap.Id(item)) {
        target = {DropTarget::Folder, *folder};
        return true;
    }
    if (!subjects)
        return false;
    if (const CString *set = m_setMap.Id(item)) {
        target = {DropTarget::Set, *set};
        return true;
    }
    if (const CString *family = m_familyMap.Id(item)) {
        target = {DropTarget::Family, *family};
        return true;
    }
    return false;
}

DWORD CDetailsFoldersView::OnDragEnter(QWidget *window, const QMimeData *data, DWORD keyState, CPoint point)
{
    return OnDragOver(window, data, keyState, point);
}

void CDetailsFoldersView::OnDragLeave(QWidget *)
{
    m_tree->SelectDropTarget(nullptr);
}

DWORD CDetailsFoldersView::OnDragOver(QWidget *, const QMimeData *data, DWORD keyState, CPoint point)
{
    const bool ctrl = keyState & MK_CONTROL;
    DWORD effect = DROPEFFECT_NONE;
    if (data->hasFormat(formatName(kSubjectIdsFormat)))
        effect = ctrl && (keyState & MK_SHIFT) ? DROPEFFECT_LINK : ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    else if (data->hasFormat(formatName(kFamilyIdsFormat)))
        effect = ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    QTreeWidgetItem *item = m_tree->HitTest(QPoint(point.x, point.y));
    m_tree->SelectDropTarget(item == m_all || item == m_folders ? nullptr : item);
    return effect;
}

bool CDetailsFoldersView::OnDrop(QWidget *, const QMimeData *data, DWORD dropEffect, CPoint point)
{
    const auto unhighlight = qScopeGuard([this] { m_tree->SelectDropTarget(nullptr); });
    const bool subjects = data->hasFormat(formatName(kSubjectIdsFormat));
    if (!subjects && !data->hasFormat(formatName(kFamilyIdsFormat)))
        return false;
    DropTarget target;
    if (!dropTargetAt(point, subjects, target))
        return false;
    // The whole block is read before anything changes.
    DetailsDragData drop;
    if (!ReadDetailsDragData(data->data(formatName(subjects ? kSubjectIdsFormat : kFamilyIdsFormat)), drop))
        return false;
    // Dropping on the folder the page showed changes nothing.
    if (drop.sourceFamily.IsEmpty() && !drop.sourceFolder.IsEmpty() && target.kind == DropTarget::Folder &&
        drop.sourceFolder == target.id)
        return false;
    CTheDocument *document = GetDocument();
    // A move takes the objects out of the folder the page showed; their home folder follows when it
    // was that folder.
    const bool moveOut = dropEffect == DROPEFFECT_MOVE && !drop.sourceFolder.IsEmpty();
    const CString newHome = target.kind == DropTarget::Folder ? target.id : CString();
    if (!subjects) {
        for (const CString &family : drop.ids) {
            if (!document->FamilyExists(family))
                continue;
            if (target.kind == DropTarget::Folder)
                document->AddFamilyToFolder(family, target.id);
            if (moveOut) {
                const bool homeWasSource = document->GetFamilyHomeFolder(family) == drop.sourceFolder;
                document->RemoveFamilyFromFolder(family, drop.sourceFolder);
                if (homeWasSource)
                    document->SetFamilyHomeFolder(family, newHome);
            }
        }
        return true;
    }
    IdList collected;
    for (const CString &subject : drop.ids) {
        if (!document->ItemExists(subject))
            continue;
        if (target.kind == DropTarget::Set || target.kind == DropTarget::Family) {
            collected.push_back(subject);
        } else if (dropEffect == DROPEFFECT_LINK) {
            if (target.kind == DropTarget::TopLevel)
                document->ClearItemRelationships(subject);
            else if (document->GetItemHomeFolder(subject) != target.id)
                document->SetItemRelatedFolder(subject, target.id);
        } else {
            if (target.kind == DropTarget::Folder)
                document->AddItemToFolder(subject, target.id);
            if (moveOut) {
                const bool homeWasSource = document->GetItemHomeFolder(subject) == drop.sourceFolder;
                document->RemoveItemFromFolder(subject, drop.sourceFolder);
                document->RemoveItemRelationship(subject, drop.sourceFolder);
                if (homeWasSource)
                    document->SetItemHomeFolder(subject, newHome);
            }
        }
    }
    // A set makes one family of the subjects found in the job; none makes no empty family.
    if (target.kind == DropTarget::Set && !collected.isEmpty()) {
        m_reselect = m_tree->GetSelectedItem();
        m_adding = true;
        const auto added = qScopeGuard([this] { m_adding = false; });
        document->CreateFamilyFromMembers(target.id, CString(), collected, CDetailsValues());
    }
    if (target.kind == DropTarget::Family)
        for (const CString &subject : collected)
            document->AddFamilyMember(target.id, subject);
    return true;
}
