/*
 * Decodes one transferred block on a separate thread and prepares its picture and thumbnail. Start
 * launches run(), which leaves either a result, an error or neither, then posts to the window;
 * Take joins the thread before handing the result over. The block stays the worker's unless a
 * picture takes it.
 */
#include "images/hotsource/hotimportworker.h"

#include "foundation/graphics/bitmapobject.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "model/images/applyadjustments.h"

HotImportWorker::HotImportWorker(HotTransfer transfer, HotImportSnapshot snapshot, ui::HWND window, UINT message,
                                 WPARAM generation)
    : m_transfer(transfer), m_snapshot(std::move(snapshot)), m_window(window), m_message(message),
      m_generation(generation)
{
}

HotImportWorker::~HotImportWorker()
{
    // The flag is read only between steps, so the join may still wait for a step in progress.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    GlobalFree(m_transfer.block); // not taken by a picture
}

void HotImportWorker::Start()
{
    m_thread = std::thread([this] { run(); });
}

std::unique_ptr<HotImportResult> HotImportWorker::Take()
{
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_result);
}

void HotImportWorker::run()
{
    try {
        ComPtr<IBitmap> picture = CreateBitmapObject();
        bool taken = false;
        if (picture && m_transfer.encoded) {
            ComPtr<IBitmapStream> loader;
            ComPtr<IStream> stream;
            if (SUCCEEDED(picture.query(loader)) && loader &&
                SUCCEEDED(CreateStreamOnHGlobal(m_transfer.block, FALSE, stream.put())))
                taken = SUCCEEDED(loader->LoadFromStream(stream.get(), 0));
        } else if (picture && SUCCEEDED(picture->Initialize(0)) && picture->SetHBitmap(m_transfer.block) == S_OK) {
            // Cleared so that the destructor doesn't free it a second time.
            m_transfer.block = nullptr; // the picture's now
            taken = true;
        }
        if (taken && !m_stop) {
            auto result = std::make_unique<HotImportResult>();
            result->number = m_transfer.number;
            if (m_snapshot.warm && !m_stop)
                m_snapshot.warm(picture.get());
            const ComPtr<IBitmap> reduced =
                m_snapshot.draftReduction && !m_stop ? m_snapshot.draftReduction(picture.get()) : nullptr;
            // A copy, so that the result still records the sharpen values that the thumbnail goes
            // without.
            ImageAdjustments thumbnailAdjustments = m_snapshot.adjustments;
            thumbnailAdjustments.Sharpen = SharpenValues(); // off
            result->thumbnail =
                MakeImportThumbnail(reduced ? reduced.get() : picture.get(), m_snapshot.resizeDraftOnly);
            if (result->thumbnail)
                ApplyImageAdjustments(result->thumbnail.get(), thumbnailAdjustments);
            result->picture = std::move(picture);
            result->adjustments = m_snapshot.adjustments;
            m_result = std::move(result);
        }
    } catch (...) {
        m_result.reset();
        // An exception leaving a thread's function would end the program, so it is kept for
        // Error().
        m_error = std::current_exception();
    }
    // Posted after refusal or failure too, so the window can move on to its next transfer.
    ui::PostMessage(m_window, m_message, m_generation);
}
