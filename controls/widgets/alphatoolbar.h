#pragma once
// CAlphaToolBar: the mode frames' toolbar. It takes its buttons from a toolbar table (button size
// and one command per button, 0 = separator) and its pictures from the strip of the same number
// (:/tb/<id>.png, one image per button), and makes the hot and disabled pictures itself: hot is
// every channel through gamma 1.4 (darker), disabled the square root of the Rec. 601 luma as grey.
// A strip with alpha keeps it (the 32-bit path); a strip without alpha treats light grey
// RGB(192,192,192) as transparent (the 24-bit path). Each button is a QAction whose data() is the
// command id; the owning frame routes its clicks and updates it at idle.
#include "platform/types.h"

#include <QImage>
#include <QString>
#include <QToolBar>
#include <vector>

namespace toolbar {

// A toolbar table: the size of a button's picture and its commands, 0 for a separator.
struct ToolbarResource {
    UINT id = 0;
    int width = 16;
    int height = 16;
    std::vector<UINT> commands;
    // The strip's file; empty means the window layer's :/tb/<id>.png.
    QString strip;
};

// Adds (or replaces) the table of `resource.id`.
void RegisterToolbarResource(const ToolbarResource &resource);
// The table of `id`; null when none is registered.
const ToolbarResource *FindToolbarResource(UINT id);

// The derived pictures of one pixel of a 32-bit strip (alpha kept): hot c -> trunc(255 (c/255)^1.4),
// disabled -> grey trunc(255 ((0.587 G + 0.299 R + 0.114 B) / 255)^0.5).
QRgb HotPixel(QRgb pixel);
QRgb DisabledPixel(QRgb pixel);

} // namespace toolbar

class CAlphaToolBar : public QToolBar {
public:
    explicit CAlphaToolBar(QWidget *parent = nullptr);

    // Light grey, the transparent colour of strips without alpha.
    static constexpr QRgb kKeyColour = 0xFFC0C0C0;

    // Makes the buttons of table `id` (object name = the id) and their three pictures. With
    // `trueColour` false only the normal pictures are kept, light grey made transparent. Buttons
    // are (width + 8) x (height + 7), pictures width x height. False, with no buttons and no
    // pictures, when the table or its strip is missing or the strip is narrower than its buttons.
    bool LoadTrueColorToolBar(UINT id, bool trueColour = true);

    // 4 (no true colour), 24 (strip without alpha) or 32; 0 before a load.
    int GetColourDepth() const { return m_depth; }
    // The three strips as the buttons show them (ARGB32, transparent where the key colour was);
    // hot and disabled are null without true colour.
    const QImage &GetNormalImages() const { return m_normal; }
    const QImage &GetHotImages() const { return m_hot; }
    const QImage &GetDisabledImages() const { return m_disabled; }

private:
    // Fills the three strips from `strip` as the colour depth asks.
    void addBitmap(const QImage &strip);
    void clearImages();

    QImage m_normal;
    QImage m_hot;
    QImage m_disabled;
    int m_depth = 0;
};
