#include "groups/images/groupimagesview.h"

#include "document/document.h"
#include "foundation/events/events.h"
#include "groups/groupidhash.h"
#include "groups/images/groupimagedrop.h"

#include <algorithm>
#include <cstring>
#include <vector>

CGroupImagesView::CGroupImagesView(CTheDocument *document, QWidget *parent) : CImagesView(document, true, parent)
{
    OnCommand(ID_MAKE_PRIMARY, [this] { OnMakePrimary(); });
    OnUpdate(ID_MAKE_PRIMARY, [this](ui::CmdUI &cmd) { cmd.Enable(CanMakePrimary()); });
}

void CGroupImagesView::ShowGroup(const CString &groupId)
{
    m_mode = ModeGroup;
    m_groupId = groupId;
    RefreshList();
}

void CGroupImagesView::ShowNothing()
{
    m_mode = ModeNothing;
    RefreshList();
}

IdList CGroupImagesView::GetImageIds()
{
    CTheDocument *document = GetDocument();
    switch (m_mode) {
    case ModeAll:
        return document->GetImages(-1);
    case ModeUnallocated: {
        // The groups' lists once, rather than each image's groups: a job has far fewer groups.
        std::vector<CGroupImages> lists;
        int entries = 0;
        for (const CString &groupId : document->GetGroupPages()) {
            lists.push_back(document->GetGroupPageImages(groupId));
            entries += lists.back().GetCount();
        }
        // The grouped ids in an open-addressed table of their hashes, at most half full: a hashed
        // set would allocate a node for each of them. Each slot holds the id's characters, which the
        // lists kept above hold, so a look-up reads no group entry; ids that share their characters
        // with the image list's, as those the program hands round do, are equal without comparing.
        struct Slot {
            uint hash = 0;
            int size = 0;
            const QChar *text = nullptr;
        };
        size_t capacity = 1;
        while (capacity < 2 * size_t(entries))
            capacity *= 2;
        const size_t mask = capacity - 1;
        std::vector<Slot> grouped(capacity);
        for (const CGroupImages &images : lists)
            for (int i = 0; i < images.GetCount(); ++i) {
                const QString &id = images[i].ImageID.qstring();
                const uint hash = GroupIdHash(id);
                size_t at = hash & mask;
                while (grouped[at].text)
                    at = (at + 1) & mask;
                grouped[at] = {hash, id.size(), id.constData()};
            }
        const auto isGrouped = [&](const CString &id) {
            const QString &text = id.qstring();
            const uint hash = GroupIdHash(text);
            for (size_t at = hash & mask; grouped[at].text; at = (at + 1) & mask) {
                const Slot &slot = grouped[at];
                if (slot.hash == hash && slot.size == text.size() &&
                    (slot.text == text.constData() ||
                     std::memcmp(slot.text, text.constData(), size_t(slot.size) * sizeof(QChar)) == 0))
                    return true;
            }
            return false;
        };
        // Filtered in place: the list's entries are allocated one by one, so a new list would
        // allocate every loose image again.
        IdList ids = document->GetImages(-1);
        ids.erase(std::remove_if(ids.begin(), ids.end(), isGrouped), ids.end());
        return ids;
    }
    case ModeGroup: {
        const CGroupImages images = document->GetGroupPageImages(m_groupId);
        m_primaryId = images.GetPrimary().ImageID;
        IdList ids;
        for (int i = 0; i < images.GetCount(); ++i)
            ids.push_back(images[i].ImageID);
        return ids;
    }
    default:
        return {};
    }
}

bool CGroupImagesView::IncludesImage(const CString &imageId)
{
    if (m_mode == ModeAll)
        return true;
    return m_mode == ModeUnallocated && GetDocument()->GetImageGroupPages(imageId).isEmpty();
}

CString CGroupImagesView::GetDragSource()
{
    return m_mode == ModeGroup ? m_groupId : CString();
}

bool CGroupImagesView::RemoveImages(const IdList &imageIds)
{
    if (m_mode == ModeAll)
        return false;
    if (m_mode != ModeGroup)
        return true;
    CTheDocument *document = GetDocument();
    CGroupImages images = document->GetGroupPageImages(m_groupId);
    if (imageIds.contains(m_primaryId) && FindImage(images, m_primaryId) >= 0)
        m_primaryId.Empty();
    if (RemoveFirstEntries(images, imageIds) > 0)
        document->SetGroupPageImage(m_groupId, images);
    return true;
}

CImagesView::SortKey CGroupImagesView::ImageSortKey(const CString &imageId)
{
    constexpr int kPrimaryRank = -1;
    SortKey key = CImagesView::ImageSortKey(imageId);
    if (m_mode == ModeGroup && !m_primaryId.IsEmpty() && imageId == m_primaryId)
        key.rank = kPrimaryRank;
    return key;
}

void CGroupImagesView::OnJobClosed()
{
    m_mode = ModeNothing;
    RefreshList();
    CImagesView::OnJobClosed();
}

int CGroupImagesView::OnEvent(EventSource *source, Event &event)
{
    // Any group's images matter: the images in no group depend on every group.
    if (EventAs<GroupImagesChangedEvent>(event)) {
        RefreshList();
    } else if (auto *removed = EventAs<RemoveGroupEvent>(event)) {
        if (m_mode == ModeGroup && removed->id == m_groupId)
            ShowNothing();
        // A deleted group's images are in no group now.
        else if (m_mode == ModeUnallocated)
            RefreshList();
    }
    return CImagesView::OnEvent(source, event);
}

bool CGroupImagesView::CanMakePrimary()
{
    if (m_mode != ModeGroup || GetList().GetCellCount() <= 1)
        return false;
    const IdList selected = GetSelectedIds();
    return selected.size() == 1 && GetCellText(0) != selected.front();
}

void CGroupImagesView::OnMakePrimary()
{
    if (!CanMakePrimary())
        return;
    const CString imageId = GetSelectedIds().front();
    CTheDocument *document = GetDocument();
    CGroupImages images = document->GetGroupPageImages(m_groupId);
    MoveToFront(images, FindImage(images, imageId));
    m_primaryId = imageId;
    document->SetGroupPageImage(m_groupId, images);
    SelectImage(GetCellText(0));
}
