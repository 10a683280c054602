#pragma once
// The state of the job file store: the open file, the job-wide settings and what it holds of each
// topic while a job is open. Private to the store's parts (filestore/), as CTheDocumentGQV::DATA.
#include "filestore/documentgqv.h"
#include "filestore/images/matchholdings.h"

class CTheDocumentGQV::DATA {
public:
    // Nothing open: empty lists and texts, flags false, final size 0, draft size the program's default.
    explicit DATA(CTheDocumentGQV &store);

    // State.
    bool m_modified = false;
    CString m_path;
    CString m_temporaryPath;
    HeldFile m_file;
    std::array<BYTE, 16> m_gid{};
    CString m_jobKey;
    UINT32 m_openCount = 0;
    CUsageRecord m_createdUsage;
    CUsageRecord m_savedUsage;
    bool m_open = false;
    bool m_readOnly = false;
    std::vector<UINT> m_skippedTopics; // names of the lists an open skipped (see KnownListSchema)
    ComPtr<IStorage> m_root;
    CString m_workspaceCode;
    CString m_workspaceText2;
    CString m_workspaceText3;
    CString m_templateFolder;
    bool m_keepImageNumbers = false;
    bool m_primaryIsFirst = false;
    DuplicateIdsReport m_duplicateIds; // what the list readers of the last open found
    UINT32 m_finalImageSize = kNoImageReduction;
    UINT32 m_draftSize = 0;
    CString m_selectedQueue;
    CString m_selectedPackSet;
    std::unique_ptr<CDesigns, void (*)(CDesigns *)> m_designs;
    // Job-wide settings of the file-level streams.
    CAspectRatios m_aspectRatios;
    ImageViewSets m_imageViews;
    HeightIndicators m_heights;
    std::vector<COfferProduct> m_products;
    COffer m_offer;
    CString m_notes;
    std::bitset<size_t(GqvTopic::Count)> m_changed;
    gqv::StructureHoldings m_structure;
    gqv::OrdersHoldings m_orders;
    std::map<int, CImagesList> m_imageLists;
    gqv::ImageStorage m_imageStorage;
    CImageCache m_pictureCache{32};
    gqv::MatchHoldings m_matches;
    gqv::PictureHoldings m_pictures;
    gqv::PageHoldings m_pages;
    gqv::QueueHoldings m_queues;
    CSheetsList m_sheets;
    std::map<int, ColorProfileEntry> m_profiles;
    CCustomersList m_customers;
    CPackages m_packages;
    CPayments m_payments;
    std::map<CString, PackageLookup> m_packageLookup;
    bool m_packageLookupStale = true;
};
