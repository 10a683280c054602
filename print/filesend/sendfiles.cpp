/*
 * Gathers the files that go with a job into one ordered list: images, then graphics, then
 * templates. CollectSendFiles adds the first two itself, with a NameCheck for each, and passes the
 * same vector to Templates, which appends to it. Templates follows the document's queues, item
 * sheets and pages to template keys, and its done-lists keep a key met again from adding its file
 * twice. Problems are raised as exceptions, so a caller gets a complete list or none.
 */
#include "print/filesend/sendfiles.h"

#include "document/document.h"
#include "foundation/text/pathtexts.h"
#include "groups/page/grouppage.h"
#include "model/objectid.h"
#include "packs/queues/queuedpages.h"
#include "print/filesend/sendexceptions.h"
#include "templates/designs.h"

#include <map>

namespace {

constexpr DWORD kFolderObject = 1;
constexpr DWORD kSubjectObject = 2;
constexpr DWORD kFamilyObject = 4;
constexpr int kAllImages = 0;
constexpr int kImagesInUse = 1;

// Job "Smith", folder "#Images" and a path ending in "\a.jpg" give "Smith#Images\a.jpg"; the
// source folder is dropped, which is why equal file names can collide.
CString innerName(const CString &jobName, const char *folder, const CString &path)
{
    return jobName + CString(folder) + CString(u"\\") + GetFileName(path);
}

// The files of one inner folder by name: a second file of the same name (without regard to case)
// from another path is refused, the same path again is sent once.
class NameCheck {
public:
    // True when the path is new.
    bool Add(const CString &path)
    {
        const CString name = GetFileName(path).qstring().toCaseFolded();
        // emplace leaves an existing entry alone, so place is the first path seen under this name.
        // With "x\A.jpg" stored, "y\a.JPG" folds to the same key but differs in path and throws.
        const auto [place, added] = m_paths.emplace(name, path);
        if (!added && place->second != path)
            throw SameFileName(place->second, path);
        return added;
    }

private:
    // Case-folded file name to the first path that had it.
    std::map<CString, CString> m_paths;
};

// Template collection with its done-lists.
class Templates {
public:
    // The job name and the list are held by reference and must outlive this object.
    Templates(CTheDocument &document, const CString &jobName, std::vector<SendFile> &files)
        : m_document(document), m_jobName(jobName), m_files(files)
    {
    }

    void Collect()
    {
        // Without designs no template is added and no error is raised.
        CDesigns *designs = m_document.GetDesigns();
        if (!designs)
            return;
        // The item sheets follow the pages of each queue. From the second queue on, their keys are
        // already in the done-lists and add nothing, so the repetition affects neither the list
        // nor its order.
        for (const CString &queue : m_document.GetQueueKeys()) {
            for (const CString &page : m_document.FindQueuePages(queue))
                queuePage(*designs, m_document.GetQueueEntry(page));
            itemSheets(*designs);
        }
        // With no queues the loop above never runs, so the item sheets get their pass here.
        if (m_document.GetQueueKeys().isEmpty())
            itemSheets(*designs);
        // The plates the laid-out pack pages draw in their holes, beside those their entries name.
        for (const CString &plate : GetQueuedObjectKeys(m_document, true))
            take(designs->GetSet(CDesigns::AllPackPlates), plate, m_plates);
        for (const CString &page : m_document.GetCompositePages()) {
            const CCompositeDesigns &d = m_document.GetCompositePage(page).First.Designs;
            take(designs->GetCompositePages(), d.PageLayout, m_pageTemplates);
            // Block and main block come from one template set and share a done-list, so a page
            // using one key for both adds its file once.
            take(designs->GetCompositeBlocks(), d.BlockLayout, m_blocks);
            take(designs->GetCompositeBlocks(), d.MainBlockLayout, m_blocks);
            take(designs->GetCompositeBoards(), d.BoardLayout, m_boards);
        }
        for (const CString &page : m_document.GetGroupPages())
            take(designs->GetGroups(), m_document.GetGroupPageVersion(page).base.PageLayout, m_pageTemplates);
    }

private:
    using DoneList = std::set<CString, IdLess>;

    void add(const CString &path) { m_files.push_back({path, innerName(m_jobName, "#Templates", path)}); }

    // Takes a key from a set: an empty or done key is passed over, a key the set lacks raises.
    void take(CTemplateSet &set, const CString &key, DoneList &done)
    {
        if (key.IsEmpty() || done.count(key))
            return;
        // The check comes before the path is asked for, so a key the set lacks ends the whole
        // collection instead of leaving a gap in the job.
        if (!set.Contains(key))
            throw MissingTemplate(key);
        add(set.GetFilePath(key));
        done.insert(key);
    }

    void queuePage(CDesigns &designs, const CQueueEntry &entry)
    {
        // Stays empty for a sheet whose design does not use a layout; take then passes over it,
        // and such a sheet adds nothing.
        CString plate;
        if (entry.kind == CQueueEntry::KindSheet) {
            const CSheetDesigns &sheet = entry.sheetDesigns;
            if (sheet.Design.Flags & CSheetDesign::UsesLayout) {
                plate = sheet.Item;
                take(designs.GetSheetLayouts(), sheet.Design.Layout, m_sheetLayouts);
            }
        } else {
            plate = entry.item;
            layout(designs, entry.layout);
        }
        take(designs.GetSet(CDesigns::AllPackPlates), plate, m_plates);
    }

    // A pack layout and, the first time its file is met, the component files it names.
    void layout(CDesigns &designs, const CString &key)
    {
        if (key.IsEmpty() || m_layouts.count(key))
            return;
        CTemplateSet &set = designs.GetPackLayouts();
        if (!set.Contains(key))
            throw MissingTemplate(key);
        const CString path = set.GetFilePath(key);
        m_layouts.insert(key);
        // m_layouts remembers keys, m_components file paths. If two layout keys name one file, the
        // second key gets past the first check but stops here, with the file and its components
        // already listed.
        if (!m_components.insert(path).second)
            return;
        add(path);
        std::vector<CString> components;
        set.GetComponentFiles(components, key);
        // A component shared by several layouts is added for the first of them only.
        for (const CString &component : components)
            if (m_components.insert(component).second)
                add(component);
    }

    void itemSheets(CDesigns &designs)
    {
        for (const CString &key : m_document.GetItemSheets()) {
            const CSheetDesigns sheet = m_document.GetItemSheet(key);
            if (sheet.Design.Flags & CSheetDesign::UsesLayout)
                take(designs.GetSheetLayouts(), sheet.Design.Layout, m_sheetLayouts);
            // Unlike a queued sheet, an item sheet has its plate taken whether or not its design
            // uses a layout.
            take(designs.GetSet(CDesigns::AllPackPlates), sheet.Item, m_plates);
        }
    }

    CTheDocument &m_document;
    const CString &m_jobName;
    std::vector<SendFile> &m_files;
    DoneList m_layouts, m_plates, m_sheetLayouts, m_pageTemplates, m_blocks, m_boards;
    std::set<CString> m_components; // file paths, compared with case
};

} // namespace

std::set<CString> CollectImagesInUse(CTheDocument &document)
{
    const ImageKeySet queued = GetQueuedImages(document, true);
    std::set<CString> images(queued.begin(), queued.end());
    IdList setKeys = document.GetPreOrderSets();
    // Pre-orders are also asked for under an empty set key, ahead of the document's own sets.
    setKeys.prepend(CString());
    std::set<CObjectID, CObjectIDLess> objects;
    for (const auto &[type, ids] :
         {std::pair{kSubjectObject, document.GetItems()}, std::pair{kFamilyObject, document.GetFamilies()},
          std::pair{kFolderObject, document.GetFolders()}})
        for (const CString &id : ids)
            for (const CString &setKey : setKeys)
                if (document.HasPreOrders(CObjectID(type, id), setKey)) {
                    // One set with a pre-order is enough to bring the object in, so the remaining
                    // sets are not asked.
                    objects.insert(CObjectID(type, id));
                    break;
                }
    for (const CObjectID &object : objects) {
        for (const CString &image : document.GetObjectImages(object))
            images.insert(image);
        // The whole home folder counts as in use, including images not matched to the object; an
        // object without a home folder adds just its matched images.
        const CString folder = document.GetObjectHomeFolder(object);
        if (!folder.IsEmpty())
            for (const CString &image : document.GetFolderImages(folder))
                images.insert(image);
    }
    for (const CString &page : document.GetGroupPages()) {
        const ImageKeySet shown = CGroupPage(&document, {page, 0}, CString()).GetUsedImages();
        images.insert(shown.begin(), shown.end());
    }
    return images;
}

std::vector<SendFile> CollectSendFiles(CTheDocument &document, const CString &jobName, int includeImages)
{
    std::vector<SendFile> files;
    NameCheck images, graphics;
    // For 0 the filter is off and the allowed set is not consulted. For 1 the set holds the images
    // in use. For any other value, such as 2, the filter is on with an empty set, so every image
    // is turned away.
    const bool filter = includeImages != kAllImages;
    const std::set<CString> allowed =
        includeImages == kImagesInUse ? CollectImagesInUse(document) : std::set<CString>();
    for (const CString &image : document.GetAllImages()) {
        // Skipped images never reach the path check below, so an empty path raises MissingImage
        // only for an image that was due to be sent.
        if ((filter && !allowed.count(image)) || !document.IsImageKeptAsFile(image))
            continue;
        const CString path = document.GetImageFilePath(image);
        if (path.IsEmpty())
            throw MissingImage(document.GetImageNumber(image), document.GetImageFileName(image, true));
        if (images.Add(path))
            files.push_back({path, innerName(jobName, "#Images", path)});
    }
    // Graphics are sent whatever includeImages says, and one without a path is passed over rather
    // than raised as an error. Having their own NameCheck, they may share a file name with an
    // image, since the two go to different inner folders.
    for (const CString &graphic : document.GetGraphics()) {
        const CString path = document.GetGraphicFilePath(graphic);
        if (!path.IsEmpty() && graphics.Add(path))
            files.push_back({path, innerName(jobName, "#Graphics", path)});
    }
    Templates(document, jobName, files).Collect();
    return files;
}
