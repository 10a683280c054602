/*
 * Reads files on several threads while one consumer takes the results in list order. Each reader
 * loops through claim, readFile and storing the result in its slot; TakeHead removes the head's
 * result and moves the head on, which lets claim hand out further files. One mutex guards the
 * head, the next index, the retry list and the total of held bytes, and m_changed wakes waiting
 * readers to test them again. Messages to the window concern the head alone.
 */
#include "images/import/importrun.h"

#include "foundation/text/pathtexts.h"
#include "model/images/applyadjustments.h"
#include "model/images/imagecache.h"
#include "platform/com/comerror.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kMaxReaders = 8;
// Files in reading or read and waiting, per reader: with one file per reader, a slow head left the
// others idle until it was taken.
constexpr int kReadAheadPerReader = 2;

int readerCount(int asked)
{
    if (asked > 0)
        return asked;
    // hardware_concurrency may return 0, which the clamp turns into one reader.
    return std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxReaders);
}

} // namespace

struct ImportRun::Slot {
    CString path;
    std::unique_ptr<ImportFileResult> result; // set once its reader is done
    quint64 bytes = 0;                        // EstimateBitmapBytes of the result's picture
    // Atomic because a reader writes it without the mutex while HeadPercent reads it.
    std::atomic<int> percent{0};
};

ImportRun::ImportRun(std::vector<CString> paths, ImportRunSettings settings, ui::HWND window, UINT message,
                     WPARAM generation)
    : m_settings(std::move(settings)), m_window(window), m_message(message), m_generation(generation)
{
    m_slots.reserve(paths.size());
    for (CString &path : paths) {
        m_slots.push_back(std::make_unique<Slot>());
        m_slots.back()->path = std::move(path);
    }
}

ImportRun::~ImportRun()
{
    Stop();
}

void ImportRun::Start()
{
    // No more readers than files: with 8 allowed and 3 files, 3 are started.
    const int readers = std::min(readerCount(m_settings.readers), std::max(Count(), 1));
    for (int i = 0; i < readers; ++i)
        m_readers.emplace_back([this] { readerLoop(); });
}

// Must not be called on a reader thread, since it joins them. A second call finds no readers left,
// so the destructor may follow an explicit stop.
void ImportRun::Stop()
{
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    // The mutex is released before joining, because the readers need it to see the flag and leave.
    for (std::thread &reader : m_readers)
        reader.join();
    m_readers.clear();
    std::lock_guard<std::mutex> hold(m_mutex);
    for (const std::unique_ptr<Slot> &slot : m_slots)
        slot->result.reset();
    m_heldBytes = 0;
}

const CString &ImportRun::PathOf(int index) const
{
    return m_slots[index]->path;
}

int ImportRun::Head() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_head;
}

int ImportRun::FilesStarted() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_next;
}

int ImportRun::HeadPercent() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_head < Count() ? m_slots[m_head]->percent.load() : 0;
}

// The run keeps ownership: the pointer is good until TakeHead, RetryHead or Stop.
const ImportFileResult *ImportRun::PeekHead() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_head < Count() ? m_slots[m_head]->result.get() : nullptr;
}

// Null while the head has no result and when all files are taken. A result stored before its file
// became the head sent no message on completion, so the caller must look again after each take.
std::unique_ptr<ImportFileResult> ImportRun::TakeHead()
{
    std::unique_ptr<ImportFileResult> taken;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_head >= Count() || !m_slots[m_head]->result)
            return nullptr;
        Slot &slot = *m_slots[m_head];
        taken = std::move(slot.result);
        m_heldBytes -= slot.bytes;
        slot.bytes = 0;
        ++m_head;
    }
    m_changed.notify_all();
    return taken;
}

// Call it once the head has a result; a file still being read would otherwise be read twice.
void ImportRun::RetryHead()
{
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_head >= Count())
            return;
        Slot &slot = *m_slots[m_head];
        m_heldBytes -= slot.bytes;
        slot.bytes = 0;
        slot.result.reset();
        slot.percent = 0;
        m_retry.push_back(m_head);
    }
    m_changed.notify_all();
}

bool ImportRun::claim(std::unique_lock<std::mutex> &lock, int &index)
{
    // With 4 readers the window is 8 files: at head 3, indexes up to 10 may be claimed. The byte
    // limit is tested before reading, so pictures already being read can carry the total past it.
    const int readAhead = kReadAheadPerReader * readerCount(m_settings.readers);
    m_changed.wait(lock, [&] {
        if (m_stop || !m_retry.empty())
            return true;
        if (m_next >= Count())
            return false;
        // The head's own file is always read, so a full bound never stalls the hand-off.
        return m_next == m_head || (m_next < m_head + readAhead && m_heldBytes < m_settings.byteLimit);
    });
    if (m_stop)
        return false;
    // A retry goes before new files, since the hand-off is waiting for it.
    if (!m_retry.empty()) {
        index = m_retry.back();
        m_retry.pop_back();
    } else {
        index = m_next++;
    }
    return true;
}

void ImportRun::readerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Readers also end when every file is taken: they wait for a retry or the stop until then.
        int index = 0;
        if (!claim(lock, index))
            return;
        // Reading and the size estimate run unlocked, so a slow file does not hold up the other
        // readers or the main thread.
        lock.unlock();
        std::unique_ptr<ImportFileResult> result = readFile(index);
        const quint64 bytes = result->picture ? EstimateBitmapBytes(result->picture.get()) : 0;
        lock.lock();
        if (m_stop)
            return;
        Slot &slot = *m_slots[index];
        slot.result = std::move(result);
        slot.bytes = bytes;
        m_heldBytes += bytes;
        if (index == m_head) {
            // wake locks the same mutex itself, so it must be free before the call.
            lock.unlock();
            wake(index);
            lock.lock();
        }
    }
}

std::unique_ptr<ImportFileResult> ImportRun::readFile(int index)
{
    auto result = std::make_unique<ImportFileResult>();
    Slot &slot = *m_slots[index];
    result->path = slot.path;
    result->index = index;
    if (!QFileInfo::exists(NativePath(slot.path))) {
        result->status = ImportFileResult::Status::Missing;
        return result;
    }
    const ImportReadProgress progress = [this, index, &slot](int percent) {
        if (m_stop) {
            ++m_stepsAfterStop;
            return false;
        }
        slot.percent = percent;
        wake(index);
        return true;
    };
    // An exception that left the thread's function would end the program, so it is stored in the
    // result and reaches whoever takes it.
    try {
        ImportFileRead read = LoadImageFile(slot.path, m_settings.read, progress);
        result->barcode = read.barcode;
        if (!read.picture) {
            result->status = ImportFileResult::Status::Unreadable;
            return result;
        }
        // The add's draft first: the thumbnail then finds that reduction made.
        if (m_settings.warm && !m_stop)
            m_settings.warm(read.picture.get());
        result->thumbnail = thumbnailOf(read.picture.get());
        if (result->thumbnail)
            ApplyImageAdjustments(result->thumbnail.get(), m_settings.thumbnail);
        result->picture = std::move(read.picture);
        result->status = ImportFileResult::Status::Read;
    } catch (...) {
        result->status = ImportFileResult::Status::Failed;
        result->error = std::current_exception();
        result->picture.reset();
        result->thumbnail.reset();
    }
    return result;
}

ComPtr<IBitmap> ImportRun::thumbnailOf(IBitmap *picture) const
{
    // A JPEG file's reduced decode costs about as much at any scale, so one made for the draft
    // serves the thumbnail too.
    const ComPtr<IBitmap> reduced = m_settings.draftReduction ? m_settings.draftReduction(picture) : nullptr;
    return MakeImportThumbnail(reduced ? reduced.get() : picture, m_settings.resizeDraftOnly);
}

void ImportRun::wake(int index)
{
    // Only the head's changes are shown; a file read ahead is shown when its turn comes.
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (index != m_head)
            return;
    }
    // Posted rather than sent, so a reader does not wait for the window's thread, which may itself
    // be joining the readers in Stop.
    ui::PostMessage(m_window, m_message, m_generation, LPARAM(index));
}
