#pragma once
// CImagesFromHotDlg (dialog 505 "Images From Hot Source"): brings pictures into the open job as they
// arrive, without a file, from bitmap devices (the main frame's VorrelBitmapNo and VorrelBitmap,
// lParam a BitmapDeviceRequest whose reply it fills) and from the clipboard, polled once a second.
// Each picture is copied on the main thread in bounded steps and queued; one worker at a time turns
// the head of the queue into a picture and its thumbnail, and the dialog adds it to the job, showing
// the thumbnail as the last image. The images-mode frame makes it hidden so that transfers are
// answered whether or not it shows. Pausing, closing the job and destroying the dialog drop the
// running worker's result and the queue.
#include "document/documentuser.h"
#include "images/hotsource/hotimportworker.h"
#include "images/import/importpreviewctl.h"
#include "images/importsettings.h"
#include "platform/devices/bitmapdevices.h"
#include "platform/ui/dialogs/dialog.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <future>
#include <memory>

class CImagesFromHotDlg : public ui::Dialog, public CTheDocumentUser {
public:
    using CImageCtl = ImportPreviewCtl;
    using CThread = HotImportWorker;

    static constexpr UINT IDD = 505;
    static constexpr UINT IDC_CLIPBOARD = 3013;
    static constexpr UINT IDC_VORREL = 3014;
    static constexpr UINT IDC_PAUSE = 3006;
    static constexpr UINT IDC_SETUP = 1812;
    static constexpr UINT IDC_PREVIEW = 1803;
    static constexpr UINT IDC_HIDE = 1815;
    static constexpr UINT IDC_INDEXED_NOTE = 3015;
    static constexpr UINT_PTR kClipboardTimer = 0xFFFFFFFF;
    static constexpr UINT kClipboardMilliseconds = 1000;

    // Makes the window, hidden, over the document.
    CImagesFromHotDlg(CTheDocument *document, QWidget *parent);
    ~CImagesFromHotDlg() override;
    static const ui::DialogTemplate &Template();

    // VorrelBitmapNo: 1 and the number kept for the next picture while devices are ticked and the
    // job is open and writable, else 0.
    LRESULT OnBitmapNo(int32_t number);
    // VorrelBitmap: copies the picture the descriptor holds and queues it; 1 once copied.
    LRESULT OnBitmap(int descriptor);
    // The clipboard poll (the 1000 ms timer's tick).
    void PollClipboard();
    // Drops the worker's result and the queue; posts of the dropped worker are never handled.
    void StopAndClear();

    // Test hooks: transfers queued behind the running worker, and whether one runs.
    size_t QueuedTransfers() const { return m_queue.size(); }
    bool IsWorking() const { return bool(m_worker); }
    int NextImageNumber() const { return m_nextNumber; }
    const CImageCtl &GetPreview() const { return m_preview; }

protected:
    bool OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    int OnEvent(EventSource *source, Event &event) override;
    void OnOK() override {}
    void OnCancel() override { hide(); }

private:
    bool canImport() const;
    void onSourceChanged();
    void togglePause();
    void queueTransfer(HotTransfer transfer);
    void startNextTransfer();
    void workerDone(WPARAM generation);
    void onResult(HotImportResult &result);
    // Lets go of a handled result on a thread of its own.
    void release(std::unique_ptr<HotImportResult> result);
    // Copies `bytes` (a packed DIB, or a picture file's bytes when `encoded`) into a transfer.
    void takeClipboardPicture(const QByteArray &bytes, bool encoded);

    CTheDocument *document() const { return GetDocument(); }

    ImagesFromHotSettings &m_settings;
    CImageCtl m_preview;
    std::deque<HotTransfer> m_queue;
    std::unique_ptr<HotImportWorker> m_worker;
    WPARAM m_generation = 0;
    int m_nextNumber = -1;
    bool m_copying = false;
    // A clipboard change seen while the hot source could import it, not yet taken.
    bool m_clipboardFresh = false;
    // The release of the last handled result (waited for before the next one and on destruction).
    std::future<void> m_released;
};
