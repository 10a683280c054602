/*
 * Runs page tests on a job file whose store is a PagesStore, and turns group and composite events
 * into text that tests can compare. The fixture swaps the store registered for kind 2, creates a
 * job with it and puts the earlier registration back at the end. The helpers reopen the job,
 * decode its pages from disk and describe a picture by its size.
 */
#include "tests/filestore/pages/pagestest.h"

namespace gqvtest {

int PageEventNames::OnEvent(EventSource *, Event &e)
{
    // Writes each event as its name and id; other events add nothing.
    const auto add = [&](const char *name, const CString &id) { names.push_back(std::string(name) + ":" + Text(id)); };
    if (auto *a = dynamic_cast<AddGroupEvent *>(&e))
        add("AddGroup", a->id);
    else if (auto *r = dynamic_cast<RemoveGroupEvent *>(&e))
        add("RemoveGroup", r->id);
    else if (auto *c = dynamic_cast<GroupChangedEvent *>(&e))
        add("GroupChanged", c->id);
    else if (auto *n = dynamic_cast<GroupNameChangedEvent *>(&e))
        add("GroupNameChanged", n->id);
    else if (auto *rows = dynamic_cast<GroupNamesChangedEvent *>(&e))
        add("GroupNamesChanged", rows->id);
    else if (auto *i = dynamic_cast<GroupImagesChangedEvent *>(&e))
        add("GroupImagesChanged", i->id);
    else if (auto *v = dynamic_cast<GroupVersionsChangedEvent *>(&e))
        add("GroupVersionsChanged", v->id);
    else if (auto *ac = dynamic_cast<AddCompositeEvent *>(&e))
        add("AddComposite", ac->id);
    else if (auto *rc = dynamic_cast<RemoveCompositeEvent *>(&e))
        add("RemoveComposite", rc->id);
    else if (auto *cc = dynamic_cast<CompositeChangedEvent *>(&e))
        add("CompositeChanged", cc->id);
    else if (auto *cn = dynamic_cast<CompositeNameChangedEvent *>(&e))
        add("CompositeNameChanged", cn->id);
    else if (auto *ci = dynamic_cast<CompositeItemsChangedEvent *>(&e))
        add("CompositeItemsChanged", ci->id);
    else if (auto *cv = dynamic_cast<CompositeVersionsChangedEvent *>(&e))
        add("CompositeVersionsChanged", cv->id);
    return 0;
}

PagesTest::PagesTest()
{
    // Must come before the document is made, since that is when kind 2 is looked up.
    m_previous = CTheDocument::RegisterStoreKind(
        2, {[](CTheDocument *owner) { return std::make_unique<PagesStore>(owner); }, {}});
    document = std::make_unique<CTheDocument>(2);
    document->Attach(&events);
    document->Attach(&pageEvents);
    JobParameters params;
    params[CString("DraftSize")] = Variant(LONG(3000));
    EXPECT_TRUE(store().CreateJob(jobPath(), 0, params, false));
}

PagesTest::~PagesTest()
{
    // The document goes first, while the kind that built it is still registered.
    document.reset();
    CTheDocument::RegisterStoreKind(2, m_previous);
}

void PagesTest::saveAndReopen()
{
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    ASSERT_TRUE(store().OpenJob(jobPath(), 0));
}

QJsonObject PagesTest::decodePages()
{
    // Reads the file, so unsaved changes do not show.
    return QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("pages"), jobPath().qstring()})).object();
}

// A missing picture gives "null", so tests can compare it like a size.
std::string SizeOf(IBitmap *picture)
{
    if (!picture)
        return "null";
    LONG w = 0, h = 0;
    picture->GetWidth(&w);
    picture->GetHeight(&h);
    return std::to_string(w) + "x" + std::to_string(h);
}

} // namespace gqvtest
