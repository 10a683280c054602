// CImagesView, part 2: the job's events, the selection and set requests, command-line switches,
// scanned image codes and keys handed over by other windows.
#include "images/view/imagesview.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "images/view/imagecodes.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/messages.h"

#include <QGuiApplication>

namespace {

// Delay of the redraws that follow a change of view set or draft size.
constexpr UINT kLateRedraw = 250;
// The pause before the beep that answers a code that matched nothing.
constexpr int kNoMatchBeep = 200;

// Tries the casts left to right and stops at the first that fits. The caller learns that one of
// the types matched but not which, so the branch must treat them alike.
template <class... T> bool isAny(Event &event)
{
    return ((EventAs<T>(event) != nullptr) || ...);
}

// The document's answers to the switch and barcode rules.
class DocumentFinder : public ImageFinder {
public:
    // Holds a reference and does not own the document, so a finder must not outlive it; the ones
    // made in OnEvent last for a single branch.
    explicit DocumentFinder(CTheDocument &document) : m_document(document) {}
    int FindImages(const CString &text) override { return m_document.SelectImagesByFilename(text); }
    bool SelectImageByNumber(int number) override { return m_document.SelectImageByNumber(number); }

private:
    CTheDocument &m_document;
};

} // namespace

// The keyer sees each event first and ends the handling by returning true. It returns false for
// replaced and removed images after clearing its own caches, so those still reach the branches
// below.
int CImagesView::OnEvent(EventSource *, Event &event)
{
    if (keyerEvent(event))
        return 0;
    if (isAny<FileNewEvent, FileOpenEvent>(event)) {
        OnJobOpened();
    } else if (EventAs<FileCloseEvent>(event)) {
        OnJobClosed();
    } else if (auto *added = EventAs<ImageAddedEvent>(event)) {
        // Between the multiple-begin and multiple-end events the per-image updates for added,
        // removed, replaced and changed images are skipped; one RefreshList at the end stands in
        // for them.
        if (!m_bulk)
            OnImageAdded(added->id, added->follow);
    } else if (auto *removed = EventAs<ImageRemovedEvent>(event)) {
        if (!m_bulk)
            RemoveImageCell(removed->id);
    } else if (auto *changed = EventAs<ImageReplacedEvent>(event)) {
        if (!m_bulk)
            InvalidateImage(changed->id);
    } else if (auto *changed = EventAs<ImageChangedEvent>(event)) {
        if (!m_bulk)
            InvalidateImage(changed->id);
    } else if (isAny<ImageStatusEvent, ImageRetouchedEvent>(event)) {
        // The cast is unchecked, so a type added to this list must derive from ImageEvent.
        InvalidateImage(static_cast<ImageEvent &>(event).id);
    } else if (auto *forFolder = EventAs<ImageForFolderEvent>(event)) {
        InvalidateImage(forFolder->imageId);
    } else if (EventAs<AspectRatiosChangeEvent>(event)) {
        m_list->RedrawCtlNow();
    } else if (auto *request = EventAs<ImageSelectionRequestEvent>(event)) {
        request->answered = true;
        // The answer is 0 for no selection, 1 with the id filled in for one image, and 2 with the
        // id list for several.
        const IdList selected = GetSelectedIds();
        if (selected.isEmpty()) {
            request->answer = 0;
        } else if (selected.size() == 1) {
            request->answer = 1;
            request->id = GetCellText(m_list->GetFirstMarkedCell().index);
        } else {
            request->answer = 2;
            request->ids.assign(selected.begin(), selected.end());
        }
    } else if (auto *request = EventAs<ImageSetRequestEvent>(event)) {
        const IdList ids = setOfKind(request->kind);
        request->ids.assign(ids.begin(), ids.end());
        request->answered = 1;
    } else if (isAny<ImageCropScaleChangeEvent, ImageColorCorrectChangeEvent, ImageChromaKeyChangeEvent,
                     ImageRotationChangeEvent, ImageMarksChangeEvent>(event)) {
        InvalidateImage(static_cast<ImageEvent &>(event).id);
    } else if (auto *view = EventAs<ImageViewSelectEvent>(event)) {
        m_viewName = view->viewSetId;
        for (int i = m_list->GetTopIndex(); i < m_list->GetCellCount(); ++i)
            if (m_list->IsCellVisible(i))
                m_list->RedrawCellAfter(i, kLateRedraw);
    } else if (auto *select = EventAs<ImageSelectEvent>(event)) {
        if (select->kind == 0)
            SelectImage(select->id);
        else if (select->kind == 1)
            SelectImages(IdList(select->ids.begin(), select->ids.end()));
    } else if (EventAs<ImageMultipleBeginEvent>(event)) {
        m_bulk = true;
    } else if (EventAs<ImageMultipleEndEvent>(event)) {
        // Cleared before the refresh, so image events that follow are handled one by one again.
        m_bulk = false;
        RefreshList();
    } else if (auto *param = EventAs<CmdLineParamEvent>(event)) {
        if (m_document) {
            DocumentFinder finder(*m_document);
            ApplyImageSwitch(param->text, finder);
        }
    } else if (auto *message = EventAs<MessageEvent>(event)) {
        onKeyMessage(*message);
    } else if (auto *code = EventAs<BCImageEvent>(event)) {
        DocumentFinder finder(*m_document);
        if (!ApplyImageBarcode(code->code, finder))
            ui::BeepAfter(kNoMatchBeep);
    } else if (EventAs<OptionsChange>(event)) {
        // The cached option is updated under each tool, but the layout is redone just for the crop
        // tool.
        const bool faceDetect = GetOptions().record.ImagesCorrectUseFaceDetect;
        if (faceDetect != m_faceDetect) {
            m_faceDetect = faceDetect;
            if (m_tool == ToolCrop)
                Relayout();
        }
    } else if (EventAs<KeyerViewChange>(event)) {
        m_list->RedrawCtlNow();
    } else if (EventAs<PrimaryImageIsFirstChangeEvent>(event) || EventAs<FileRefreshEvent>(event)) {
        RefreshList();
    } else if (EventAs<ImageDraftSizeChanged>(event)) {
        m_list->RedrawCtlAfter(kLateRedraw);
    }
    return 0;
}

// Cell sets by kind, in cell order. With cells A B C D and B and D marked, kind 0 gives A B C D,
// kind 1 gives B C D from the first mark on, kind 2 gives the marked B D, and kind 3 gives C, the
// cell after the first mark. Without a mark, or with no next cell for kind 3, the set is empty.
IdList CImagesView::setOfKind(int kind) const
{
    const IdList all = GetCellIds();
    const int first = m_list->GetFirstMarkedCell().index;
    switch (kind) {
    case 0:
        return all;
    case 1:
        return first == -1 ? IdList() : all.mid(first);
    case 2: {
        IdList ids;
        for (int i = 0; i < all.size(); ++i)
            if (m_list->GetCellMark(i))
                ids.append(all[i]);
        return ids;
    }
    case 3:
        return first == -1 || first + 1 >= all.size() ? IdList() : IdList{all[first + 1]};
    default:
        return IdList();
    }
}

void CImagesView::onKeyMessage(MessageEvent &event)
{
    const ui::Msg *message = event.message;
    if (!message || message->message != WM_KEYDOWN)
        return;
    // Correction keys come before the option test below, so they work even when direction keys are
    // switched off.
    if (correctionKey(UINT(message->wParam))) {
        event.handled = true;
        return;
    }
    if (!GetOptions().record.ImagesCorrectDirectionKeys)
        return;
    // Page Up, Page Down, End, Home and the four arrows.
    if (message->wParam < VK_PRIOR || message->wParam > VK_DOWN)
        return;
    m_list->setFocus();
    const auto data = UINT(message->lParam);
    constexpr int kFlagsShift = 16;
    constexpr UINT kRepeatMask = 0xFFFF;
    // The low 16 bits of lParam hold the repeat count and the high 16 the key flags: 0x01500001
    // gives a count of 1 and flags of 0x150.
    OwnerKeyDown(m_list, UINT(message->wParam), data & kRepeatMask, data >> kFlagsShift);
    event.handled = true;
}

void CImagesView::OwnerCellChar(COwnerCellCtl *, UINT ch, UINT, UINT)
{
    if (m_list->HasCapture())
        return;
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    // The character is folded to upper case, so a and A both arrive as 65; Shift therefore travels
    // as its own argument.
    m_document->RaiseQueueKeyEvent(QChar(char16_t(ch)).toUpper().unicode(), shift, 1);
}
