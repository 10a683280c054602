// CRetouchPage: the image strip's contents, its order and the marks of its cells.
#include "orders/retouch/retouchpage.h"

#include "document/document.h"

#include <algorithm>

using namespace retouch;

namespace {

// The image id of a cell: its data up to the first tab.
CString cellImage(const COwnerCellCtl &strip, int index)
{
    const CString data = strip.GetCellValue(index).toText();
    // A cell whose image has no package codes holds no tab, so its whole data is the id; "12",
    // tab, "A" gives "12".
    const int tab = data.Find(kCellCodeSeparator);
    return tab < 0 ? data : data.Left(tab);
}

// The indexes of the marked cells, in cell order.
std::vector<int> markedCells(const COwnerCellCtl &strip)
{
    std::vector<int> cells;
    for (int index = 0; index < strip.GetCellCount(); ++index) {
        // The search result replaces the loop index, so the loop jumps from mark to mark. The -1
        // must leave at once: the increment would turn it into 0 and start the walk again without
        // end.
        index = strip.GetNextMarkedCell(index).index;
        if (index == -1)
            break;
        cells.push_back(index);
    }
    return cells;
}

// What the strip order reads of one image.
struct StripImage {
    CString id;
    bool ordered = false; // an item of the order uses it
    bool matched = false;
    CObjectID target;
    CString targetName;
    PoseSet poses;
    int number = 0;
};

// Whether a comes before b among the images of one order.
bool compareStripImages(const StripImage &a, const StripImage &b)
{
    // Images the order uses come first whatever their match state, so an ordered but unmatched
    // image precedes a matched one that no item uses.
    if (a.ordered != b.ordered)
        return a.ordered;
    if (a.matched != b.matched)
        return a.matched;
    if (a.matched) {
        if (a.target != b.target) {
            if (const int names = a.targetName.CompareNoCase(b.targetName))
                return names < 0;
        } else if (a.poses.empty() != b.poses.empty()) {
            // Within one target, images with poses precede those without.
            return !a.poses.empty();
        } else if (a.poses.size() != b.poses.size() || !std::equal(a.poses.begin(), a.poses.end(), b.poses.begin())) {
            // Differing pose sets compare element by element from their smallest pose; a set that
            // is the beginning of the other comes first.
            return std::lexicographical_compare(a.poses.begin(), a.poses.end(), b.poses.begin(), b.poses.end());
        }
    }
    return a.number < b.number;
}

} // namespace

IdList CRetouchPage::targetImages(const CObjectID &target)
{
    if (target.type == kImageTarget)
        return IdList{target.id};
    // An unresolved target contributes no cells, and the document is not asked about it.
    return IsUnresolved(target) ? IdList() : GetDocument()->GetObjectImages(target);
}

IdList CRetouchPage::SortImages(const CString &orderKey, const IdList &imageIds)
{
    CTheDocument &document = *GetDocument();
    const auto order = m_orders.find(orderKey);
    std::vector<StripImage> images;
    images.reserve(size_t(imageIds.size()));
    for (const CString &id : imageIds) {
        StripImage image;
        image.id = id;
        // An order key without an entry in the table leaves this false for each image, so matching
        // and image number alone decide the order.
        image.ordered = order != m_orders.end() && order->second.GetImagePackages().count(id) != 0;
        image.matched = document.IsImageMatched(id);
        // An unmatched image keeps the default target, name and poses; the comparison reads these
        // only when both images are matched.
        if (image.matched) {
            image.target = document.GetMatchTarget(document.GetImageMatchKey(id));
            image.targetName = document.GetObjectName(image.target);
            image.poses = document.GetImagePose(id);
        }
        image.number = document.GetImageNumber(id);
        images.push_back(std::move(image));
    }
    // Images that tie keep the sequence they arrived in, which for the strip is the id order of
    // the set built from the selection.
    std::stable_sort(images.begin(), images.end(), compareStripImages);
    IdList sorted;
    for (const StripImage &image : images)
        sorted.append(image.id);
    return sorted;
}

void CRetouchPage::OnSelectionChanged()
{
    if (!m_grid || !m_strip)
        return;
    // The set makes an image appear once per order even when several selected requests, or an
    // order row and its own request row, lead to it. An image wanted by two orders still gets a
    // cell under each.
    std::map<CString, std::set<CString, IdLess>> images;
    for (int row = m_grid->GetNextSelectedRow(-1); row != -1; row = m_grid->GetNextSelectedRow(row)) {
        const RowKey key = rowKey(row);
        std::set<CString, IdLess> &orderImages = images[key.orderKey];
        auto add = [&](const CRetouchRequest &request) {
            for (const CString &image : targetImages(request.target))
                orderImages.insert(image);
        };
        if (!key.IsOrderRow()) {
            add(FindRequest(key.orderKey, key.listKey));
            continue;
        }
        // An order row stands for all its requests, so selecting it alone fills the strip as
        // selecting each of its request rows would.
        const auto order = m_orders.find(key.orderKey);
        if (order != m_orders.end())
            for (const auto &entry : order->second.GetRequests())
                add(entry.second);
    }
    // The previous redraw state is kept and put back at the end, so a caller that had already
    // switched redrawing off does not find it on again.
    const bool wasOn = m_strip->EnableRedraw(false);
    m_strip->RemoveAllCells();
    for (const auto &[orderKey, ids] : images) {
        const auto order = m_orders.find(orderKey);
        for (const CString &id : SortImages(orderKey, IdList(ids.begin(), ids.end()))) {
            // The codes follow in their set's sorted order: image 12 with codes B and A becomes
            // "12", tab, "A", tab, "B". The id has to stay in front, because cellImage cuts at the
            // first tab.
            CString data = id;
            if (order != m_orders.end()) {
                const auto codes = order->second.GetImagePackages().find(id);
                if (codes != order->second.GetImagePackages().end())
                    for (const CString &code : codes->second)
                        data += CString(kCellCodeSeparator) + code;
            }
            const int index = m_strip->InsertCell(m_strip->GetCellCount(), nullptr, Variant(data)).index;
            // RemoveAllCells dropped the cells with their marks, so each new cell takes its mark
            // from m_marks by image id.
            const auto mark = m_marks.find(id);
            if (mark != m_marks.end() && mark->second)
                m_strip->SetCellMark(index, true);
        }
    }
    m_strip->EnableRedraw(wasOn);
}

void CRetouchPage::OwnerCellClicked(COwnerCellCtl *ctl, UINT, int index)
{
    if (ctl != m_strip || index < 0 || index >= ctl->GetCellCount())
        return;
    const bool marked = ctl->GetCellMark(index) != 0;
    // The mark is stored by image id but set on the clicked cell alone; a cell of the same image
    // under another order takes it up at the next rebuild.
    m_marks[cellImage(*ctl, index)] = !marked;
    ctl->SetCellMark(index, !marked);
}

void CRetouchPage::OwnerCellDblClicked(COwnerCellCtl *ctl, int)
{
    if (ctl == m_strip)
        OnEditImage();
}

IdList CRetouchPage::GetMarkedImages() const
{
    IdList images;
    if (!m_strip)
        return images;
    // Only cells now on the strip count; an image marked earlier whose rows are no longer selected
    // is left out.
    for (int index : markedCells(*m_strip))
        images.append(cellImage(*m_strip, index));
    return images;
}

void CRetouchPage::OnImageRetouched(const CString &imageId)
{
    if (!m_strip)
        return;
    for (int index : markedCells(*m_strip))
        if (cellImage(*m_strip, index) == imageId) {
            m_strip->RedrawCellAfter(index, kRetouchedRedrawDelay);
            return;
        }
}
