#pragma once
// A scripted printer backend for tests: printers with their papers, extents, driver names, failures
// and escape answers; it records the escapes and resets it is sent and keeps every printed page as
// a picture. A printer whose driver name holds "(Z)" also writes each page of a document printed to
// a file into that file as a picture. Install it with ScopedPrinterBackend.
#include "platform/printing/printers.h"
#include "platform/ui/messagebox.h"

#include <QImage>

#include <functional>
#include <map>
#include <vector>

struct FakePrinter {
    QString driver = QStringLiteral("Fake Photo Printer");
    // Paper codes and portrait sizes (tenths of a millimetre), in the printer's order.
    std::vector<WORD> codes;
    std::vector<CSize> sizes;
    PaperExtents extents{CSize(254, 254), CSize(kMaxPaperExtent, kMaxPaperExtent)};
    bool supportsOrientation = true;
    // The sheet keeps its shape whatever orientation is asked (a driver that turns nothing).
    bool ignoresOrientation = false;
    QString profile;
    // False: the printer cannot be opened at all.
    bool opens = true;
    // True: the printer opens, but no device can be made for it.
    bool refusesDevice = false;
    bool refusesReset = false;
    DEVMODE defaults;
    int dpi = 100;
    // The printable area's corner on the sheet, in device pixels.
    QPoint offset;
    // Answers to escape kStudioDriverEscape by command code: the result and the answer's bytes.
    // Commands without one are answered 0 (not known).
    std::map<DWORD, std::pair<int, QByteArray>> escapeAnswers;
    // When set, answers a command first from the settings the device holds; none falls back to
    // escapeAnswers.
    std::function<std::optional<std::pair<int, QByteArray>>(const DEVMODE &settings, DWORD command)> escapeScript;
    // What the settings dialog answers and does to the settings.
    int dialogAnswer = IDOK;
    std::function<void(DEVMODE &)> dialogEdit;
    // When set, a document is painted into a PDF file there (Qt's PDF output), each page the size
    // of the printable area; its pages are not kept as pictures.
    QString pdfFile;
    // When set, starting that page of a document (1 the first) fails, leaving `pageError` as the
    // last error.
    int failingPage = 0;
    DWORD pageError = 0;
};

struct FakePrintedPage {
    QString printer;
    QString document;
    QString outputFile;
    QImage picture;
};

class FakePrinterBackend : public PrinterBackend {
public:
    std::map<QString, FakePrinter> printers;
    // Every escape input sent, in order, with the printer it went to.
    std::vector<std::pair<QString, QByteArray>> escapes;
    // Every settings record a device was made or reset with.
    std::vector<DEVMODE> resets;
    std::vector<FakePrintedPage> pages;
    int dialogs = 0;
    // Documents ended (sent) and aborted.
    int documentsSent = 0;
    int documentsAborted = 0;

    QStringList Printers() override;
    std::optional<QString> DriverName(const QString &printer) override;
    std::optional<DEVMODE> DefaultSettings(const QString &printer) override;
    int EditSettings(QWidget *parent, const QString &printer, DEVMODE &settings) override;
    std::vector<WORD> PaperCodes(const QString &printer) override;
    std::vector<CSize> PaperSizes(const QString &printer) override;
    std::optional<PaperExtents> Extents(const QString &printer) override;
    bool SupportsOrientation(const QString &printer) override;
    QString ProfileFile(const QString &printer) override;
    std::unique_ptr<PrinterDevice> CreateDevice(const QString &printer, const DEVMODE &settings) override;

    // The sheet a record asks for on `printer`, in tenths of a millimetre, as the device turns it.
    CSize SheetOf(const QString &printer, const DEVMODE &settings) const;

private:
    const FakePrinter *find(const QString &printer) const;
};

// A record asking for paper `code` in `orientation`.
DEVMODE FakePaperSettings(SHORT code, SHORT orientation);

// Installs a backend for the scope and puts the previous one back.
class ScopedPrinterBackend {
public:
    explicit ScopedPrinterBackend(PrinterBackend *backend) : m_previous(SetPrinterBackend(backend)) {}
    ~ScopedPrinterBackend() { SetPrinterBackend(m_previous); }
    ScopedPrinterBackend(const ScopedPrinterBackend &) = delete;
    ScopedPrinterBackend &operator=(const ScopedPrinterBackend &) = delete;

private:
    PrinterBackend *m_previous;
};
