#pragma once
// The header page of a ZKR cutter batch: printed first in each batch, it shows "Batch <number>" so
// that the operator can match the stack of prints to the cutter's batch file. Its identity and
// description follow the batch number; every mode shows the same picture, made with the page.
#include "print/cutter/zkrcutter.h"
#include "render/pages/page.h"

class CZKRCutter::CHeaderPage : public CPage {
public:
    // A page `width` inches wide and kHeight high; a failure of the image component other than a
    // missing text item raises its COM error.
    CHeaderPage(int batch, float width);
    ~CHeaderPage() override;

    // MD5 of "cutterheader/", a zero byte and the batch number as 32-bit little-endian.
    PageDigest GetDigest() override;
    // "Cutter batch <number>".
    CString GetDescription() override;
    hvzImage::THvzSize GetPageSize() override { return m_size; }
    ComPtr<IImage> GetComposition(INT32) override { return m_picture; }
    // The default record along the vertical axis, without marks.
    CCutMarks GetCutMarks() override { return m_cutMarks; }

    static constexpr double kHeight = 3.5; // inches

private:
    int m_batch;
    hvzImage::THvzSize m_size;
    ComPtr<IImage> m_picture;
    CCutMarks m_cutMarks;
};
