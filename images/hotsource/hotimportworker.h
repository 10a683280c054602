#pragma once
// The worker of the import from the hot source: turns one transfer (a packed DIB, or the bytes of a
// picture file from the clipboard) into a picture on its own thread, computes ahead what adding it
// to the job will need and makes its thumbnail with the import adjustments. It reads only the
// snapshot it was given, so settings changed meanwhile never reach a running worker; when done it
// posts its window a message carrying its generation, and the window takes the result with Take.
#include "imaging/include/hvz/bitmap.h"
#include "model/images/imageadjustments.h"
#include "platform/com/globalmemory.h"
#include "platform/ui/window/messages.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

// One picture handed over, queued until a worker takes it.
struct HotTransfer {
    HGLOBAL block = nullptr; // the queue's until a worker takes it
    bool encoded = false;    // the block holds a picture file's bytes (PNG, JPEG, ...), not a packed DIB
    int number = -1;         // the announced image number, -1 for none
};

// What a worker uses, taken on the main thread when it starts.
struct HotImportSnapshot {
    ImageAdjustments adjustments; // the turn, mirrors, a copy of the LUT entry and the sharpen values
    bool resizeDraftOnly = false; // the option, which only the main thread may read
    // Called with the picture to compute ahead what adding it takes; may be empty.
    std::function<void(IBitmap *)> warm;
    // Answers the picture reduced as the add's draft is (before its adjustments), or null: asked
    // after the warm, which leaves that reduction made, it is the thumbnail's source rather than the
    // whole picture. Empty: the thumbnail is made from the picture.
    std::function<ComPtr<IBitmap>(IBitmap *)> draftReduction;
};

// A picture ready for the job.
struct HotImportResult {
    int number = -1;
    ComPtr<IBitmap> picture;
    ComPtr<IBitmap> thumbnail;    // with the turn, mirrors and LUT; never sharpened
    ImageAdjustments adjustments; // recorded with the image
};

class HotImportWorker {
public:
    // Takes the transfer's block. When the run ends it posts `message` (wParam `generation`) to `window`.
    HotImportWorker(HotTransfer transfer, HotImportSnapshot snapshot, ui::HWND window, UINT message, WPARAM generation);
    // Asks the run to skip what is left and waits for it.
    ~HotImportWorker();
    HotImportWorker(const HotImportWorker &) = delete;
    HotImportWorker &operator=(const HotImportWorker &) = delete;

    void Start();
    // Waits for the run and hands its result over: null when the block was refused (skipped quietly)
    // or the run failed (Error() then says why).
    std::unique_ptr<HotImportResult> Take();
    std::exception_ptr Error() const { return m_error; }
    WPARAM Generation() const { return m_generation; }

private:
    void run();

    HotTransfer m_transfer;
    HotImportSnapshot m_snapshot;
    ui::HWND m_window;
    UINT m_message;
    WPARAM m_generation;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<HotImportResult> m_result;
    std::exception_ptr m_error;
    std::thread m_thread;
};
