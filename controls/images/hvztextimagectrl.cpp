/*
 * Shows a text item in a window and edits it there by keyboard, mouse and clipboard. The item owns
 * the text, the caret and the selection; the control keeps a copy of the caret position and the
 * rectangle it is drawn in. The item's change events come through the sink to RefreshView, which
 * lays the view out and then measures and shows the caret. Painting, hit tests and caret measuring
 * share the mapping, client rectangle and device context that LayoutView prepares, so it has to
 * run first. Caret moves by key or mouse meet in MoveCaret, which keeps caret and selection in
 * step and emits selChanged.
 */
#include "controls/images/hvztextimagectrl.h"

#include "controls/interfacecall.h"
#include "controls/keystate.h"
#include "controls/images/textimageclip.h"
#include "foundation/constants.h"
#include "platform/text/codepage.h"
#include "platform/com/connectionpoints.h"
#include "platform/ui/window/guard.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/paintdc.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

constexpr UINT_PTR kBlinkTimer = 1;
constexpr int kCaretWidth = 1;
// A caret at or beyond the right edge is drawn this far inside.
constexpr int kCaretInset = 2;
// Stands for a position past the end of the text: MoveCaret cuts it down to the last one.
constexpr long kTextEnd = 0x7FFFFFFF;
constexpr uint32_t kAllButCodePage = 0xFFFFFFBF;
constexpr uint32_t kEveryField = 0xFFFFFFFF;
constexpr LONG kAnyFormat = -1;
constexpr int32_t kRelativeUnits = 2;
constexpr int32_t kDeviceUnits = 0;
constexpr LONG kOneFrameRegion = 1;
constexpr char16_t kCarriageReturn = 0x0D;
constexpr char16_t kFirstPrintable = 0x20;
constexpr UINT kCtrlA = 0x01, kCtrlC = 0x03, kCtrlV = 0x16, kCtrlX = 0x18;
constexpr UINT kControlCharMask = 0x1F;
// Windows has no keyboard code page here: typed text takes the ANSI code page.
constexpr uint16_t kTypingCodePage = CP_WINDOWS_1252;

// COM guarantees a stable pointer only for IUnknown, so two interface pointers are compared
// through it to tell whether they belong to one object. Null gives an empty pointer, which makes
// two nulls equal.
ComPtr<IUnknown> identityOf(IUnknown *object)
{
    ComPtr<IUnknown> identity;
    if (object)
        object->QueryInterface(IUnknown::iid(), reinterpret_cast<void **>(identity.put()));
    return identity;
}

// The move that brings [low, high) into [clientLow, clientHigh): none when it lies inside, else
// to the near edge, and centred when it is larger than the client on both sides.
long shiftInto(long low, long high, long clientLow, long clientHigh)
{
    // In a client from 0 to 100, a range from 90 to 120 moves by -20 and one from -10 to 2 by 10.
    // A range from -20 to 160 is too large: (0 + 100 + 20 - 160) / 2 = -20 makes it -40 to 140, 40
    // over at each edge.
    if (low < clientLow) {
        if (high <= clientHigh)
            return clientLow - low;
        return (clientLow + clientHigh - low - high) / 2;
    }
    if (high > clientHigh)
        return clientHigh - high;
    return 0;
}

CRect toCRect(const RECT &r)
{
    return CRect(r.left, r.top, r.right, r.bottom);
}

} // namespace

// The item's outgoing events, reached through the control's identity: it lives as long as the
// control, so its count is nominal.
class CHvzTextImageCtrl::XImageEventsSink : public IImageEvents {
public:
    explicit XImageEventsSink(CHvzTextImageCtrl &owner) : m_owner(owner) {}

    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid != IUnknown::iid() && riid != IImageEvents::iid())
            return E_NOINTERFACE;
        *ppv = static_cast<IImageEvents *>(this);
        // No AddRef is needed here, since the count has no effect on the sink's lifetime.
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    // The item changed: its layout is new and the caret may have moved.
    HRESULT OnChanged(LONG) override
    {
        return ComGuard(IImageEvents::iid(), QString(), [&] {
            // While RelativeSizeGuard swaps the size measure, the item's change events are
            // ignored: a refresh would lay out again in the middle of a measurement.
            if (m_owner.m_quiet == 0)
                m_owner.RefreshView();
            return S_OK;
        });
    }
    HRESULT OnReserved2(LONG) override { return S_OK; }
    HRESULT OnReserved3(LONG) override { return S_OK; }

private:
    CHvzTextImageCtrl &m_owner;
};

// While the view follows the caret, a size measure relative to the frame would follow the frame,
// which is then the text's own moving rectangle: for each call it stands in device pixels of the
// client's height instead.
class CHvzTextImageCtrl::RelativeSizeGuard {
public:
    explicit RelativeSizeGuard(CHvzTextImageCtrl &owner) : m_owner(owner)
    {
        // Guards may nest, as when LineUp calls HitTestMove. The inner one finds device units
        // already in place and stays inactive, so that only the outer one restores the measure.
        if (!owner.ScrollsWithCaret())
            return;
        CheckInterfaceCall(owner.m_rich->GetSizeMeasure(&m_saved), IRichTextItem::iid());
        if (m_saved.unit != kRelativeUnits)
            return;
        // A relative size of 0.1 in a client 300 pixels high becomes 30 device pixels.
        const SizeMeasure absolute{kDeviceUnits, owner.GetClientRect().Height() * m_saved.value};
        // Raised before the item is touched, so that the change event of this very call is already
        // ignored.
        ++owner.m_quiet;
        m_active = true;
        CheckInterfaceCall(owner.m_rich->PutSizeMeasure(&absolute), IRichTextItem::iid());
    }
    ~RelativeSizeGuard()
    {
        if (!m_active)
            return;
        // Nothing can be raised from here: a failed restore leaves the absolute size.
        m_owner.m_rich->PutSizeMeasure(&m_saved);
        // Lowered only after the restore, whose change event must be ignored too.
        --m_owner.m_quiet;
    }
    RelativeSizeGuard(const RelativeSizeGuard &) = delete;
    RelativeSizeGuard &operator=(const RelativeSizeGuard &) = delete;

private:
    CHvzTextImageCtrl &m_owner;
    SizeMeasure m_saved;
    bool m_active = false;
};

CHvzTextImageCtrl::CHvzTextImageCtrl() : m_sink(std::make_unique<XImageEventsSink>(*this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CHvzTextImageCtrl::~CHvzTextImageCtrl()
{
    // The item holds a pointer to m_sink without keeping it alive, so the connection has to end
    // before the members are destroyed.
    Disconnect();
    DeleteInformationContext();
}

// ---- The item ----

ITextItem &CHvzTextImageCtrl::Text() const
{
    // The editing methods call this first and may then use m_text directly. The read-only getters
    // don't: without an item they return 0.
    if (!m_text)
        _com_issue_error(E_POINTER);
    return *m_text;
}

// True when the text moves under the window to keep the caret in sight. An item without
// IRichTextItem has no layout flag to ask and counts as fixed.
bool CHvzTextImageCtrl::ScrollsWithCaret() const
{
    if (!m_rich)
        return false;
    BOOL fixed = TRUE;
    CheckInterfaceCall(m_rich->GetLayoutFlag(&fixed), IRichTextItem::iid());
    return !fixed;
}

long CHvzTextImageCtrl::Length() const
{
    LONG length = 0;
    CheckInterfaceCall(Text().GetTextLength(&length), ITextItem::iid());
    return length;
}

// Takes over a new item, or none for null; setting the same object again changes nothing. The old
// interfaces are dropped before the new ones are queried, so the members never mix two items.
void CHvzTextImageCtrl::SetTextItem(IUnknown *item)
{
    if (identityOf(item) == identityOf(m_text.get()))
        return;
    ReleaseItem();
    if (!item) {
        ConnectEvents(nullptr);
        return;
    }
    // Only E_NOINTERFACE is forgiven, and only for an optional interface. On another failure the
    // control is first brought back to the state without an item, then the error is reported.
    const auto query = [&](REFIID iid, void **out, bool optional) {
        const HRESULT hr = item->QueryInterface(iid, out);
        if (FAILED(hr) && !(optional && hr == E_NOINTERFACE)) {
            ReleaseItem();
            ConnectEvents(nullptr);
            CheckInterfaceCall(hr, iid);
        }
    };
    ComPtr<IImage> image;
    query(IID_IDispatch, reinterpret_cast<void **>(m_dispatch.put()), false);
    query(ITextItem::iid(), reinterpret_cast<void **>(m_text.put()), false);
    // Without line support LineUp and LineDown work from line heights; without the rich interface
    // Copy and Paste do nothing and the view doesn't follow the caret.
    query(ITextItemLines::iid(), reinterpret_cast<void **>(m_lines.put()), true);
    query(IRichTextItem::iid(), reinterpret_cast<void **>(m_rich.put()), true);
    query(IImage::iid(), reinterpret_cast<void **>(image.put()), false);

    ConnectEvents(image.get());
    ResetCaret();
    m_caretRect = CRect();
    ShowCaretAtPosition();

    // MoveCaret extends a selection from the end at which the caret stands, so a caret elsewhere
    // is brought into line. With the caret at 5, an empty selection at 3 moves to 5, while for a
    // selection from 2 to 8 the caret moves to 8.
    LONG caret = 0, start = 0, end = 0;
    CheckInterfaceCall(m_text->GetCaret(&caret), ITextItem::iid());
    CheckInterfaceCall(m_text->GetSelStart(&start), ITextItem::iid());
    CheckInterfaceCall(m_text->GetSelEnd(&end), ITextItem::iid());
    if (caret == start || caret == end)
        return;
    if (start == end) {
        CheckInterfaceCall(m_text->SetSelStart(caret), ITextItem::iid());
        CheckInterfaceCall(m_text->SetSelEnd(caret), ITextItem::iid());
    } else {
        // The caret moves without a change event: it is shown again at its new place.
        CheckInterfaceCall(m_text->SetCaret(end), ITextItem::iid());
        ResetCaret();
        ShowCaretAtPosition();
    }
}

void CHvzTextImageCtrl::ReleaseItem()
{
    m_dispatch.reset();
    m_text.reset();
    m_lines.reset();
    m_rich.reset();
}

// Failures are passed over, not raised, because the destructor calls this too. A second call finds
// m_image empty and does nothing.
void CHvzTextImageCtrl::Disconnect()
{
    if (m_image && m_cookie) {
        ComPtr<IConnectionPointContainer> container;
        ComPtr<IConnectionPoint> point;
        if (SUCCEEDED(m_image.query(container)) &&
            SUCCEEDED(container->FindConnectionPoint(IImageEvents::iid(), point.put())))
            point->Unadvise(m_cookie);
    }
    m_image.reset();
    m_cookie = 0;
}

// Moves the event connection to another image, or ends it for null. The view is refreshed even if
// the image is the same, which also clears the view when the item has gone.
void CHvzTextImageCtrl::ConnectEvents(IImage *image)
{
    if (identityOf(image) != identityOf(m_image.get())) {
        Disconnect();
        if (image) {
            ComPtr<IConnectionPointContainer> container;
            ComPtr<IConnectionPoint> point;
            CheckInterfaceCall(
                image->QueryInterface(IConnectionPointContainer::iid(), reinterpret_cast<void **>(container.put())),
                IImage::iid());
            CheckInterfaceCall(container->FindConnectionPoint(IImageEvents::iid(), point.put()),
                               IConnectionPointContainer::iid());
            CheckInterfaceCall(point->Advise(m_sink.get(), &m_cookie), IConnectionPoint::iid());
            // Stored only once Advise has succeeded, so m_image always stands for a live
            // connection with its cookie in m_cookie.
            m_image = image;
        }
    }
    RefreshView();
}

void CHvzTextImageCtrl::RefreshView()
{
    if (IsDestroyed())
        return;
    // The order matters: the caret is measured with the mapping that LayoutView leaves behind.
    LayoutView(true);
    ResetCaret();
    ShowCaretAtPosition();
}

// ---- Layout ----

RenderContext CHvzTextImageCtrl::BuildDisplayMapping(const CRect &rect) const
{
    // The frame is given by its centre and size: a rectangle from 10 to 110 across and 0 to 50
    // down has its centre at 60, 25 and measures 100 by 50.
    RenderContext mapping{};
    mapping.frame.units = kDeviceUnits;
    mapping.frame.cx = (rect.left + rect.right) / 2.0;
    mapping.frame.cy = (rect.top + rect.bottom) / 2.0;
    mapping.frame.w = rect.Width();
    mapping.frame.h = rect.Height();
    mapping.mapping.scale.x = 1.0;
    mapping.mapping.scale.y = 1.0;
    return mapping;
}

void CHvzTextImageCtrl::DeleteInformationContext()
{
    // The member is cleared along with the delete, so that LayoutView creates a new context when
    // it needs one and a repeated call does nothing.
    if (m_ic)
        DeleteDC(std::exchange(m_ic, nullptr));
}

// Prepares what drawing and measuring use: m_ic, m_client and m_mapping. Without an item all three
// are emptied, and the other methods take an empty m_client or a null m_ic as a sign that nothing
// can be measured.
void CHvzTextImageCtrl::LayoutView(bool invalidate)
{
    if (invalidate)
        Invalidate();
    if (!m_text) {
        m_mapping = RenderContext{};
        m_client = CRect();
        DeleteInformationContext();
        return;
    }
    if (!m_ic)
        m_ic = CreateCompatibleDC(nullptr);
    m_client = GetClientRect();
    // Each layout starts from the plain client frame and works out the shift anew; no scroll
    // position is carried over from the last one.
    m_mapping = BuildDisplayMapping(m_client);
    if (!ScrollsWithCaret())
        return;
    if (!m_lines)
        _com_issue_error(E_POINTER);
    const RelativeSizeGuard guard(*this);
    const long caret = GetCaret();
    RECT box{}, line{};
    LONG lineNumber = 0;
    CheckInterfaceCall(m_text->GetCharRect(m_ic, &m_mapping, &m_mapping.frame, kFlags, caret, &box), ITextItem::iid());
    CheckInterfaceCall(m_lines->GetLineRect(m_ic, &m_mapping, &m_mapping.frame, kFlags, caret, &lineNumber, &line),
                       ITextItemLines::iid());
    // Across, the caret's own box has to be visible; down, its whole line, so that a small
    // character in a tall line doesn't leave the line cut off.
    const long dx = shiftInto(box.left, box.right, m_client.left, m_client.right);
    const long dy = shiftInto(line.top, line.bottom, m_client.top, m_client.bottom);
    if (dx == 0 && dy == 0)
        return;
    RECT layout{};
    CheckInterfaceCall(m_rich->GetLayoutRect(m_ic, &m_mapping, &m_mapping.frame, kFlags, &layout),
                       IRichTextItem::iid());
    // The frame now is the text's layout rectangle moved by the shift, which can reach beyond the
    // client on any side.
    m_mapping = BuildDisplayMapping(CRect(layout.left + dx, layout.top + dy, layout.right + dx, layout.bottom + dy));
}

// ---- Painting ----

void CHvzTextImageCtrl::DrawItem(HDC hdc, const RenderContext &mapping, const CRect &update)
{
    // The text has to be drawn at the size at which LayoutView and the caret were measured, or the
    // caret would stand beside its character.
    const RelativeSizeGuard guard(*this);
    DrawingRecord record;
    record.context = mapping;
    record.rect = RECT{update.left, update.top, update.right, update.bottom};
    hvzImage::THvzRegion region;
    region.kind = kOneFrameRegion;
    region.frame = mapping.frame;
    CheckInterfaceCall(m_image->Draw(hdc, &record, &mapping.frame, &region, kFlags), IImage::iid());
}

void CHvzTextImageCtrl::OnPaint()
{
    ui::PaintDC dc(*this);
    if (!m_text)
        return;
    const CRect update = dc.m_ps.rcPaint;
    const CRect client = GetClientRect();
    // A failing draw leaves the background: the error is not shown, but the paint goes on.
    const auto draw = [&](CDC &target, const RenderContext &mapping) {
        ui::Guard(ui::Policy::Swallow(), [&] { DrawItem(target.GetSafeHdc(), mapping, update); });
    };
    CDC memory;
    CBitmap bitmap;
    // m_mapping holds only for the client size it was made for. If the window has another size by
    // now, or no bitmap can be had, the text is drawn straight to the window with a mapping for
    // the present client, without the shift towards the caret.
    if (m_ic && !m_client.IsRectEmpty() && m_client == client && dc.GetDeviceCaps(TECHNOLOGY) == DT_RASDISPLAY &&
        memory.CreateCompatibleDC(&dc) && bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height())) {
        // Drawn off-screen and copied in one step, so the text never flickers.
        memory.SelectObject(&bitmap);
        memory.FillSolidRect(update, m_background);
        draw(memory, m_mapping);
        dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    } else {
        dc.FillSolidRect(update, m_background);
        draw(dc, BuildDisplayMapping(client));
    }
    // The caret is inverted last, over the finished text. Hiding it needs no second inversion: the
    // next paint redraws the text and leaves this step out.
    if (m_caretState == CaretShown && m_caretBlinkOn)
        dc.InvertRect(m_caretRect);
}

// ---- The caret ----

long CHvzTextImageCtrl::GetCaret()
{
    if (!m_text)
        return 0;
    // The state goes from unknown to cached to shown. Only in the unknown state is the item asked;
    // in the other two m_caret is taken as current, so whatever moves the item's caret has to
    // reset the state or update m_caret.
    if (m_caretState == CaretUnknown) {
        LONG caret = 0;
        CheckInterfaceCall(m_text->GetCaret(&caret), ITextItem::iid());
        m_caret = caret;
        m_caretState = CaretCached;
    }
    return m_caret;
}

long CHvzTextImageCtrl::GetSelStart()
{
    LONG start = 0;
    if (m_text)
        CheckInterfaceCall(m_text->GetSelStart(&start), ITextItem::iid());
    return start;
}

long CHvzTextImageCtrl::GetSelEnd()
{
    LONG end = 0;
    if (m_text)
        CheckInterfaceCall(m_text->GetSelEnd(&end), ITextItem::iid());
    return end;
}

// Moves the caret alone: unlike MoveCaret it leaves the selection as it is and emits no
// selChanged.
void CHvzTextImageCtrl::SetCaret(long pos)
{
    if (m_text)
        SetCaretPosition(pos);
}

// Takes the caret off the screen and forgets its position. It must run while m_caretRect still
// holds the place where the caret was drawn, as that is the area to repaint.
void CHvzTextImageCtrl::ResetCaret()
{
    if (m_caretState == CaretShown) {
        KillTimer(kBlinkTimer);
        InvalidateRect(&m_caretRect);
    }
    m_caretState = CaretUnknown;
}

void CHvzTextImageCtrl::ShowCaretAtPosition()
{
    // A caret already shown isn't measured again: to show it at a new place, the state must be
    // reset first.
    if (!m_text || !hasFocus() || m_caretState == CaretShown)
        return;
    const long caret = GetCaret();
    CRect box;
    // If nothing can be measured, the rectangle stays empty, yet the caret counts as shown. OnSize
    // resets it and measures again.
    if (m_ic && !m_client.IsRectEmpty()) {
        const RelativeSizeGuard guard(*this);
        RECT measured{};
        CheckInterfaceCall(m_text->GetCharRect(m_ic, &m_mapping, &m_mapping.frame, kFlags, caret, &measured),
                           ITextItem::iid());
        box = toCRect(measured);
    }
    if (box.left >= GetClientRect().right) {
        box.left -= kCaretInset;
        box.right -= kCaretInset;
    }
    m_caretRect = CRect(box.left, box.top, box.left + kCaretWidth, box.bottom);
    m_caretState = CaretShown;
    m_caretBlinkOn = true;
    // Qt gives the time of a full cycle, on and off, so each phase lasts half of it: 1000 ms gives
    // a tick every 500 ms.
    SetTimer(kBlinkTimer, UINT(std::max(1, QApplication::cursorFlashTime() / 2)));
    InvalidateRect(&m_caretRect);
}

void CHvzTextImageCtrl::OnTimer(UINT_PTR id)
{
    if (id != kBlinkTimer)
        return;
    // Only the flag changes here; OnPaint draws the caret or leaves it out.
    m_caretBlinkOn = !m_caretBlinkOn;
    InvalidateRect(&m_caretRect);
}

void CHvzTextImageCtrl::SetCaretPosition(long pos)
{
    ITextItem &text = Text();
    const long current = GetCaret();
    if (pos == current)
        return;
    if (pos == current + 1) {
        // The character just passed gives its format to what is typed next.
        CharFormat96 passed;
        // The code page is left out of the format carried over; InsertCharacter sets it for each
        // typed character.
        passed.mask = kAllButCodePage;
        CheckInterfaceCall(text.GetCharFormat(current, 1, &passed), ITextItem::iid());
        CheckInterfaceCall(text.SetCaret(pos), ITextItem::iid());
        CheckInterfaceCall(text.SetInsertionFormat(&passed), ITextItem::iid());
    } else {
        CheckInterfaceCall(text.SetCaret(pos), ITextItem::iid());
    }
    const bool wasShown = m_caretState == CaretShown;
    m_caret = pos;
    // GetCaret above left the state cached or shown. If it is unknown here, a change event has
    // reset it during the calls, and m_caret is valid again from now on.
    if (m_caretState == CaretUnknown)
        m_caretState = CaretCached;
    if (ScrollsWithCaret())
        LayoutView(true);
    // The reset removes the caret from its old place but also marks the position as unknown.
    // Setting the state to cached keeps the new m_caret, so the item isn't asked for it again.
    if (wasShown) {
        ResetCaret();
        m_caretState = CaretCached;
        ShowCaretAtPosition();
    }
}

// Moves the caret and either collapses the selection onto it or, with extend, moves the selection
// end at which the caret stood. The end may come to lie before the start, which is why the editing
// methods take the minimum and the absolute difference.
void CHvzTextImageCtrl::MoveCaret(long pos, bool extend)
{
    ITextItem &text = Text();
    const long last = Length() - 1;
    // The unsigned comparison catches both sides at once, and a negative position also becomes the
    // last one. With a length of 6, both 100 and -1 give 5, so a caller that means the start has
    // to pass 0.
    if (static_cast<unsigned long>(pos) > static_cast<unsigned long>(last))
        pos = last;
    const long caret = GetCaret();
    const long oldStart = GetSelStart(), oldEnd = GetSelEnd();
    long start = oldStart, end = oldEnd, newCaret = caret;
    const auto setStart = [&](long value) {
        if (start != value) {
            CheckInterfaceCall(text.SetSelStart(value), ITextItem::iid());
            start = value;
        }
    };
    const auto setEnd = [&](long value) {
        if (end != value) {
            CheckInterfaceCall(text.SetSelEnd(value), ITextItem::iid());
            end = value;
        }
    };
    // Works from start and end, which change only after the item has accepted a value. After a
    // failure halfway, listeners therefore still hear what did change. A full repaint is needed
    // only if a highlighted range was or is there.
    const auto announce = [&] {
        const bool selectionMoved = start != oldStart || end != oldEnd;
        if (selectionMoved || newCaret != caret)
            Emit(newCaret, start, end);
        if (selectionMoved && (oldStart != oldEnd || start != end))
            Invalidate();
    };
    try {
        if (pos == caret) {
            if (extend)
                return;
            setStart(pos);
            setEnd(pos);
        } else {
            if (!extend) {
                setStart(pos);
                // With a selection from 2 to 5 and the caret at 5, extending to 8 gives 2 to 8 and
                // extending to 1 gives start 2, end 1. For an empty selection at the caret this
                // branch applies too, so the start stays as the anchor.
                setEnd(pos);
            } else if (caret == end) {
                setEnd(pos);
            } else if (caret == start) {
                setStart(pos);
            } else {
                // The caret is at neither end, so the old selection is given up and a new one
                // begins at the caret.
                setStart(caret);
                setEnd(pos);
            }
            SetCaretPosition(pos);
            newCaret = pos;
        }
    } catch (...) {
        announce();
        throw;
    }
    announce();
}

void CHvzTextImageCtrl::Emit(long caret, long start, long end)
{
    emit selChanged(caret, start, end);
}

// ---- Keys ----

void CHvzTextImageCtrl::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    const bool extend = keyDown(VK_SHIFT);
    const bool ctrl = keyDown(VK_CONTROL);
    switch (vk) {
    case VK_BACK:
        DeleteBackward();
        Default();
        break;
    case VK_END:
        if (ctrl) {
            MoveCaret(kTextEnd, extend);
        } else {
            // Aims at the last pixel column at the height of the caret, and the hit test finds the
            // character there.
            HitTestMove(CPoint(GetClientRect().right - 1, m_caretRect.top), extend);
        }
        break;
    case VK_HOME:
        if (ctrl)
            MoveCaret(0, extend);
        else
            HitTestMove(CPoint(0, m_caretRect.top), extend);
        break;
    case VK_LEFT:
        // The lower bound is needed: MoveCaret would take -1 as the end of the text.
        MoveCaret(std::max(GetCaret() - 1, 0L), extend);
        break;
    case VK_RIGHT:
        MoveCaret(std::min(GetCaret() + 1, Length() - 1), extend);
        break;
    case VK_UP:
        LineUp(extend);
        break;
    case VK_DOWN:
        LineDown(extend);
        break;
    case VK_DELETE:
        DeleteForward();
        break;
    default:
        ui::Wnd::OnKeyDown(vk, repeat, flags);
        break;
    }
}

void CHvzTextImageCtrl::LineUp(bool extend)
{
    // Called only for its check: without an item it raises the error before m_text is used below.
    Text();
    const RelativeSizeGuard guard(*this);
    const long caret = GetCaret();
    LONG line = 0;
    if (m_lines) {
        RECT rect{};
        CheckInterfaceCall(m_lines->GetLineRect(m_ic, &m_mapping, &m_mapping.frame, kFlags, caret, &line, &rect),
                           ITextItemLines::iid());
        // Lines count from 1, so the first has none above it. The hit test goes one pixel above
        // the line, at the caret's horizontal place.
        if (line > 1)
            HitTestMove(CPoint(m_caretRect.left, rect.top - 1), extend);
        return;
    }
    LONG height = 0;
    CheckInterfaceCall(m_text->GetLineFromPosition(m_ic, &m_mapping, &m_mapping.frame, kFlags, caret, &line, &height),
                       ITextItem::iid());
    if (line > 1)
        HitTestMove(CPoint(m_caretRect.left, m_caretRect.top + m_caretRect.Height() - height - 1), extend);
}

void CHvzTextImageCtrl::LineDown(bool extend)
{
    Text();
    const RelativeSizeGuard guard(*this);
    const long caret = GetCaret();
    LONG count = 0, line = 0;
    CheckInterfaceCall(m_text->GetLineCount(m_ic, &m_mapping, &m_mapping.frame, kFlags, &count), ITextItem::iid());
    if (m_lines) {
        RECT rect{};
        CheckInterfaceCall(m_lines->GetLineRect(m_ic, &m_mapping, &m_mapping.frame, kFlags, caret, &line, &rect),
                           ITextItemLines::iid());
        if (line < count)
            HitTestMove(CPoint(m_caretRect.left, rect.bottom + 1), extend);
        return;
    }
    LONG height = 0;
    CheckInterfaceCall(m_text->GetLineFromPosition(m_ic, &m_mapping, &m_mapping.frame, kFlags, caret, &line, &height),
                       ITextItem::iid());
    // Starting at the caret's top, a full line height leads below the line: 40 + 20 = 60 for a
    // caret from 40 to 52.
    if (line < count)
        HitTestMove(CPoint(m_caretRect.left, m_caretRect.top + height), extend);
}

void CHvzTextImageCtrl::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // Ctrl with a letter types its control character, as the Windows keyboard does.
    if (keyDown(VK_CONTROL) && !keyDown(VK_MENU) && QChar(char16_t(ch)).isLetter() && ch < 0x80)
        ch &= kControlCharMask;
    switch (ch) {
    case kCtrlA:
        // The first move collapses the selection at 0, the second extends it from there; MoveCaret
        // cuts the length down to the last position.
        MoveCaret(0, false);
        MoveCaret(Length(), true);
        return;
    case kCtrlC:
        Copy();
        return;
    case kCtrlV:
        Paste();
        return;
    case kCtrlX:
        Copy();
        DeleteForward();
        return;
    case kCarriageReturn:
        if (m_enterToDialog)
            ui::Wnd::OnChar(ch, repeat, flags);
        else
            InsertCharacter(kCarriageReturn);
        return;
    default:
        // Control characters the control does not take (Tab, Escape ...) are the dialog's, as the
        // dialog manager keeps them from a Windows control.
        if (ch >= kFirstPrintable)
            InsertCharacter(char16_t(ch));
        else
            ui::Wnd::OnChar(ch, repeat, flags);
        return;
    }
}

// ---- Editing ----

void CHvzTextImageCtrl::InsertCharacter(char16_t ch)
{
    ITextItem &text = Text();
    const long start = GetSelStart(), end = GetSelEnd();
    if (start != end)
        CheckInterfaceCall(text.DeleteRange(std::min(start, end), std::abs(end - start)), ITextItem::iid());
    CharFormat96 codePage;
    // The mask limits the change to the code page, so a format taken over in SetCaretPosition
    // otherwise stays in force for the new character.
    codePage.mask = CharFormat96::MaskCodePage;
    codePage.codePage = kTypingCodePage;
    CheckInterfaceCall(text.SetInsertionFormat(&codePage), ITextItem::iid());
    // The item moves its caret as it inserts, so the cached position is dropped first and GetCaret
    // below asks again.
    ResetCaret();
    CheckInterfaceCall(text.InsertText(reinterpret_cast<LPCWSTR>(&ch), 1), ITextItem::iid());
    const long caret = GetCaret();
    CheckInterfaceCall(text.SetSelStart(caret), ITextItem::iid());
    CheckInterfaceCall(text.SetSelEnd(caret), ITextItem::iid());
    Emit(caret, caret, caret);
}

void CHvzTextImageCtrl::DeleteBackward()
{
    ITextItem &text = Text();
    ResetCaret();
    const long start = GetSelStart(), end = GetSelEnd();
    if (start != end) {
        // A selection made backwards, start 8 and end 3, deletes 5 characters from 3.
        CheckInterfaceCall(text.DeleteRange(std::min(start, end), std::abs(end - start)), ITextItem::iid());
    } else {
        const long caret = GetCaret();
        if (caret > 0)
            CheckInterfaceCall(text.DeleteRange(caret - 1, 1), ITextItem::iid());
    }
    ResetCaret();
    // The item adjusts its selection after the deletion; the caret is set to its start, and the
    // cached position by hand, as GetCaret has just stored the old one.
    const long after = GetSelStart();
    if (GetCaret() != after) {
        CheckInterfaceCall(text.SetCaret(after), ITextItem::iid());
        m_caret = after;
    }
    Emit(after, after, after);
}

void CHvzTextImageCtrl::DeleteForward()
{
    ITextItem &text = Text();
    ResetCaret();
    const long start = GetSelStart(), end = GetSelEnd();
    if (start != end)
        CheckInterfaceCall(text.DeleteRange(std::min(start, end), std::abs(end - start)), ITextItem::iid());
    else
        CheckInterfaceCall(text.DeleteRange(GetCaret(), 1), ITextItem::iid());
    ResetCaret();
    const long caret = GetCaret();
    Emit(caret, caret, caret);
}

// ---- Clipboard ----

void CHvzTextImageCtrl::Copy()
{
    // m_rich is only held together with m_text, so this check covers both.
    if (!m_rich)
        return;
    const long start = GetSelStart(), end = GetSelEnd();
    const long low = std::min(start, end), count = std::abs(end - start);
    if (count == 0)
        return;
    TextImageClip clip;
    BSTR copied = nullptr;
    CheckInterfaceCall(m_text->GetText(low, count, &copied), ITextItem::iid());
    clip.text = copied ? std::u16string(reinterpret_cast<const char16_t *>(copied)) : std::u16string();
    SysFreeString(copied);

    ComPtr<IEnumTextPositions> changes;
    CheckInterfaceCall(m_rich->GetFormatChanges(low, count, kAnyFormat, changes.put()), IRichTextItem::iid());
    LONG position = 0;
    ULONG fetched = 0;
    while (changes && changes->Next(1, &position, &fetched) == S_OK && fetched == 1) {
        TextImageClip::Run run;
        // Positions are stored relative to the copied text, so that Paste can add its own
        // insertion point: a change at 13 in a selection from 10 is stored as 3.
        run.position = position - low;
        run.format.mask = kEveryField;
        CheckInterfaceCall(m_text->GetCharFormat(position, 1, &run.format), ITextItem::iid());
        clip.runs.push_back(run);
    }

    ComPtr<ITextParagraphs> paragraphs;
    if (SUCCEEDED(m_text.query(paragraphs)) && paragraphs) {
        const auto add = [&](int32_t at) {
            TextImageClip::Paragraph paragraph;
            paragraph.position = at;
            paragraph.format.mask = int32_t(kEveryField);
            CheckInterfaceCall(paragraphs->GetFormat(low + at, 1, &paragraph.format), ITextParagraphs::iid());
            clip.paragraphs.push_back(paragraph);
        };
        // The first paragraph is recorded at 0 in any case, so the search starts at 1 and a
        // leading carriage return isn't recorded twice. Further paragraphs are recorded at their
        // return character: "a", return, "b" gives 0 and 1.
        add(0);
        for (size_t i = 1; i < clip.text.size(); ++i)
            if (clip.text[i] == kCarriageReturn)
                add(int32_t(i));
    }

    auto data = std::make_unique<QMimeData>();
    // The private format carries the formatting, the plain text serves programs that don't know
    // it. The clipboard takes ownership of the data, hence the release below.
    data->setData(kTextImageClipboardFormat, WriteTextImageClip(clip));
    data->setText(QString::fromStdU16String(clip.text));
    QApplication::clipboard()->setMimeData(data.release());
}

void CHvzTextImageCtrl::Paste()
{
    if (!m_rich)
        return;
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    std::optional<TextImageClip> clip;
    if (data->hasFormat(kTextImageClipboardFormat))
        clip = ReadTextImageClip(data->data(kTextImageClipboardFormat));
    // Plain text also steps in when the private format is there but couldn't be read. It has no
    // runs and no paragraphs, so the loops below have nothing to apply.
    if (!clip && data->hasText()) {
        clip.emplace();
        clip->text = data->text().toStdU16String();
    }
    if (!clip || clip->text.empty())
        return;

    ITextItem &text = Text();
    const long start = GetSelStart(), end = GetSelEnd();
    if (start != end)
        CheckInterfaceCall(text.DeleteRange(std::min(start, end), std::abs(end - start)), ITextItem::iid());
    ResetCaret();
    // Read after the deletion, which may have moved the caret; the positions in the clip count
    // from here.
    const long at = GetCaret();
    const auto length = LONG(clip->text.size());
    CheckInterfaceCall(text.InsertText(reinterpret_cast<LPCWSTR>(clip->text.data()), length), ITextItem::iid());
    for (size_t i = 0; i < clip->runs.size(); ++i) {
        const int32_t from = clip->runs[i].position;
        // A run reaches to the next one and the last to the end of the text: runs at 0 and 3 in 8
        // characters cover 3 and 5.
        const int32_t to = i + 1 < clip->runs.size() ? clip->runs[i + 1].position : length;
        CheckInterfaceCall(text.SetCharFormat(at + from, to - from, &clip->runs[i].format), ITextItem::iid());
    }
    ComPtr<ITextParagraphs> paragraphs;
    if (!clip->paragraphs.empty() && SUCCEEDED(m_text.query(paragraphs)) && paragraphs) {
        for (size_t i = 0; i < clip->paragraphs.size(); ++i) {
            const int32_t from = clip->paragraphs[i].position;
            // The copied first paragraph's format goes only to a paragraph the paste starts.
            if (from == 0 && at != 0)
                continue;
            const int32_t to = i + 1 < clip->paragraphs.size() ? clip->paragraphs[i + 1].position : length;
            CheckInterfaceCall(paragraphs->SetFormat(at + from, to - from, &clip->paragraphs[i].format),
                               ITextParagraphs::iid());
        }
    }
    ResetCaret();
    const long caret = GetCaret();
    CheckInterfaceCall(text.SetSelStart(caret), ITextItem::iid());
    CheckInterfaceCall(text.SetSelEnd(caret), ITextItem::iid());
    Emit(caret, caret, caret);
}

// ---- Mouse, focus and size ----

void CHvzTextImageCtrl::HitTestMove(CPoint point, bool extend)
{
    Text();
    LONG position = 0;
    RECT box{};
    if (m_ic && !m_client.IsRectEmpty()) {
        const RelativeSizeGuard guard(*this);
        CheckInterfaceCall(
            m_text->HitTest(m_ic, &m_mapping, &m_mapping.frame, kFlags, point.x, point.y, &position, &box),
            ITextItem::iid());
    }
    // Right of the character's middle counts as after it; a character without width never does.
    const bool after = box.right > box.left && 2 * point.x > box.left + box.right;
    MoveCaret(after ? position + 1 : position, extend);
}

void CHvzTextImageCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    setFocus(Qt::MouseFocusReason);
    // Qt may refuse the focus, for example to a disabled widget; then the click doesn't move the
    // caret.
    if (hasFocus())
        HitTestMove(point, (flags & MK_SHIFT) != 0);
}

void CHvzTextImageCtrl::OnMouseMove(UINT flags, CPoint point)
{
    // Dragging extends from where the button went down, as that press has set the selection's
    // anchor.
    if ((flags & MK_LBUTTON) && hasFocus())
        HitTestMove(point, true);
}

void CHvzTextImageCtrl::OnRButtonDown(UINT, CPoint) {}

bool CHvzTextImageCtrl::OnSetCursor(QWidget *, UINT, UINT)
{
    setCursor(Qt::IBeamCursor);
    return true;
}

void CHvzTextImageCtrl::OnSetFocus(QWidget *)
{
    ShowCaretAtPosition();
}

void CHvzTextImageCtrl::OnKillFocus(QWidget *)
{
    ResetCaret();
    // Cleared only after ResetCaret, which needs the rectangle to repaint the place of the caret.
    m_caretRect = CRect();
}

void CHvzTextImageCtrl::OnSize(UINT, int, int)
{
    // The caret is measured again after the layout, because its rectangle belongs to the old
    // client size.
    LayoutView(true);
    ResetCaret();
    ShowCaretAtPosition();
}

void CHvzTextImageCtrl::OnDestroy()
{
    // From here on no change events arrive, and the call in the destructor finds nothing left to
    // disconnect.
    Disconnect();
}
