#pragma once
// The text image control: a child window that shows one text item of the image component as the
// item draws itself and edits its text in place (caret, selection, typing, deletion, cut, copy and
// paste with formats). Text, formats, caret and selection all live in the item; the control turns
// keys and the mouse into calls on the item's text interfaces and announces every caret or
// selection change it makes through the signal selChanged. The caret is painted by the control and
// blinks while it has the keyboard focus.
//
// The item must answer IDispatch, ITextItem and IImage (with the IImageEvents connection point);
// ITextItemLines, IRichTextItem and ITextParagraphs are used when present. While the item's layout
// flag is false the view scrolls with the caret. A failing call on the item raises a `_com_error`
// naming the interface; painting swallows errors, keys and the mouse pass them to the window
// guard. Without an item the control paints nothing, its getters answer 0, copy and paste do
// nothing and the other editing keys raise E_POINTER.
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/graphics/dc.h"
#include "platform/ui/window/wnd.h"

#include <QObject>

#include <memory>

// The control's one signal, emitted after each caret or selection change it makes. The control is
// a QWidget as well, so a connection names this base: static_cast<CHvzTextImageCtrlSignals *>(ctrl).
class CHvzTextImageCtrlSignals : public QObject {
    Q_OBJECT
public:
    CHvzTextImageCtrlSignals() : QObject(nullptr) {}

signals:
    void selChanged(long caret, long selStart, long selEnd);
};

class CHvzTextImageCtrl : public ui::Wnd, public CHvzTextImageCtrlSignals {
public:
    CHvzTextImageCtrl();
    ~CHvzTextImageCtrl() override;

    // Attaches the item (null detaches). The same item again does nothing. An item lacking IDispatch,
    // ITextItem or IImage leaves the control detached and raises the failure. A caret at neither end
    // of the item's selection is reconciled: an empty selection moves to the caret, a non-empty one
    // stays and the caret goes to its end.
    void SetTextItem(IUnknown *item);
    // The caret (cached once read), selection start and end; 0 without an item.
    long GetCaret();
    long GetSelStart();
    long GetSelEnd();
    // Puts the caret at pos as a one-step move would, selection untouched and no signal; nothing
    // without an item.
    void SetCaret(long pos);

    // False: Enter is a line break in the text; true: Enter is left to the dialog's default button.
    bool m_enterToDialog = false;
    // What the control paints behind the text (COLORREF).
    COLORREF m_background = 0xFFFFFF;

protected:
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnSetFocus(QWidget *oldFocus) override;
    void OnKillFocus(QWidget *newFocus) override;
    bool OnSetCursor(QWidget *window, UINT hitTest, UINT message) override;
    void OnTimer(UINT_PTR id) override;

private:
    class XImageEventsSink;
    class RelativeSizeGuard;
    enum CaretState { CaretUnknown = 0, CaretCached = 1, CaretShown = 2 };

    // The item's text interface; E_POINTER while detached.
    ITextItem &Text() const;
    // Whether the item's layout flag is false, so that the view follows the caret.
    bool ScrollsWithCaret() const;
    long Length() const;

    // Lets go of the item's interfaces (the event connection stays).
    void ReleaseItem();
    // Connects the item's events (null: none), then lays the view out anew.
    void ConnectEvents(IImage *image);
    // Only takes the connection away (the unadvise may fail unseen).
    void Disconnect();
    // A new layout with the whole view invalidated, and the caret read and shown anew.
    void RefreshView();
    void LayoutView(bool invalidate);
    RenderContext BuildDisplayMapping(const CRect &rect) const;
    void ResetCaret();
    void ShowCaretAtPosition();
    void MoveCaret(long pos, bool extend);
    void SetCaretPosition(long pos);
    void HitTestMove(CPoint point, bool extend);
    void InsertCharacter(char16_t ch);
    void DeleteBackward();
    void DeleteForward();
    void Copy();
    void Paste();
    void LineUp(bool extend);
    void LineDown(bool extend);
    void Emit(long caret, long start, long end);
    void DrawItem(HDC hdc, const RenderContext &mapping, const CRect &update);
    void DeleteInformationContext();

    ComPtr<IImage> m_image;
    DWORD m_cookie = 0;
    ComPtr<ITextItem> m_text;
    ComPtr<ITextItemLines> m_lines;
    ComPtr<IRichTextItem> m_rich;
    ComPtr<IUnknown> m_dispatch;
    std::unique_ptr<XImageEventsSink> m_sink;

    static constexpr LONG kFlags = 0;
    HDC m_ic = nullptr;
    CRect m_client;
    RenderContext m_mapping{};

    CaretState m_caretState = CaretUnknown;
    long m_caret = 0;
    CRect m_caretRect;
    bool m_caretBlinkOn = false;
    // Above 0 while the control changes the item's size measure itself: its change events are not
    // the item's own.
    int m_quiet = 0;
};
