#pragma once
// CImagePage: a page that shows one job image scaled to the page, made by the pack page proxy for
// queue entries of an image at a digital size. The page is a square of the side given at
// construction into which the image's proportions are fitted; its picture of each mode is built on
// the first request and kept (a mode that failed stays failed). Main thread only.
#include "render/pages/page.h"

#include <map>

class CImagePage : public CPage {
public:
    // `side` in inches; 0, or an image without a picture or with a zero size, keeps the relative
    // page of 1 x 1.
    CImagePage(CTheDocument *document, const CString &imageId, const CString &backgroundId, const CObjectID &owner,
               const CString &description, double side);
    ~CImagePage() override;

    CObjectID GetOwnerID() override { return m_owner; }
    CObjectID GetObjectID() override { return {kImageType, m_imageId}; }
    CString GetDescription() override { return m_description; }
    hvzImage::THvzSize GetPageSize() override { return m_pageSize; }
    // A picture document of the page size holding the rendered image as its one item over the whole
    // page; null when the image has no picture. A picture document that cannot be had raises the COM
    // error E_POINTER.
    ComPtr<IImage> GetComposition(INT32 mode) override;

    static constexpr DWORD kImageType = 6;

private:
    struct ModeRecord {
        bool failed = false;
        ComPtr<IImage> picture;
    };

    CString m_imageId;
    CString m_backgroundId;
    CObjectID m_owner;
    CString m_description;
    hvzImage::THvzSize m_pageSize{2, 1.0, 1.0, 0};
    std::map<INT32, ModeRecord> m_modes;
};
