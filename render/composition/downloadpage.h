#pragma once
// The download page: a page that wraps another page (the inner page), answers every question by
// asking it, and only changes the picture: the download symbol sits in the bottom-right corner of
// the inner page's composition (none on sized pack plates). Each mode's picture is built on its
// first request and kept for the page's life. Main thread only.
#include "imaging/include/hvz/holders.h"
#include "render/pages/page.h"

#include <array>
#include <memory>

class CDownloadPage : public CPage {
public:
    CDownloadPage(CTheDocument *document, std::shared_ptr<CPage> inner);
    // The pictures and the symbol go before the inner page.
    ~CDownloadPage() override;

    PageDigest GetDigest() override { return m_inner->GetDigest(); }
    std::set<INT32> GetPageTypes() override { return m_inner->GetPageTypes(); }
    CObjectID GetOwnerID() override { return m_inner->GetOwnerID(); }
    CObjectID GetObjectID() override { return m_inner->GetObjectID(); }
    CString GetDescription() override { return m_inner->GetDescription(); }
    CString GetErrorText() override { return m_inner->GetErrorText(); }
    CString GetObjectNumber() override { return m_inner->GetObjectNumber(); }
    CString GetObjectTag() override { return m_inner->GetObjectTag(); }
    CString GetUniqueName() override { return m_inner->GetUniqueName(); }
    CString GetColorCorrections() override { return m_inner->GetColorCorrections(); }
    CString GetDesignKey() override { return m_inner->GetDesignKey(); }
    CString GetDesignName() override { return m_inner->GetDesignName(); }
    CString GetPackTextA() override { return m_inner->GetPackTextA(); }
    CString GetPackTextB() override { return m_inner->GetPackTextB(); }
    CString GetProductCode() override { return m_inner->GetProductCode(); }
    CString GetProductKey() override { return m_inner->GetProductKey(); }
    bool ShowsOwner() override { return m_inner->ShowsOwner(); }
    bool HasSelectedVariant() override { return m_inner->HasSelectedVariant(); }
    // A download page can be cached once its inner page has chosen its variant.
    bool IsCacheable() override { return m_inner->HasSelectedVariant(); }
    INT32 GetVariantCount() override { return m_inner->GetVariantCount(); }
    INT32 GetVariantIndex() override { return m_inner->GetVariantIndex(); }
    void SelectVariant(INT32 index) override { m_inner->SelectVariant(index); }
    void SelectVariantFor(const CObjectID &object) override { m_inner->SelectVariantFor(object); }
    void ClearContextObject() override { m_inner->ClearContextObject(); }
    void SetContextObject(const CObjectID &object) override { m_inner->SetContextObject(object); }
    INT32 GetRepeatCount() override { return m_inner->GetRepeatCount(); }
    bool IsValid() override { return m_inner->IsValid(); }
    hvzImage::THvzSize GetPageSize() override { return m_inner->GetPageSize(); }
    bool NeedsPreparation() override { return m_inner->NeedsPreparation(); }
    void StartPreparation() override { m_inner->StartPreparation(); }
    bool HasPendingFill() override { return m_inner->HasPendingFill(); }
    bool IsPrepared() override { return m_inner->IsPrepared(); }
    bool FillStep(INT32 *progress) override { return m_inner->FillStep(progress); }
    void FinishPreparation() override { m_inner->FinishPreparation(); }
    bool GetPrintJobFlag() override { return m_inner->GetPrintJobFlag(); }
    INT32 GetPackDesignType() override { return m_inner->GetPackDesignType(); }
    ImageKeySet GetInfoSourceImages() override { return m_inner->GetInfoSourceImages(); }
    void CollectUsedImages(ImageKeySet &images, VisitedPages &visited) override
    {
        m_inner->CollectUsedImages(images, visited);
    }
    void AddInfoSource(std::shared_ptr<CInfoSource> source) override { m_inner->AddInfoSource(std::move(source)); }

    // Modes 0 to 2: the inner page's composition in a new design of the page's size with the symbol
    // over it; null for other modes and while the inner page has none (asked again next time). A
    // failing call of the component raises its COM error and keeps nothing for the mode.
    ComPtr<IImage> GetComposition(INT32 mode) override;
    // The symbol's holder item, made once; it stays empty when the symbol cannot be read. Null when
    // the holder lacks an interface; another failure to make it raises its COM error.
    ComPtr<IImage> GetDownloadSymbol();

    // Pack plates sized to their picture carry no symbol.
    static constexpr INT32 kSizedPackPlate = 2;

private:
    static constexpr int kModes = 3;

    std::shared_ptr<CPage> m_inner;
    ComPtr<IImageHolder> m_symbolHolder;
    std::array<ComPtr<IImage>, kModes> m_compositions;
};
