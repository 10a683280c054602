/*
 * Walks the pages of all print queues, building each as a temporary pack page, and gathers the
 * images or the object keys they use. Both public functions pass a visitor to one shared walk,
 * which removes repeated page keys; the visitors then deal with pages of equal content.
 */
#include "packs/queues/queuedpages.h"

#include "document/document.h"
#include "packs/packpages/packpage.h"
#include "packs/layout/pagecodes.h"

#include <functional>

namespace {

constexpr INT32 kPackPageKind = 1;

// Builds the pack page of every queued key once, in queue order, and hands it to `visit`. With
// `layOut` the page's display picture is made and released first.
void forEachQueuedPage(CTheDocument &document, bool layOut, const std::function<void(CPackPage &)> &visit)
{
    std::set<CString> seen;
    for (const CString &queueKey : document.GetQueueKeys())
        for (const CString &pageKey : document.FindQueuePages(queueKey)) {
            // The set spans all queues, so a page listed in two of them is visited once.
            if (!seen.insert(pageKey).second)
                continue;
            // The page dies at the end of each turn, so a visitor must copy what it needs.
            CPackPage page(&document, pageKey, kMainVariant);
            if (layOut)
                page.GetComposition(kDisplayMode);
            visit(page);
        }
}

} // namespace

ImageKeySet GetQueuedImages(CTheDocument &document, bool layOut)
{
    ImageKeySet images;
    CPage::VisitedPages visited;
    forEachQueuedPage(document, layOut, [&](CPackPage &page) { page.CollectUsedImages(images, visited); });
    return images;
}

std::set<CString, IdLess> GetQueuedObjectKeys(CTheDocument &document, bool prepare)
{
    std::set<CString, IdLess> keys;
    std::set<PageDigest> digests;
    forEachQueuedPage(document, prepare, [&](CPackPage &page) {
        // The kind is tested first, so only pages of kind 1 enter their digest.
        if (page.GetPageTypes().count(kPackPageKind) == 0 || !digests.insert(page.GetDigest()).second)
            return;
        const std::set<CString> covered = page.GetObjectIDs();
        keys.insert(covered.begin(), covered.end());
    });
    return keys;
}
