#include "platform/printing/qtprinters.h"

#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/dialogs/printerproperties.h"

#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <unistd.h>

#include <cmath>
#include <map>
#include <tuple>

namespace {

constexpr double kTenthsPerMillimetre = 10.0;
// Codes of the sizes a queue names itself: this one plus the size's place in the queue's list.
constexpr int kFirstQueuePaperCode = DMPAPER_LAST_STANDARD + 1;
// Qt's print engine property that carries a CUPS queue's job options ("name", "value" pairs).
const auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
// Where CUPS keeps its data (CUPS_DATADIR overrides it, as for CUPS itself): a PPD names profiles
// relative to its "profiles" folder.
constexpr char kCupsDataFolder[] = "/usr/share/cups";

LONG tenths(double millimetres)
{
    return LONG(std::lround(millimetres * kTenthsPerMillimetre));
}

CSize tenthsSize(const QSizeF &millimetres)
{
    return CSize(std::min(tenths(millimetres.width()), kMaxPaperExtent),
                 std::min(tenths(millimetres.height()), kMaxPaperExtent));
}

WORD paperCode(const QPageSize &size, const QList<QPageSize> &queuePapers)
{
    const int standard = size.windowsId();
    if (standard > 0 && standard <= DMPAPER_LAST_STANDARD)
        return WORD(standard);
    for (int i = 0; i < queuePapers.size(); ++i)
        if (queuePapers.at(i).isEquivalentTo(size))
            return WORD(kFirstQueuePaperCode + i);
    return 0;
}

QList<QPageSize> queuePapers(const QPrinter &printer)
{
    return QPrinterInfo::printerInfo(printer.printerName()).supportedPageSizes();
}

// The driver part: the queue's job options as "name\0value\0" pairs.
QByteArray storeOptions(const QStringList &options)
{
    QByteArray bytes;
    for (const QString &text : options)
        bytes += text.toUtf8() + '\0';
    return bytes;
}

QStringList readOptions(const QByteArray &bytes)
{
    QStringList options;
    for (const QByteArray &text : bytes.split('\0'))
        options << QString::fromUtf8(text);
    options.removeLast(); // after the last terminator
    if (options.size() % 2)
        return {};
    return options;
}

DEVMODE settingsOf(QPrinter &printer)
{
    DEVMODE settings;
    const QPageLayout layout = printer.pageLayout();
    settings.dmFields = DM_ORIENTATION | DM_COPIES | DM_PRINTQUALITY;
    settings.dmOrientation = layout.orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    settings.dmCopies = SHORT(printer.copyCount());
    settings.dmPrintQuality = SHORT(printer.resolution());
    const WORD code = paperCode(layout.pageSize(), queuePapers(printer));
    if (code) {
        settings.dmFields |= DM_PAPERSIZE;
        settings.dmPaperSize = SHORT(code);
    } else {
        const CSize size = tenthsSize(layout.pageSize().size(QPageSize::Millimeter));
        settings.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
        settings.dmPaperWidth = SHORT(size.cx);
        settings.dmPaperLength = SHORT(size.cy);
    }
    if (printer.printEngine())
        settings.driverExtra = storeOptions(printer.printEngine()->property(kCupsOptions).toStringList());
    return settings;
}

// A page recorded to be issued again: a picture with the printer's metrics, so that what is painted
// on it is measured and placed as on the printer's own page.
class PageRecording : public QPicture {
public:
    explicit PageRecording(const QPaintDevice &printer) : m_printer(printer) {}

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_printer.width();
        case PdmHeight:
            return m_printer.height();
        case PdmWidthMM:
            return m_printer.widthMM();
        case PdmHeightMM:
            return m_printer.heightMM();
        case PdmDpiX:
            return m_printer.logicalDpiX();
        case PdmDpiY:
            return m_printer.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_printer.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_printer.physicalDpiY();
        default:
            return QPicture::metric(metric);
        }
    }

private:
    const QPaintDevice &m_printer;
};

// Qt's device over one QPrinter. What the printer holds (layout, copies, resolution, options) is
// read when the device is made and kept as the device changes it: the printer changes only through
// the device, and a page set-up then costs about one layout change of Qt's own.
// A job has one copy count, taken when it starts (Qt refuses a change while printing): a later page
// that asks for more copies is recorded and issued as many times as the job's count needs.
class QtPrinterDevice : public PrinterDevice {
public:
    QtPrinterDevice(QPrinter *printer, std::unique_ptr<QPrinter> owned)
        : m_printer(printer), m_owned(std::move(owned)), m_free{printer->pageLayout(), {}, {}},
          m_copies(printer->copyCount()), m_pageCopies(m_copies)
    {
        readResolution();
    }
    // It points into itself.
    QtPrinterDevice(const QtPrinterDevice &) = delete;
    QtPrinterDevice &operator=(const QtPrinterDevice &) = delete;

    bool Reset(const DEVMODE &settings) override
    {
        if (!applyLayout(settings))
            return false;
        if (settings.Has(DM_COPIES)) {
            m_pageCopies = settings.dmCopies;
            if (m_pageCopies != m_copies && m_printer->printerState() != QPrinter::Active) {
                m_printer->setCopyCount(m_pageCopies);
                m_copies = m_pageCopies;
            }
        }
        // The resolution is the document's: it cannot change once painting has started.
        if (settings.Has(DM_PRINTQUALITY) && settings.dmPrintQuality > 0 && settings.dmPrintQuality != m_resolution &&
            m_printer->printerState() != QPrinter::Active) {
            m_printer->setResolution(settings.dmPrintQuality);
            readResolution();
        }
        if (!settings.driverExtra.isEmpty() && settings.driverExtra != m_options && m_printer->printEngine()) {
            m_printer->printEngine()->setProperty(kCupsOptions, readOptions(settings.driverExtra));
            m_options = settings.driverExtra;
        }
        return true;
    }
    int DpiX() const override { return m_dpi.width(); }
    int DpiY() const override { return m_dpi.height(); }
    QSize PhysicalSize() const override { return m_current->paper.size(); }
    QPoint PhysicalOffset() const override { return m_current->page.topLeft(); }
    QSize PrintableSize() const override { return m_current->page.size(); }
    QPaintDevice *MetricsDevice() override { return m_printer; }

    QPaintDevice *BeginDocument(const QString &documentName, const QString &outputFile) override
    {
        m_printer->setDocName(documentName);
        if (!outputFile.isEmpty())
            m_printer->setOutputFileName(outputFile);
        return m_printer;
    }
    QPaintDevice *NewPage() override
    {
        const int issues = pageIssues();
        if (issues > 1) {
            m_recording = std::make_unique<PageRecording>(*m_printer);
            m_recordingIssues = issues;
            return m_recording.get();
        }
        return m_printer->newPage() ? m_printer : nullptr;
    }
    bool EndPage(QPainter &document) override
    {
        const std::unique_ptr<PageRecording> page = std::move(m_recording);
        if (!page)
            return true;
        // Qt plays a picture scaled from its default resolution to the device's; this one was
        // painted at the printer's own.
        const QPicture unscaled;
        const qreal sx = qreal(unscaled.logicalDpiX()) / m_printer->logicalDpiX();
        const qreal sy = qreal(unscaled.logicalDpiY()) / m_printer->logicalDpiY();
        for (int issue = 0; issue < m_recordingIssues; ++issue) {
            if (!m_printer->newPage())
                return false;
            document.save();
            document.resetTransform();
            document.setClipping(false);
            document.scale(sx, sy);
            document.drawPicture(0, 0, *page);
            document.restore();
        }
        return true;
    }
    // Qt sends the document when painting ends.
    bool EndDocument() override
    {
        m_recording.reset();
        return m_printer->printerState() != QPrinter::Error;
    }
    void AbortDocument() override
    {
        m_recording.reset();
        m_printer->abort();
    }
    int Escape(int, const QByteArray &, QByteArray *, int) override { return 0; }

private:
    // What a record asks of the layout: paper code or size, and orientation (0: as it is).
    struct LayoutKey {
        SHORT code = 0;
        SHORT width = 0;
        SHORT length = 0;
        SHORT orientation = 0;
        auto tied() const { return std::tie(code, width, length, orientation); }
        bool operator<(const LayoutKey &other) const { return tied() < other.tied(); }
        bool operator==(const LayoutKey &other) const { return tied() == other.tied(); }
    };
    // A layout the printer took, with its sheet and printable area in device pixels.
    struct Layout {
        QPageLayout layout;
        QRect paper;
        QRect page;
    };

    // The page size and orientation a record asks for, as one layout change where the printer takes
    // it with the margins it has; else the size with the margins the printer keeps for it, then the
    // orientation (a layout with the old size's margins may be refused). Layouts once taken are
    // kept, so a job's pages, cycling through a few papers, change the printer and nothing more.
    bool applyLayout(const DEVMODE &settings)
    {
        LayoutKey key;
        if (settings.Has(DM_PAPERWIDTH) && settings.Has(DM_PAPERLENGTH)) {
            key.width = settings.dmPaperWidth;
            key.length = settings.dmPaperLength;
        } else if (settings.Has(DM_PAPERSIZE)) {
            key.code = settings.dmPaperSize;
        }
        if (settings.Has(DM_ORIENTATION))
            key.orientation = settings.dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        if (key.code == 0 && key.width == 0 && key.orientation == 0)
            return true;
        const auto known = m_layouts.find(key);
        if (known != m_layouts.end()) {
            if (m_currentKey == key || m_printer->setPageLayout(known->second.layout)) {
                m_current = &known->second;
                m_currentKey = key;
                return true;
            }
            m_layouts.erase(known);
        }
        const QPageSize size = pageSizeOf(settings);
        const auto orientation = key.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
        const QPageLayout current = m_current->layout;
        const QPageLayout target(size.isValid() ? size : current.pageSize(),
                                 key.orientation ? orientation : current.orientation(), current.margins(),
                                 current.units(), current.minimumMargins());
        bool taken = true;
        if (target.isEquivalentTo(current) || m_printer->setPageLayout(target))
            setLayout(target);
        else {
            taken = (!size.isValid() || m_printer->setPageSize(size)) &&
                    (!key.orientation || m_printer->setPageOrientation(orientation));
            setLayout(m_printer->pageLayout());
        }
        m_currentKey.reset();
        if (taken) {
            m_current = &(m_layouts[key] = m_free);
            m_currentKey = key;
        }
        return taken;
    }

    // The page size a record asks for: its own width and length, else its paper code; invalid when
    // it names neither. Only a size the queue names itself needs the queue's list.
    QPageSize pageSizeOf(const DEVMODE &settings) const
    {
        if (settings.Has(DM_PAPERWIDTH) && settings.Has(DM_PAPERLENGTH))
            return QPageSize(
                QSizeF(settings.dmPaperWidth / kTenthsPerMillimetre, settings.dmPaperLength / kTenthsPerMillimetre),
                QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        if (!settings.Has(DM_PAPERSIZE))
            return QPageSize();
        if (settings.dmPaperSize < kFirstQueuePaperCode)
            return QPageSize(QPageSize::id(settings.dmPaperSize));
        const QList<QPageSize> papers = queuePapers(*m_printer);
        const int index = settings.dmPaperSize - kFirstQueuePaperCode;
        return index < papers.size() ? papers.at(index) : QPageSize();
    }

    // How many times the next page is issued so that it comes out the copies it asks for, each issue
    // printing the job's count; a count the job's does not divide is rounded up, never down.
    int pageIssues() const
    {
        const int job = std::max(m_copies, 1);
        return std::max(1, (m_pageCopies + job - 1) / job);
    }

    // The resolution sizes every kept layout in pixels: they are made again.
    void readResolution()
    {
        m_resolution = m_printer->resolution();
        m_dpi = QSize(m_printer->logicalDpiX(), m_printer->logicalDpiY());
        const QPageLayout current = m_current->layout;
        m_currentKey.reset();
        setLayout(current);
        m_layouts.clear();
    }

    // Holds `layout` as the printer's, outside the kept ones.
    void setLayout(const QPageLayout &layout)
    {
        m_free = {layout, layout.fullRectPixels(m_resolution), layout.paintRectPixels(m_resolution)};
        m_current = &m_free;
    }

    QPrinter *m_printer;
    std::unique_ptr<QPrinter> m_owned;
    // The layout the printer holds: a kept one, or m_free.
    Layout m_free;
    const Layout *m_current = &m_free;
    // The job's copy count (the printer's), and the count the page being set up asks for.
    int m_copies = 0;
    int m_pageCopies = 0;
    // The page being recorded, and how many times it is issued when it ends.
    std::unique_ptr<PageRecording> m_recording;
    int m_recordingIssues = 0;
    int m_resolution = 0;
    QSize m_dpi;
    QByteArray m_options;
    std::map<LayoutKey, Layout> m_layouts;
    // The kept layout the printer holds, if it holds one.
    std::optional<LayoutKey> m_currentKey;
};

// A queue's printer with its own defaults; null when there is no such queue.
std::unique_ptr<QPrinter> openPrinter(const QString &name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull() || name.isEmpty()) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // Qt starts from the locale's paper; the queue's own is its default.
    if (info.defaultPageSize().isValid())
        printer->setPageSize(info.defaultPageSize());
    return printer;
}

// The profile file the queue's PPD names with cupsICCProfile; empty when none.
QString ppdProfile(const QString &name)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const char *ppdPath = cupsGetPPD(name.toUtf8().constData());
    if (!ppdPath)
        return {};
    const QByteArray path(ppdPath);
    QString profile;
    if (ppd_file_t *ppd = ppdOpenFile(path.constData())) {
        if (ppd_attr_t *attr = ppdFindAttr(ppd, "cupsICCProfile", nullptr); attr && attr->value)
            profile = QString::fromUtf8(attr->value);
        ppdClose(ppd);
    }
    unlink(path.constData()); // a copy CUPS made for us
#pragma GCC diagnostic pop
    if (!profile.isEmpty() && !profile.startsWith(QLatin1Char('/')))
        profile.prepend(qEnvironmentVariable("CUPS_DATADIR", QLatin1String(kCupsDataFolder)) +
                        QLatin1String("/profiles/"));
    return profile;
}

class QtBackend : public PrinterBackend {
public:
    QStringList Printers() override { return QPrinterInfo::availablePrinterNames(); }

    std::optional<QString> DriverName(const QString &printer) override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        if (info.isNull())
            return std::nullopt;
        return info.makeAndModel();
    }

    std::optional<DEVMODE> DefaultSettings(const QString &printer) override
    {
        const std::unique_ptr<QPrinter> queue = openPrinter(printer);
        if (!queue)
            return std::nullopt;
        return settingsOf(*queue);
    }

    int EditSettings(QWidget *parent, const QString &printer, DEVMODE &settings) override
    {
        const std::unique_ptr<QPrinter> queue = openPrinter(printer);
        if (!queue || !QtPrinterDevice(queue.get(), nullptr).Reset(settings))
            return IDCANCEL;
        const int answer = RunPrinterProperties(parent, *queue);
        if (answer == IDOK)
            settings = settingsOf(*queue);
        return answer;
    }

    std::vector<WORD> PaperCodes(const QString &printer) override
    {
        const QList<QPageSize> papers = QPrinterInfo::printerInfo(printer).supportedPageSizes();
        std::vector<WORD> codes;
        for (const QPageSize &paper : papers)
            codes.push_back(paperCode(paper, papers));
        return codes;
    }

    std::vector<CSize> PaperSizes(const QString &printer) override
    {
        std::vector<CSize> sizes;
        for (const QPageSize &paper : QPrinterInfo::printerInfo(printer).supportedPageSizes())
            sizes.push_back(tenthsSize(paper.size(QPageSize::Millimeter)));
        return sizes;
    }

    std::optional<PaperExtents> Extents(const QString &printer) override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        if (info.isNull())
            return std::nullopt;
        if (info.supportsCustomPageSizes())
            return PaperExtents{tenthsSize(info.minimumPhysicalPageSize().size(QPageSize::Millimeter)),
                                tenthsSize(info.maximumPhysicalPageSize().size(QPageSize::Millimeter))};
        // Without custom sizes the extents are those of the papers it has.
        const std::vector<CSize> sizes = PaperSizes(printer);
        if (sizes.empty())
            return PaperExtents{};
        PaperExtents extents{sizes.front(), sizes.front()};
        for (const CSize &size : sizes) {
            extents.smallest = CSize(std::min(extents.smallest.cx, size.cx), std::min(extents.smallest.cy, size.cy));
            extents.largest = CSize(std::max(extents.largest.cx, size.cx), std::max(extents.largest.cy, size.cy));
        }
        return extents;
    }

    // A CUPS queue turns any page it is sent.
    bool SupportsOrientation(const QString &printer) override { return !QPrinterInfo::printerInfo(printer).isNull(); }

    QString ProfileFile(const QString &printer) override
    {
        return QPrinterInfo::printerInfo(printer).isNull() ? QString() : ppdProfile(printer);
    }

    std::unique_ptr<PrinterDevice> CreateDevice(const QString &printer, const DEVMODE &settings) override
    {
        std::unique_ptr<QPrinter> queue = openPrinter(printer);
        if (!queue)
            return nullptr;
        QPrinter *raw = queue.get();
        auto device = std::make_unique<QtPrinterDevice>(raw, std::move(queue));
        if (!device->Reset(settings)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return device;
    }
};

} // namespace

PrinterBackend &QtPrinterBackend()
{
    static QtBackend backend;
    return backend;
}

std::unique_ptr<PrinterDevice> MakeQtPrinterDevice(QPrinter *printer)
{
    return std::make_unique<QtPrinterDevice>(printer, nullptr);
}
