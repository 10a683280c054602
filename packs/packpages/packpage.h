#pragma once
// CPackPage: the page of one print-queue entry. It reads the entry, builds the page that produces
// it (a pack page per object, a collage, a sheet, a group or composite page, or an image at a
// digital size, wrapped as a download page for digital output) and hands every page and field
// operation on to that inner page, so that whoever lays out, measures or lists queued pages needs
// not know the kind. Copies share the inner page. Main thread only.
#include "render/pages/page.h"

#include <memory>
#include <set>

class CPackPage : public CPage {
public:
    // `key` names the queue entry; `variant` is the pack-layout picture variant of per-object pages
    // (0 main, 1 preview, 2 customer). An entry kind or object type the proxy does not know raises
    // std::invalid_argument; the document's and the inner page's errors pass on.
    CPackPage(CTheDocument *document, const CString &key, int variant);
    // A proxy over a page made elsewhere; null gives a proxy without an inner page.
    CPackPage(CTheDocument *document, std::shared_ptr<CPage> inner);
    CPackPage(const CPackPage &other);
    CPackPage &operator=(const CPackPage &) = delete;
    ~CPackPage() override;

    // The pack-plate templates a per-object pack page draws in its holes; empty for other pages.
    std::set<CString> GetObjectIDs() const;

    // Handed on; without an inner page each raises std::runtime_error "CPackPage is invalid".
    PageDigest GetDigest() override;
    std::set<INT32> GetPageTypes() override;
    CObjectID GetOwnerID() override;
    CObjectID GetObjectID() override;
    CString GetDescription() override;
    CString GetErrorText() override;
    CString GetObjectNumber() override;
    CString GetObjectTag() override;
    CString GetUniqueName() override;
    CString GetColorCorrections() override;
    CString GetDesignKey() override;
    CString GetDesignName() override;
    CString GetPackTextA() override;
    CString GetPackTextB() override;
    CString GetProductCode() override;
    CString GetProductKey() override;
    bool ShowsOwner() override;
    bool HasSelectedVariant() override;
    INT32 GetVariantCount() override;
    INT32 GetVariantIndex() override;
    void SelectVariant(INT32 index) override;
    void SelectVariantFor(const CObjectID &object) override;
    void ClearContextObject() override;
    INT32 GetRepeatCount() override;
    bool IsValid() override;
    hvzImage::THvzSize GetPageSize() override;
    ComPtr<IImage> GetComposition(INT32 mode) override;
    bool NeedsPreparation() override;
    void StartPreparation() override;
    bool HasPendingFill() override;
    bool IsPrepared() override;
    bool FillStep(INT32 *progress) override;
    void FinishPreparation() override;
    CCutMarks GetCutMarks() override;
    bool GetPrintJobFlag() override;
    INT32 GetPackDesignType() override;
    void DrawBackground(RenderDevice &device, INT32 mode, const DrawingRecord *record, const hvzImage::THvzFrame *frame,
                        const hvzImage::THvzRegion *region, INT32 flags, INT32 subjectNumber) override;
    ImageKeySet GetInfoSourceImages() override;
    void CollectUsedImages(ImageKeySet &images, VisitedPages &visited) override;
    // Sources added to the proxy become the inner page's children.
    void AddInfoSource(std::shared_ptr<CInfoSource> source) override;

    bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                      VARIANT *value, int kind) override;
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;
    bool IsMultiple() override;
    void Rewind() override;
    bool NextRecord() override;
    void EndRecords() override;

    // The proxy's own answers: it is never cacheable by itself, a context object set on it is
    // ignored, and it shows no embedded page of its own.
    bool IsCacheable() override { return false; }
    void SetContextObject(const CObjectID &object) override { (void)object; }
    CInfoPage *GetEmbeddedPage(INT32 kind, const CString &name, const ItemProperties *properties) override
    {
        (void)kind, (void)name, (void)properties;
        return nullptr;
    }

    // Whether an entry of this output kind, DPI and sizes is delivered digitally.
    static bool IsDownload(LONG outputKind, LONG dpi, LONG size1, LONG size2);
    // "Image" without sizes (-1 and -1), else "Image size1:size2".
    static CString ImageCaption(LONG size1, LONG size2);

private:
    // The inner page; a proxy without one raises std::runtime_error.
    CPage &inner() const;

    std::shared_ptr<CPage> m_inner;
};
