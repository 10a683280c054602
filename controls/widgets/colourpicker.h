#pragma once
// ColourPicker: a swatch button holding one colour (COLORREF). A press opens ColourPopup, a palette
// of named colours with "Automatic" above (the value 0xFF000000, which the owner reads as "no
// colour of its own") and "More Colors..." below, which opens the colour dialog. The swatch of the
// automatic value is drawn in the button-face colour with the word "Automatic".
#include "platform/text/cstring.h"
#include "platform/types.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/window/wnd.h"

#include <QPointer>
#include <QToolButton>
#include <vector>

class ColourPopup;

class ColourPicker : public ui::WndT<QToolButton> {
public:
    static constexpr COLORREF kAutomatic = 0xFF000000;

    struct NamedColour {
        COLORREF colour;
        const char *name;
    };
    // The palette, row by row (8 across).
    static const std::vector<NamedColour> &Palette();

    explicit ColourPicker(QWidget *parent = nullptr);

    COLORREF GetColour() const { return m_colour; }
    void SetColour(COLORREF colour);

    // Opens the palette under the button; the choice (if any) becomes the colour when it closes.
    void OpenPopup();
    ColourPopup *GetPopup() const { return m_popup; }

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;

private:
    COLORREF m_colour = kAutomatic;
    QPointer<ColourPopup> m_popup;
};

// The palette pop-up: one cell per named colour (its name as tool tip), "Automatic" and "More
// Colors...". A choice or a click outside closes it.
class ColourPopup : public ui::Wnd {
public:
    ColourPopup(ColourPicker *owner, COLORREF current);

    // Ends with `colour` (as if clicked); ChooseMore runs the colour dialog and ends with its choice.
    void Choose(COLORREF colour);
    void ChooseMore();
    // The cell of palette entry `index`, "Automatic" (index -1) and "More Colors..." (index -2).
    CRect CellRect(int index) const;

protected:
    void OnPaint() override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    bool event(QEvent *e) override;

private:
    int hitTest(CPoint point) const;

    QPointer<ColourPicker> m_owner;
    COLORREF m_current;
    int m_cell;
    int m_textHeight;
};

// Loading shows `colour`; saving reads the picker's colour. The picker is put in the place of
// control `id` the first time.
void DDX_ColourPicker(ui::DataExchange &dx, UINT id, ColourPicker &picker, COLORREF &colour);
