#include "images/hotsource/imagesfromhotdlg.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "document/documentruntime.h"
#include "filestore/filestore.h"
#include "foundation/errors/errorreport.h"
#include "foundation/events/events.h"
#include "images/dialoglabel.h"
#include "images/importsetupdlg.h"
#include "platform/ui/window/winapp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>

#include <cstring>
#include <system_error>

namespace {

constexpr UINT kWorkerDone = WM_USER + 1; // wParam: the worker's generation
constexpr int kHotImageKind = -1;         // the image kind the hot source adds to
constexpr int kBmpFileHeaderBytes = 14;   // what a BMP file has before its packed DIB
// The clipboard's picture types: a BMP file's packed DIB is taken as such, the others as file bytes.
const char *const kBmpType = "image/bmp";
const char *const kEncodedTypes[] = {"image/png", "image/jpeg"};

// How often a copy handles pending messages between its steps: a turn of the event loop costs more
// than a step's read, so turning it after every step would double a copy's time, while this keeps
// the loop well within its 10 ms timers.
constexpr qint64 kPumpMilliseconds = 4;

// Handles pending messages between the steps of one copy, once kPumpMilliseconds passed since the
// copy began or the last time it did.
class CopyPump {
public:
    CopyPump() { m_since.start(); }
    void operator()()
    {
        if (m_since.elapsed() < kPumpMilliseconds)
            return;
        ui::WinApp::PumpWaitingMessages();
        m_since.restart();
    }

private:
    QElapsedTimer m_since;
};

// Copies `bytes` into a new block in bounded steps, handling pending messages between them.
HGLOBAL copyInSteps(const uchar *bytes, uint64_t count)
{
    return CopyPackedDib(
        count,
        [bytes](uint8_t *to, uint64_t offset, size_t step) {
            std::memcpy(to, bytes + offset, step);
            return true;
        },
        CopyPump());
}

} // namespace

const ui::DialogTemplate &CImagesFromHotDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Images From Hot Source"),
        200,
        168,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::GroupBox, CString("Sources"), 7, 7, 118, 40, 0},
            {IDC_CLIPBOARD, K::CheckBox, CString("&Clipboard"), 14, 18, 104, 10, tab | WS_GROUP},
            {IDC_VORREL, K::CheckBox, CString("&Vorrel bitmap devices"), 14, 31, 104, 10, tab},
            {IDC_PAUSE, K::CheckBox, CString("&Pause importing"), 7, 52, 118, 10, tab | WS_GROUP},
            {IDC_SETUP, K::PushButton, CString("Set&up..."), 133, 7, 60, 14, tab | WS_GROUP},
            {IDC_HIDE, K::PushButton, CString("Hide"), 133, 25, 60, 14, tab},
            {kLabel, K::GroupBox, CString("Last Image"), 7, 67, 186, 74, 0},
            {IDC_PREVIEW, K::Custom, CString(), 14, 78, 172, 56, 0, CString("hvzOwnerCtl")},
            {IDC_INDEXED_NOTE, K::Static,
             CString("Note: The current file has indexed images. Images will not import unless the source "
                     "provides an image number."),
             7, 145, 186, 18, SS_LEFT | ui::TS_HIDDEN},
        }};
    return tpl;
}

CImagesFromHotDlg::CImagesFromHotDlg(CTheDocument *document, QWidget *parent)
    : ui::Dialog(&Template(), parent), CTheDocumentUser(document), m_settings(ImagesFromHotSettings::Get())
{
    RegisterOwnerCtlClass();
    OnBnClicked(IDC_CLIPBOARD, [this] { onSourceChanged(); });
    OnBnClicked(IDC_VORREL, [this] { onSourceChanged(); });
    OnBnClicked(IDC_PAUSE, [this] { togglePause(); });
    OnBnClicked(IDC_SETUP, [this] {
        CImagesFromHotSetupDlg setup(m_settings, this);
        setup.DoModal();
    });
    OnBnClicked(IDC_HIDE, [this] { hide(); });
    // Only pictures copied while they could be imported are taken: a picture copied while the job
    // was closed or importing paused stays on the clipboard for the program it was meant for.
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        m_clipboardFresh = m_settings.OnClipboard && canImport() && GetImagesImportOptions().ImportEnabled;
    });
    Create(parent);
}

CImagesFromHotDlg::~CImagesFromHotDlg()
{
    // A dialog deleted without its window's destruction still ends its worker.
    m_worker.reset();
    for (HotTransfer &transfer : m_queue)
        GlobalFree(transfer.block);
}

bool CImagesFromHotDlg::OnInitDialog()
{
    m_preview.SubclassOwnerCtl(IDC_PREVIEW, this);
    const bool result = ui::Dialog::OnInitDialog();
    const auto check = [this](UINT id, bool on) {
        if (auto *box = qobject_cast<QAbstractButton *>(GetDlgItem(id)))
            box->setChecked(on);
    };
    check(IDC_CLIPBOARD, m_settings.OnClipboard);
    check(IDC_VORREL, m_settings.OnVorrel);
    check(IDC_PAUSE, !GetImagesImportOptions().ImportEnabled);
    onSourceChanged();
    return result;
}

bool CImagesFromHotDlg::canImport() const
{
    CTheDocument *doc = document();
    return doc && doc->IsOpen() && !doc->IsReadOnly();
}

void CImagesFromHotDlg::onSourceChanged()
{
    const auto ticked = [this](UINT id) {
        auto *box = qobject_cast<QAbstractButton *>(GetDlgItem(id));
        return box && box->isChecked();
    };
    m_settings.OnClipboard = ticked(IDC_CLIPBOARD);
    m_settings.OnVorrel = ticked(IDC_VORREL);
    if (m_settings.OnClipboard)
        SetTimer(kClipboardTimer, kClipboardMilliseconds);
    else
        KillTimer(kClipboardTimer);
}

void CImagesFromHotDlg::togglePause()
{
    ImagesImportOptions &options = GetImagesImportOptions();
    options.ImportEnabled = !options.ImportEnabled;
    if (CTheDocument *doc = document())
        doc->RaiseEvent(ImageImportGoEvent(options.ImportEnabled));
    else if (!options.ImportEnabled)
        StopAndClear();
}

int CImagesFromHotDlg::OnEvent(EventSource *, Event &event)
{
    if (EventAs<ImageImportGoEvent>(event)) {
        const bool enabled = GetImagesImportOptions().ImportEnabled;
        if (auto *pause = qobject_cast<QAbstractButton *>(GetDlgItem(IDC_PAUSE)))
            pause->setChecked(!enabled);
        if (!enabled)
            StopAndClear();
    } else if (EventAs<FileCloseEvent>(event)) {
        StopAndClear();
    }
    return 0;
}

LRESULT CImagesFromHotDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWorkerDone) {
        workerDone(wParam);
        return 0;
    }
    // The main frame's registered messages, passed on from the bitmap devices' socket.
    static const UINT bitmapNo = ui::RegisterWindowMessage(QStringLiteral("VorrelBitmapNo"));
    static const UINT bitmap = ui::RegisterWindowMessage(QStringLiteral("VorrelBitmap"));
    if (message == bitmapNo || message == bitmap) {
        // lParam is the listener's request; its reply is what the device gets.
        auto *request = reinterpret_cast<BitmapDeviceRequest *>(lParam);
        if (!request)
            return 0;
        const LRESULT reply = message == bitmapNo ? OnBitmapNo(int32_t(wParam)) : OnBitmap(request->descriptor);
        if (reply == 1)
            request->reply = 1;
        return reply;
    }
    return ui::Dialog::WindowProc(message, wParam, lParam);
}

LRESULT CImagesFromHotDlg::OnBitmapNo(int32_t number)
{
    if (!m_settings.OnVorrel || !canImport())
        return 0;
    m_nextNumber = number;
    return 1;
}

LRESULT CImagesFromHotDlg::OnBitmap(int descriptor)
{
    // A transfer that arrives while a copy pumps messages cannot wait for it: it is refused.
    if (!m_settings.OnVorrel || !canImport() || m_copying || descriptor < 0)
        return 0;
    m_copying = true;
    HGLOBAL block = CopyPackedDibFromDescriptor(descriptor, CopyPump());
    m_copying = false;
    if (!block)
        return 0;
    queueTransfer({block, false, m_nextNumber});
    m_nextNumber = -1;
    return 1;
}

void CImagesFromHotDlg::OnTimer(UINT_PTR id)
{
    if (id == kClipboardTimer)
        PollClipboard();
    else
        ui::Dialog::OnTimer(id);
}

void CImagesFromHotDlg::PollClipboard()
{
    if (!m_settings.OnClipboard || m_copying || !m_clipboardFresh)
        return;
    if (!canImport() || !GetImagesImportOptions().ImportEnabled) {
        // Left where it is, and not taken later: it was meant for another program.
        m_clipboardFresh = false;
        return;
    }
    QClipboard *clipboard = QApplication::clipboard();
    const QMimeData *data = clipboard->mimeData();
    if (!data)
        return;
    m_clipboardFresh = false;
    if (data->hasFormat(kBmpType)) {
        takeClipboardPicture(data->data(kBmpType), false);
        return;
    }
    for (const char *type : kEncodedTypes) {
        if (data->hasFormat(type)) {
            takeClipboardPicture(data->data(type), true);
            return;
        }
    }
}

void CImagesFromHotDlg::takeClipboardPicture(const QByteArray &bytes, bool encoded)
{
    const auto *start = reinterpret_cast<const uchar *>(bytes.constData());
    uint64_t count = uint64_t(bytes.size());
    if (!encoded) {
        // A BMP file's packed DIB, sized by its header and never read past the bytes there are.
        if (bytes.size() < kBmpFileHeaderBytes + int(kDibHeaderBytes))
            return;
        start += kBmpFileHeaderBytes;
        const std::optional<uint64_t> total = PackedDibSize(start);
        if (!total || *total > count - kBmpFileHeaderBytes)
            return;
        count = *total;
    }
    if (count == 0)
        return;
    m_copying = true;
    HGLOBAL block = copyInSteps(start, count);
    m_copying = false;
    if (!block)
        return;
    QApplication::clipboard()->clear();
    m_clipboardFresh = false; // the emptying is no picture
    queueTransfer({block, encoded, m_nextNumber});
}

void CImagesFromHotDlg::queueTransfer(HotTransfer transfer)
{
    if (!GetImagesImportOptions().ImportEnabled) {
        GlobalFree(transfer.block); // taken while paused, and dropped
        return;
    }
    m_queue.push_back(transfer);
    startNextTransfer();
}

void CImagesFromHotDlg::startNextTransfer()
{
    CTheDocument *doc = document();
    if (m_worker || m_queue.empty() || !doc)
        return;
    const HotTransfer transfer = m_queue.front();
    m_queue.pop_front();
    HotImportSnapshot snapshot;
    snapshot.adjustments.Orientation = m_settings.Rotate;
    snapshot.adjustments.FlipVertical = m_settings.FlipVertical;
    snapshot.adjustments.FlipHorizontal = m_settings.FlipHorizontal;
    snapshot.adjustments.Lut = m_settings.LUT.IsEmpty() ? LUTEntry() : m_settings.LutList.Find(m_settings.LUT);
    snapshot.adjustments.Sharpen = m_settings.Sharpen;
    snapshot.resizeDraftOnly = GetOptions().ResizeDraftOnly;
    // The job file's draft and final picture and their stored forms, made ahead on the worker so that
    // the add on this thread only copies and writes.
    if (doc->IsOpen()) {
        snapshot.warm = MakeStoredImageWarmer(*doc, kHotImageKind, snapshot.adjustments, true);
        snapshot.draftReduction = MakeDraftReduction(doc->GetImageDraftSize(kHotImageKind), snapshot.resizeDraftOnly);
    }
    m_worker =
        std::make_unique<HotImportWorker>(transfer, std::move(snapshot), GetSafeHwnd(), kWorkerDone, m_generation);
    m_worker->Start();
}

void CImagesFromHotDlg::workerDone(WPARAM generation)
{
    // A post of a worker that StopAndClear dropped is never handled.
    if (!m_worker || generation != m_generation)
        return;
    const std::unique_ptr<HotImportWorker> worker = std::move(m_worker);
    std::unique_ptr<HotImportResult> result = worker->Take();
    if (result) {
        onResult(*result);
        release(std::move(result));
        return;
    }
    if (const std::exception_ptr error = worker->Error()) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            ReportCurrentException();
        }
    }
    startNextTransfer(); // a refused block is skipped quietly
}

void CImagesFromHotDlg::onResult(HotImportResult &result)
{
    if (!GetImagesImportOptions().ImportEnabled)
        return; // paused: dropped, and the next one waits for the resume
    CTheDocument *doc = document();
    m_preview.SetPicture(doc, result.thumbnail.get());
    if (doc) {
        try {
            doc->AddImageFromPicture(result.number, result.picture.get(), CString(), 0, result.adjustments);
        } catch (...) {
            ReportCurrentException();
        }
    }
    startNextTransfer();
}

void CImagesFromHotDlg::release(std::unique_ptr<HotImportResult> result)
{
    // Freeing a large picture hands its pages back to the system, which holds this thread for tens
    // of milliseconds, while the device already waits for the answer to its next transfer.
    try {
        // Reset in the body: the callable itself is destroyed with the future, on this thread.
        m_released = std::async(std::launch::async, [result = std::move(result)]() mutable { result.reset(); });
    } catch (const std::system_error &) {
        // No thread to be had: the result was let go here.
    }
}

void CImagesFromHotDlg::StopAndClear()
{
    ++m_generation;
    m_worker.reset(); // asks it to skip what is left and waits for it
    ui::RemovePostedMessages(this, kWorkerDone);
    for (HotTransfer &transfer : m_queue)
        GlobalFree(transfer.block);
    m_queue.clear();
}

void CImagesFromHotDlg::OnDestroy()
{
    StopAndClear();
    KillTimer(kClipboardTimer);
    ui::Dialog::OnDestroy();
}
