#pragma once
// The page's sink for the image-access events of its bound holder items: a request loads the
// binding's picture into the holder item, a release empties it. Its reference count never ends the
// page, whose lifetime its owners decide. An error while answering is dropped and answers "not
// handled", so that the holder item draws empty.
#include "imaging/include/hvz/holes.h"
#include "render/pages/page.h"

class CPage::XImageAccessEventsSink : public IImageAccessEvents {
public:
    explicit XImageAccessEventsSink(CPage &page) : m_page(page) {}
    virtual ~XImageAccessEventsSink() = default;

    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }

    HRESULT OnRequestPicture(IHoleItem *hole, LONG *answer) override;
    HRESULT OnReleasePicture(IHoleItem *hole) override;
    HRESULT OnQueryAccess(IHoleItem *hole, LONG *answer) override;
    HRESULT OnAccessNotify(IHoleItem *hole) override;
    HRESULT OnRequestFullPicture(IHoleItem *hole, LONG *answer) override;
    HRESULT OnDiscardPicture(IHoleItem *hole) override;

private:
    // -1 when the hole is bound and was filled, else 0. `full` asks for mask and background.
    LONG request(IHoleItem *hole, bool full);
    void release(IHoleItem *hole);

    CPage &m_page;
    ULONG m_refs = 0;
};
