#pragma once
// The reading side of one run of the import from disk. Readers on worker threads (min(cores, 8))
// read the listed files ahead of the hand-off, at most twice as many files, the head included, as
// there are readers and at most 512 MiB of read pictures; the main thread takes the results strictly
// in list order, one at a time, from the head. Whenever the head's state changes the run posts a
// wake-up message carrying its generation to the window it was given, so a post that outlives the
// run (or its window) is recognised and dropped.
#include "images/import/importfileread.h"
#include "model/images/imageadjustments.h"
#include "platform/ui/window/messages.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Everything a reader uses, taken on the main thread when the run starts.
struct ImportRunSettings {
    ImportReadOptions read;
    ImageAdjustments thumbnail; // the turn, the mirrors and a copy of the LUT entry; never sharpened
    bool resizeDraftOnly = false;
    // Answers the picture reduced as the add's draft is (before its adjustments), or null: the
    // thumbnail is made from that reduction, which the add needs anyway, rather than from a reduced
    // decode of its own. Empty: from the picture.
    std::function<ComPtr<IBitmap>(IBitmap *)> draftReduction;
    // Called on the reader with each picture read, to compute ahead what adding it will need; may be
    // empty.
    std::function<void(IBitmap *)> warm;
    int readers = 0;                        // 0: min(cores, 8)
    quint64 byteLimit = quint64(512) << 20; // read pictures waiting for the hand-off
};

// One file of the run as its reader left it.
struct ImportFileResult {
    enum class Status { Read, Missing, Unreadable, Failed };
    Status status = Status::Missing;
    CString path;
    int index = 0;
    ComPtr<IBitmap> picture;   // Read: the full picture
    ComPtr<IBitmap> thumbnail; // Read: its thumbnail with the turn, the mirrors and the LUT
    CString barcode;
    std::exception_ptr error; // Failed: what the component or the reader raised
};

class ImportRun {
public:
    // Readers post `message` (wParam: `generation`) to `window` when the head may be taken or its
    // progress changed.
    ImportRun(std::vector<CString> paths, ImportRunSettings settings, ui::HWND window, UINT message, WPARAM generation);
    // Stops and joins the readers.
    ~ImportRun();
    ImportRun(const ImportRun &) = delete;
    ImportRun &operator=(const ImportRun &) = delete;

    void Start();
    // Ends the run: progress answers stop every read at its next step, the readers are joined and
    // every result is dropped. Main thread; a second call does nothing.
    void Stop();

    int Count() const { return int(m_slots.size()); }
    const CString &PathOf(int index) const;
    // The index of the head, Count() when every file was handed off.
    int Head() const;
    // The head's last progress percent (0 before its first step).
    int HeadPercent() const;
    // The head's result once its reader is done with it, else null; stays the run's until Release.
    const ImportFileResult *PeekHead() const;
    // Hands the head's result over and moves the head to the next file.
    std::unique_ptr<ImportFileResult> TakeHead();
    // Reads the head's file again (a missing file's Retry).
    void RetryHead();

    // Test hooks: the files a reader took up so far (retries aside); progress events answered after
    // Stop was asked for.
    int FilesStarted() const;
    int ProgressStepsAfterStop() const { return m_stepsAfterStop.load(); }

private:
    struct Slot;
    void readerLoop();
    bool claim(std::unique_lock<std::mutex> &lock, int &index);
    std::unique_ptr<ImportFileResult> readFile(int index);
    ComPtr<IBitmap> thumbnailOf(IBitmap *picture) const;
    void wake(int index);

    ImportRunSettings m_settings;
    ui::HWND m_window;
    UINT m_message;
    WPARAM m_generation;
    std::vector<std::unique_ptr<Slot>> m_slots;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_head = 0;
    int m_next = 0;           // the first file no reader took yet
    std::vector<int> m_retry; // files to read again, taken before m_next
    quint64 m_heldBytes = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_stepsAfterStop{0};
    std::vector<std::thread> m_readers;
};
