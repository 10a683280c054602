#pragma once
// The sheet page of a print-queue entry of the sheet kind: the entry's images on its sheet designs,
// the first sheet selected, described as "Sheet" with the entry's number in base 32 and the entry's
// own sheet index and count, which also answer its page-number fields.
#include "packs/sheets/sheetpageimages.h"

class CPacksPageSheet : public CSheetPageImages {
public:
    // The queue entry's errors pass on.
    CPacksPageSheet(CTheDocument *document, const CString &key);

    // "Sheet%s: %d/%d": the entry's number in base 32, its sheet index + 1 and its sheet count.
    CString GetDescription() override;
    // Without a qualifier, texts only: "pagenumber"/"pageno" the sheet index + 1, "pagecount"/
    // "pagetotal" the sheet count; everything else as the sheet page of images.
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

private:
    CString m_number;
    LONG m_sheetIndex = 0;
    LONG m_sheetCount = 0;
};
