#pragma once
// The printer layer in place of the Windows spooler: the list of printers, each printer's driver
// name, default settings, settings dialog, papers and extents, and the devices that print its pages.
// One backend answers at a time: Qt's print support over CUPS unless another is installed (tests
// install a scripted one). A printer is named by its queue name.
#include "platform/printing/devmode.h"
#include "platform/graphics/rect.h"
#include "platform/types.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QPaintDevice;
class QPainter;
class QWidget;

// The escape the studio's printer driver answers; Qt's devices know no escapes.
constexpr int kStudioDriverEscape = 0x7F00;

// The largest value a paper extent takes, in tenths of a millimetre.
constexpr LONG kMaxPaperExtent = 32767;

// The device that prints one document on one printer, behind a printer CDC (platform/graphics/dc.h). Sizes
// are in device pixels at the device's resolution.
class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    // Takes the layout of `settings` for the pages that follow; false when the printer refuses it.
    virtual bool Reset(const DEVMODE &settings) = 0;
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    // The whole sheet and the top left corner of its printable area within it.
    virtual QSize PhysicalSize() const = 0;
    virtual QPoint PhysicalOffset() const = 0;
    // The printable area.
    virtual QSize PrintableSize() const = 0;
    // A device with the printer's resolution that text can be measured against outside a page.
    virtual QPaintDevice *MetricsDevice() = 0;
    // Starts the document on the printer, or as a PDF file at `outputFile` when that is not empty;
    // answers the device to paint the first page on, or null when the document cannot start.
    virtual QPaintDevice *BeginDocument(const QString &documentName, const QString &outputFile) = 0;
    // Ends the page being painted and answers the device to paint the next one on (null on failure).
    // A QPicture answered here is a recording of the page alone, which the device issues itself at
    // the page's end: the context paints it with a painter of its own and keeps its painter on the
    // document's device meanwhile (ending that would end the document).
    virtual QPaintDevice *NewPage() = 0;
    // The page's painting has ended; `document` paints the device the document's pages go to. False
    // when the page could not be issued.
    virtual bool EndPage(QPainter & /*document*/) { return true; }
    // After the painting of the last page has ended: sends the document; false when it could not be
    // sent.
    virtual bool EndDocument() = 0;
    // Drops the document.
    virtual void AbortDocument() = 0;
    // A driver escape: answers > 0 when the driver took it, with its answer in `output` (at most
    // `outputSize` bytes), 0 when it does not know the escape and < 0 when it failed.
    virtual int Escape(int escape, const QByteArray &input, QByteArray *output, int outputSize) = 0;
};

// A printer's paper limits in tenths of a millimetre, each part at most kMaxPaperExtent.
struct PaperExtents {
    CSize smallest;
    CSize largest;
};

class PrinterBackend {
public:
    virtual ~PrinterBackend() = default;
    // Every printer the machine can print on (local and remote queues); empty when none or when
    // they cannot be listed.
    virtual QStringList Printers() = 0;
    // The printer's driver (for a CUPS queue its make and model); none when the printer cannot be
    // opened.
    virtual std::optional<QString> DriverName(const QString &printer) = 0;
    // The printer's own default settings; none when it cannot be opened.
    virtual std::optional<DEVMODE> DefaultSettings(const QString &printer) = 0;
    // Shows the printer's settings dialog over `settings` (none: the defaults); answers IDOK with the
    // settings as the user left them, IDCANCEL when cancelled, the printer cannot be opened or the
    // settings not shown.
    virtual int EditSettings(QWidget *parent, const QString &printer, DEVMODE &settings) = 0;
    // The printer's papers in its own order: their codes (standard sizes by their Windows codes,
    // sizes the queue names itself above DMPAPER_LAST_STANDARD) and their portrait sizes in tenths of
    // a millimetre. Both empty when the printer cannot be opened.
    virtual std::vector<WORD> PaperCodes(const QString &printer) = 0;
    virtual std::vector<CSize> PaperSizes(const QString &printer) = 0;
    virtual std::optional<PaperExtents> Extents(const QString &printer) = 0;
    virtual bool SupportsOrientation(const QString &printer) = 0;
    // The ICC profile file the printer names for itself; empty when none.
    virtual QString ProfileFile(const QString &printer) = 0;
    // A device for the printer with `settings`; null (with the last error set) when it cannot be made.
    virtual std::unique_ptr<PrinterDevice> CreateDevice(const QString &printer, const DEVMODE &settings) = 0;
};

// The backend in use: the installed one, else Qt's.
PrinterBackend &GetPrinterBackend();
// Installs `backend` (null: Qt's) and answers the one installed before.
PrinterBackend *SetPrinterBackend(PrinterBackend *backend);
