/*
 * Plays printers from records held in memory, so printing code can run without a spooler. Lookups
 * by name go through one helper that reports failure in the thread's last error, and a device is
 * created from the record it finds. The device draws each page into a picture, or the whole
 * document into a PDF when the record names a PDF file. It writes what happened (settings,
 * finished pages, escapes, sent and aborted documents) back into the backend, which must therefore
 * outlive its devices.
 */
#include "tests/platform/fakeprinters.h"

#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"

#include <QPageLayout>
#include <QPdfWriter>
#include <QtEndian>

namespace {

// Paper sizes are in tenths of a millimetre, and an inch is 25.4 mm.
constexpr double kTenthsPerInch = 254.0;
constexpr double kMetresPerInch = 0.0254;
// The JPEG quality of the picture files a file driver writes.
constexpr int kFileDriverQuality = 90;
// The sheet of a record that names none.
const CSize kDefaultSheet(2100, 2970);

// Works on its own copy of the printer record, so later edits to the backend's record don't reach
// its resolution, offset or failures. The sheet size is the exception: SheetOf looks the record up
// by name each time.
class FakeDevice : public PrinterDevice {
public:
    FakeDevice(FakePrinterBackend &backend, QString name, const FakePrinter &printer, const DEVMODE &settings)
        : m_backend(backend), m_name(std::move(name)), m_printer(printer), m_settings(settings)
    {
    }

    bool Reset(const DEVMODE &settings) override
    {
        // A refused reset keeps the old settings and leaves no entry in the backend's resets.
        if (m_printer.refusesReset)
            return false;
        m_settings = settings;
        m_backend.resets.push_back(settings);
        return true;
    }
    int DpiX() const override { return m_printer.dpi; }
    int DpiY() const override { return m_printer.dpi; }
    QSize PhysicalSize() const override
    {
        const CSize sheet = m_backend.SheetOf(m_name, m_settings);
        return QSize(pixels(sheet.cx), pixels(sheet.cy));
    }
    QPoint PhysicalOffset() const override { return m_printer.offset; }
    QPaintDevice *MetricsDevice() override
    {
        // One pixel is enough, as only the resolution is of interest. The device owns the image,
        // so the pointer is valid only while the device lives.
        m_metrics = QImage(1, 1, QImage::Format_RGB32);
        m_metrics.setDotsPerMeterX(dotsPerMetre());
        m_metrics.setDotsPerMeterY(dotsPerMetre());
        return &m_metrics;
    }
    QSize PrintableSize() const override
    {
        // The offset is taken off both sides: a width of 2480 pixels with an x offset of 50 leaves
        // 2380.
        return PhysicalSize() - QSize(2 * m_printer.offset.x(), 2 * m_printer.offset.y());
    }
    QPaintDevice *BeginDocument(const QString &documentName, const QString &outputFile) override
    {
        m_document = documentName;
        m_outputFile = outputFile;
        // Pages count from 1, so a failingPage of 1 makes the document fail to begin.
        m_page = 1;
        if (pageFails())
            return nullptr;
        if (!m_printer.pdfFile.isEmpty())
            return startPdf();
        return startPicture();
    }
    QPaintDevice *NewPage() override
    {
        // Counted before the check, so failingPage names the page about to start. On failure the
        // finished page is not recorded, because keepPage comes later.
        ++m_page;
        if (pageFails())
            return nullptr;
        if (m_pdf)
            return m_pdf->newPage() ? m_pdf.get() : nullptr;
        // The finished page must be recorded before startPicture moves its picture away.
        keepPage();
        return startPicture();
    }
    bool EndDocument() override
    {
        // A PDF document adds nothing to the backend's pages; destroying the writer also makes the
        // next document choose its output afresh. A picture document still has its last page to
        // record here, since NewPage only records the one before.
        if (m_pdf)
            m_pdf.reset();
        else
            keepPage();
        ++m_backend.documentsSent;
        return true;
    }
    void AbortDocument() override { ++m_backend.documentsAborted; }
    int Escape(int escape, const QByteArray &input, QByteArray *output, int outputSize) override
    {
        // Logged before any check, so refused escapes show up too.
        m_backend.escapes.emplace_back(m_name, input);
        if (escape != kStudioDriverEscape || input.size() < 4)
            return 0;
        // The first four bytes of the input are the command, low byte first.
        const DWORD command = qFromLittleEndian<quint32>(input.constData());
        // The script goes first and sees the current settings; when it gives no answer, the fixed
        // table decides. Either way the output is cut to outputSize while the result code is
        // passed on unchanged.
        if (m_printer.escapeScript) {
            if (const auto scripted = m_printer.escapeScript(m_settings, command)) {
                *output = scripted->second.left(outputSize);
                return scripted->first;
            }
        }
        const auto answer = m_printer.escapeAnswers.find(command);
        if (answer == m_printer.escapeAnswers.end())
            return 0;
        *output = answer->second.second.left(outputSize);
        return answer->second.first;
    }

private:
    bool pageFails() const
    {
        if (m_page != m_printer.failingPage)
            return false;
        // Callers read the reason for a failed page from the last error.
        SetLastError(m_printer.pageError);
        return true;
    }
    QPaintDevice *startPdf()
    {
        m_pdf = std::make_unique<QPdfWriter>(m_printer.pdfFile);
        m_pdf->setResolution(m_printer.dpi);
        const QSize area = PrintableSize();
        // Turns pixels back into millimetres: 2380 pixels at 300 dpi are about 201.5 mm. The page
        // is just the printable area without margins, so its origin matches that of a picture
        // page.
        const QSizeF millimetres(area.width() * kMetresPerInch * 1000 / m_printer.dpi,
                                 area.height() * kMetresPerInch * 1000 / m_printer.dpi);
        m_pdf->setPageLayout(
            QPageLayout(QPageSize(millimetres, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        return m_pdf.get();
    }
    // Adding 0.5 rounds to nearest: 300 dpi gives 11811.
    int dotsPerMetre() const { return int(m_printer.dpi / kMetresPerInch + 0.5); }
    // A sheet 2100 wide at 300 dpi comes to 2480.3, hence 2480 pixels; a length of 2970 gives
    // 3508.
    int pixels(LONG tenths) const { return int(tenths * m_printer.dpi / kTenthsPerInch + 0.5); }
    // Each page is a new picture; the one before lives on until the context has stopped painting it.
    QPaintDevice *startPicture()
    {
        m_previous = std::move(m_picture);
        m_picture = std::make_unique<QImage>(PrintableSize(), QImage::Format_RGB32);
        m_picture->fill(Qt::white);
        m_picture->setDotsPerMeterX(dotsPerMetre());
        m_picture->setDotsPerMeterY(dotsPerMetre());
        return m_picture.get();
    }
    // A file driver ("(Z)") writes each page it prints into a document's output as a picture file of
    // the output's type.
    void keepPage()
    {
        // The copy keeps the recorded page independent of the picture the device goes on to
        // replace.
        m_backend.pages.push_back({m_name, m_document, m_outputFile, m_picture->copy()});
        if (!m_outputFile.isEmpty() && m_printer.driver.contains(QStringLiteral("(Z)")))
            m_picture->save(m_outputFile, nullptr, kFileDriverQuality);
    }

    FakePrinterBackend &m_backend;
    QString m_name;
    FakePrinter m_printer;
    DEVMODE m_settings;
    QString m_document;
    QString m_outputFile;
    std::unique_ptr<QImage> m_picture;
    std::unique_ptr<QImage> m_previous;
    std::unique_ptr<QPdfWriter> m_pdf;
    int m_page = 0;
    QImage m_metrics;
};

} // namespace

DEVMODE FakePaperSettings(SHORT code, SHORT orientation)
{
    // Only the fields flagged in dmFields count. Width and length are not flagged, so SheetOf goes
    // by the paper code.
    DEVMODE settings;
    settings.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
    settings.dmPaperSize = code;
    settings.dmOrientation = orientation;
    settings.dmCopies = 1;
    return settings;
}

const FakePrinter *FakePrinterBackend::find(const QString &printer) const
{
    const auto found = printers.find(printer);
    // A printer that doesn't open fails just like an unknown one, though Printers still lists it.
    if (found == printers.end() || !found->second.opens) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    return &found->second;
}

QStringList FakePrinterBackend::Printers()
{
    QStringList names;
    for (const auto &entry : printers)
        names << entry.first;
    return names;
}

std::optional<QString> FakePrinterBackend::DriverName(const QString &printer)
{
    const FakePrinter *found = find(printer);
    return found ? std::optional<QString>(found->driver) : std::nullopt;
}

std::optional<DEVMODE> FakePrinterBackend::DefaultSettings(const QString &printer)
{
    const FakePrinter *found = find(printer);
    return found ? std::optional<DEVMODE>(found->defaults) : std::nullopt;
}

int FakePrinterBackend::EditSettings(QWidget *, const QString &printer, DEVMODE &settings)
{
    const FakePrinter *found = find(printer);
    if (!found)
        return IDCANCEL;
    // Counts cancelled dialogs too, but not those for a printer that can't be found. The settings
    // change only when the answer is IDOK.
    ++dialogs;
    if (found->dialogAnswer == IDOK && found->dialogEdit)
        found->dialogEdit(settings);
    return found->dialogAnswer;
}

std::vector<WORD> FakePrinterBackend::PaperCodes(const QString &printer)
{
    const FakePrinter *found = find(printer);
    return found ? found->codes : std::vector<WORD>();
}

std::vector<CSize> FakePrinterBackend::PaperSizes(const QString &printer)
{
    const FakePrinter *found = find(printer);
    return found ? found->sizes : std::vector<CSize>();
}

std::optional<PaperExtents> FakePrinterBackend::Extents(const QString &printer)
{
    const FakePrinter *found = find(printer);
    return found ? std::optional<PaperExtents>(found->extents) : std::nullopt;
}

bool FakePrinterBackend::SupportsOrientation(const QString &printer)
{
    const FakePrinter *found = find(printer);
    return found && found->supportsOrientation;
}

QString FakePrinterBackend::ProfileFile(const QString &printer)
{
    const FakePrinter *found = find(printer);
    return found ? found->profile : QString();
}

std::unique_ptr<PrinterDevice> FakePrinterBackend::CreateDevice(const QString &printer, const DEVMODE &settings)
{
    const FakePrinter *found = find(printer);
    if (!found)
        return nullptr;
    if (found->refusesDevice) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // The creation settings open the list of resets, so a test sees them ahead of later Reset
    // calls.
    resets.push_back(settings);
    return std::make_unique<FakeDevice>(*this, printer, *found, settings);
}

CSize FakePrinterBackend::SheetOf(const QString &printer, const DEVMODE &settings) const
{
    // Throws for an unknown name, unlike the lookups through find.
    const FakePrinter &fake = printers.at(printer);
    CSize sheet = kDefaultSheet;
    // An explicit size needs both flags and wins over the paper code.
    if (settings.Has(DM_PAPERWIDTH) && settings.Has(DM_PAPERLENGTH)) {
        sheet = CSize(settings.dmPaperWidth, settings.dmPaperLength);
    } else if (settings.Has(DM_PAPERSIZE)) {
        // Codes and sizes pair up by index, and surplus entries in the longer list are ignored.
        // With duplicate codes the last match wins; an unknown code leaves the default sheet.
        for (size_t i = 0; i < fake.codes.size() && i < fake.sizes.size(); ++i)
            if (fake.codes[i] == WORD(settings.dmPaperSize))
                sheet = fake.sizes[i];
    }
    // Landscape also turns explicit sizes: 2100 by 2970 becomes 2970 by 2100.
    if (!fake.ignoresOrientation && settings.Has(DM_ORIENTATION) && settings.dmOrientation == DMORIENT_LANDSCAPE)
        std::swap(sheet.cx, sheet.cy);
    return sheet;
}
