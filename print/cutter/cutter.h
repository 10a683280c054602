#pragma once
// The cutter of the print settings (CPrint::GetCutter): it numbers batches, writes one control
// record per printed copy into a batch file for an automatic cutter, draws a small bar code beside
// each print, and gives the print-job file a header line and a line per page. Within a batch the
// outputs call BeginBatch and CreateHeaderPage, then per page BeginPage and per printed copy (a
// batch's first copy is its header page's) WriteRecord and DrawBarcode, and at the end EndBatch.
#include "platform/text/cstring.h"
#include "platform/graphics/rect.h"
#include "print/print.h"

class CDC;
class CInfoSource;
class CPage;
class QWidget;

// The factors by which a print's rectangle is scaled on the device.
struct BarcodeScale {
    double horizontal = 1;
    double vertical = 1;
};

// Where a bar code goes beside the print's rectangle.
constexpr int kBarcodeLeft = 6;
constexpr int kBarcodeRight = 7;
constexpr int kBarcodeAbove = 8;
constexpr int kBarcodeBelow = 9;

class CPrint::CCutter {
public:
    virtual ~CCutter() = default;
    virtual CString GetName() const = 0;
    // Shows the cutter's settings; false when it has none.
    virtual bool Setup(QWidget *) { return false; }
    // The room a bar code takes beside the print, in inches.
    virtual float GetBarcodeMargin() const = 0;
    // Whether the bar code goes on the side opposite the usual one.
    virtual bool IsOtherSide() const = 0;
    // The page printed first in a batch, `width` inches wide; the cutter keeps it until the next
    // one or the batch's end.
    virtual CPage *CreateHeaderPage(float width) = 0;
    // Whether the outputs pass their own text with each record (else the page's).
    virtual bool UseOutputText() const { return true; }
    virtual bool BeginBatch(int, bool) { return true; }
    virtual bool EndBatch(bool) { return true; }
    virtual bool BeginPage(CInfoSource &) { return true; }
    // False makes the outputs stop printing.
    virtual bool ConfirmPage(int, int) { return true; }
    virtual void EndRun(bool) {}
    virtual bool WriteRecord(const CString &, float, int) { return true; }
    virtual void DrawBarcode(CDC &dc, const CRect &rect, const BarcodeScale &scale, int placement) = 0;
    virtual bool IsBuffered() const { return false; }
    virtual CString GetHeaderText() { return CString(); }
    virtual CString GetRecordText() const { return CString(); }
};
