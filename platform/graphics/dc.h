#pragma once
// Device contexts over QPainter, with the GDI calls the windows use. A context draws into the
// bitmap selected into it (a QImage), onto a painter it was made over (a window's paint), or onto
// printer pages (QPrinter). Logical coordinates map to the device as Windows maps them:
// device = (logical - window origin) * viewport extent / window extent + viewport origin, the
// extents counting only in MM_ANISOTROPIC. Pens, brushes and fonts are selected by value; the
// selected object is answered back for the usual restore. Colours are COLORREF (0x00BBGGRR);
// CLR_DEFAULT (0xFF000000) means "no colour of its own" and is never drawn.
// Bitmaps are QImages owned by CBitmap objects; a bitmap can be selected into one context at a time.
#include "platform/text/cstring.h"
#include "platform/printing/devmode.h"
#include "platform/graphics/gditypes.h"
#include "platform/graphics/rect.h"
#include "platform/types.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QBrush>

#include <functional>

class CDC;
class QPainter;
class QPrinter;

// Raster operations of BitBlt and PatBlt (and of pictures drawn into a context), with their Windows
// codes.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD DSTINVERT = 0x00550009;

constexpr COLORREF CLR_DEFAULT = 0xFF000000;
QColor ColorRefToQColor(COLORREF colour);
COLORREF QColorToColorRef(const QColor &colour);
// `own` unless it is CLR_DEFAULT, else `fallback`.
inline COLORREF OwnColourOr(COLORREF own, COLORREF fallback)
{
    return own == CLR_DEFAULT ? fallback : own;
}

// System colours, answered from the application palette (Fusion's standard one in the program).
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
// Black for an index without a role.
COLORREF GetSysColor(int index);

// The face that draws a Windows font face: "MS Shell Dlg" and "MS Shell Dlg 2" are DejaVu Sans;
// "HELV", "MS Sans Serif" and "Tahoma" (any case) are Liberation Sans; other faces pass to
// fontconfig as they are (its metric aliases cover "Arial", "Times New Roman" and the like).
QString ResolveFontFace(const CString &face);

// LOGFONTW, the stored logical font record (92 bytes as in Windows), is in platform/graphics/gditypes.h.
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};

// Pen styles
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
// Stock objects
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int DEFAULT_GUI_FONT = 17;
// Background modes and ROP2 modes
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int R2_NOT = 6;
constexpr int R2_COPYPEN = 13;
// Mapping modes
constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;
// Clip box answers
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
// Device capabilities
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
// Print job answers
constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;
// Technologies: contexts over a painter and memory contexts made for the screen are raster
// displays, printer contexts raster printers; a memory context takes the technology of the context
// it is made compatible with.
constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_RASCAMERA = 3;
constexpr int DT_CHARSTREAM = 4;
constexpr int DT_METAFILE = 5;
constexpr int DT_DISPFILE = 6;
// DrawText formats
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_WORD_ELLIPSIS = 0x40000;
// DrawEdge
constexpr UINT BDR_RAISEDOUTER = 0x1;
constexpr UINT BDR_SUNKENOUTER = 0x2;
constexpr UINT BDR_RAISEDINNER = 0x4;
constexpr UINT BDR_SUNKENINNER = 0x8;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x1;
constexpr UINT BF_TOP = 0x2;
constexpr UINT BF_RIGHT = 0x4;
constexpr UINT BF_BOTTOM = 0x8;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x800;
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;
// DrawFrameControl
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFCS_BUTTONCHECK = 0x0;
constexpr UINT DFCS_BUTTONRADIO = 0x4;
constexpr UINT DFCS_BUTTONPUSH = 0x10;
constexpr UINT DFCS_SCROLLUP = 0x0;
constexpr UINT DFCS_SCROLLDOWN = 0x1;
constexpr UINT DFCS_SCROLLLEFT = 0x2;
constexpr UINT DFCS_SCROLLRIGHT = 0x3;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x5;
constexpr UINT DFCS_INACTIVE = 0x100;
constexpr UINT DFCS_PUSHED = 0x200;
constexpr UINT DFCS_CHECKED = 0x400;
constexpr UINT DFCS_FLAT = 0x4000;

// Pens, brushes and fonts. Selecting one copies its value into the context, so it may be changed
// or destroyed afterwards without affecting what is drawn.
class CGdiObject {
public:
    enum class Kind { Pen, Brush, Font };
    explicit CGdiObject(Kind kind) : m_kind(kind) {}
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject &) = delete;
    CGdiObject &operator=(const CGdiObject &) = delete;
    Kind GetKind() const { return m_kind; }
    bool IsCreated() const { return m_created; }
    bool DeleteObject();

protected:
    bool m_created = false;

private:
    Kind m_kind;
};

class CPen : public CGdiObject {
public:
    CPen() : CGdiObject(Kind::Pen) {}
    CPen(int style, int width, COLORREF colour) : CPen() { CreatePen(style, width, colour); }
    // Width 0 is one device pixel whatever the mapping.
    bool CreatePen(int style, int width, COLORREF colour);
    const QPen &GetQPen() const { return m_pen; }
    bool IsNull() const { return m_pen.style() == Qt::NoPen; }

private:
    QPen m_pen;
};

// Hatch patterns of CBrush::CreateHatchBrush.
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

class CBrush : public CGdiObject {
public:
    CBrush() : CGdiObject(Kind::Brush) {}
    explicit CBrush(COLORREF colour) : CBrush() { CreateSolidBrush(colour); }
    bool CreateSolidBrush(COLORREF colour);
    // Lines of `colour` in the pattern `style` (HS_HORIZONTAL ... HS_DIAGCROSS) over what lies below;
    // false, nothing made, for another style.
    bool CreateHatchBrush(int style, COLORREF colour);
    // The system colour `index`.
    bool CreateSysColorBrush(int index);
    const QBrush &GetQBrush() const { return m_brush; }
    bool IsNull() const { return m_brush.style() == Qt::NoBrush; }

private:
    QBrush m_brush;
};

class CFont : public CGdiObject {
public:
    CFont() : CGdiObject(Kind::Font) {}
    // False for a null record.
    bool CreateFontIndirect(const LOGFONTW *font);
    // `tenths` of a point at the context's vertical resolution (96 per inch without one).
    bool CreatePointFont(int tenths, const CString &face, CDC *dc = nullptr);
    bool GetLogFont(LOGFONTW *font) const;
    const QFont &GetQFont() const { return m_font; }

private:
    QFont m_font;
    LOGFONTW m_log;
};

// The header of a device-independent bitmap, with the layout of the bitmap file format.
constexpr DWORD BI_RGB = 0;
struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "stored layout");

class CBitmap {
public:
    CBitmap() = default;
    // A bitmap still selected into a context is taken out of it first.
    ~CBitmap();
    CBitmap(const CBitmap &) = delete;
    CBitmap &operator=(const CBitmap &) = delete;

    // A black bitmap in the pixel format of the context's own picture (32-bit RGB for the screen, when
    // `dc` is null, and for a context that holds only its stock bitmap).
    // False for an empty size or when the memory cannot be had.
    bool CreateCompatibleBitmap(CDC *dc, int width, int height);
    // A zeroed (black) 24-bit RGB bitmap of the header's size and resolution; false for other kinds.
    bool CreateDIBSection(const BITMAPINFOHEADER &header);
    // False while the bitmap is selected into a context, as the picture is in use there.
    bool DeleteObject();
    // Takes `image`, deleting what the object held.
    void Attach(QImage image);
    // Gives the picture away; the object is empty afterwards.
    QImage Detach();

    bool IsNull() const { return m_image.isNull(); }
    // The live picture: drawing into the context that holds it changes it, also in shallow copies
    // taken from it (use QImage::copy to keep a state).
    const QImage &GetImage() const { return m_image; }

private:
    friend class DeviceContext;
    void deselect();

    QImage m_image;
    DeviceContext *m_selectedIn = nullptr;
};

// The area a paint updates, as BeginPaint gives it.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    bool fErase = false;
    CRect rcPaint;
};

// The context's capability `index` (the CDC member's answers); 0 without a context.
int GetDeviceCaps(HDC hdc, int index);
// A memory context compatible with `reference` (the screen when it is null), as CDC::CreateCompatibleDC
// makes it; the caller deletes it with DeleteDC.
HDC CreateCompatibleDC(HDC reference);
// FALSE for a null context.
BOOL DeleteDC(HDC hdc);
// The painter that draws into the context, set to its logical coordinates; null when it draws nowhere
// (no context, or a printer outside a document). Drawing code may change the painter's state between
// save() and restore().
QPainter *GetDCPainter(HDC hdc);

class CDC {
public:
    CDC() = default;
    // Deletes the context it holds.
    virtual ~CDC();
    CDC(const CDC &) = delete;
    CDC &operator=(const CDC &) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    // False when `hdc` is null.
    bool Attach(HDC hdc);
    HDC Detach();

    // A memory context whose bitmaps match the reference (the screen when it is null); it holds a 1 x 1
    // stock bitmap until another is selected.
    bool CreateCompatibleDC(CDC *reference);
    bool DeleteDC();

    // Selects `bitmap` into the context and answers the bitmap selected before; null when there is no
    // context or the bitmap is empty or selected elsewhere.
    CBitmap *SelectObject(CBitmap *bitmap);

    CPoint GetWindowOrg() const;
    // Answers the previous origin.
    CPoint SetWindowOrg(int x, int y);

    // Copies a block of pixels from `source` (SRCCOPY) or fills it white (WHITENESS); coordinates are
    // logical in each context. False without a context or with another operation.
    bool BitBlt(int x, int y, int width, int height, CDC *source, int xSource, int ySource, DWORD rop);
    bool PatBlt(int x, int y, int width, int height, DWORD rop);
    void FillSolidRect(const CRect &rect, COLORREF colour);
    void FillSolidRect(int x, int y, int width, int height, COLORREF colour);

    // A context that draws with `painter` (a window's paint), which must outlive it. The painter's
    // state is restored when the context is deleted.
    bool CreateOverPainter(QPainter *painter);
    // A context for printing on `printer` (which must outlive it): pages come between StartDoc and
    // EndDoc, each between StartPage and EndPage.
    bool CreatePrinterDC(QPrinter *printer);
    // A context for printing on the printer named `printer` with `settings` (null: the printer's
    // defaults), through the printer layer (platform/printing/printers.h). False, with the last error set,
    // when the printer cannot be opened or refuses the settings; the context is then unchanged.
    bool CreateDC(const CString &printer, const DEVMODE *settings);
    // Takes the layout of `settings` for the next page. False outside a printer context, inside a
    // page, or when the printer refuses it.
    bool ResetDC(const DEVMODE &settings);
    bool IsPrinting() const;
    // Starts a document, sent to the printer or, with `outputFile`, written to that file (a PDF).
    // Painting starts with the first page: a failure to start shows there. Answers a positive
    // number, or SP_ERROR when a document is open already or the context is no printer's.
    int StartDoc(const CString &documentName, const CString &outputFile = CString());
    // StartPage and EndPage first and last run the abort callback: when it asks to stop, the
    // document is dropped and they answer SP_APPABORT.
    int StartPage();
    int EndPage();
    // Sends the document; SP_ERROR when it could not be sent.
    int EndDoc();
    int AbortDoc();
    // The callback that tells whether printing goes on (true) or stops (false); the printing code
    // runs it through QueryAbort between pages and between the pieces of a page.
    void SetAbortProc(std::function<bool()> proc);
    // True to go on; false when the callback asked to stop, the document being dropped then.
    bool QueryAbort();
    // A driver escape with `inputSize` bytes in and at most `outputSize` bytes out: > 0 when the
    // driver took it, 0 when it does not know it, < 0 on failure or outside a printer context.
    int ExtEscape(int escape, int inputSize, const char *input, int outputSize, char *output);

    int GetDeviceCaps(int index) const;

    // Objects: each answers the object selected before (null without a context).
    CPen *SelectObject(CPen *pen);
    CBrush *SelectObject(CBrush *brush);
    CFont *SelectObject(CFont *font);
    // WHITE_PEN, BLACK_PEN, NULL_PEN, the brushes and DEFAULT_GUI_FONT; answers what it replaced.
    CGdiObject *SelectStockObject(int index);

    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    // R2_COPYPEN or R2_NOT (lines and rectangles invert what they cover).
    int SetROP2(int mode);

    // Mapping
    int SetMapMode(int mode);
    int GetMapMode() const;
    CSize SetWindowExt(int cx, int cy);
    CSize SetViewportExt(int cx, int cy);
    CPoint SetViewportOrg(int x, int y);
    CPoint GetViewportOrg() const;
    void LPtoDP(CPoint *points, int count = 1) const;
    void DPtoLP(CPoint *points, int count = 1) const;

    // A stack of the whole drawing state (objects, colours, modes, mapping, clipping). SaveDC answers
    // the new level (0 on failure); RestoreDC takes a level or -1 for the last.
    int SaveDC();
    bool RestoreDC(int level);
    // The smallest rectangle around the visible area, in logical units.
    int GetClipBox(CRect *rect) const;
    int IntersectClipRect(const CRect &rect);

    // Text in the selected font and text colour, its background filled with the background colour
    // in OPAQUE mode. DrawText answers the height of the text (from rect.top to its bottom with
    // DT_VCENTER or DT_BOTTOM); with DT_CALCRECT it only sets rect's right and bottom. Ellipses:
    // DT_END_ELLIPSIS cuts the end, DT_PATH_ELLIPSIS the middle, DT_WORD_ELLIPSIS at a word boundary.
    int DrawText(const CString &text, CRect &rect, UINT format);
    bool TextOut(int x, int y, const CString &text);
    CSize GetTextExtent(const CString &text) const;
    bool GetTextMetrics(TEXTMETRICW *metrics) const;

    // Lines end before their last point, as GDI draws them.
    CPoint MoveTo(int x, int y);
    bool LineTo(int x, int y);
    // Outline with the pen inside the rectangle, inside filled with the brush.
    bool Rectangle(int left, int top, int right, int bottom);
    bool Rectangle(const CRect &rect) { return Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
    void FillRect(const CRect &rect, const CBrush *brush);
    void FrameRect(const CRect &rect, const CBrush *brush);
    // Fills the polygon of `count` corners (at least three) with the brush by the winding rule, as
    // FillRgn fills a polygon region made with WINDING; no outline is drawn.
    void FillPolygon(const CPoint *points, int count, const CBrush *brush);
    static constexpr int kPolygonCorners = 3;
    void InvertRect(const CRect &rect);
    void Draw3dRect(const CRect &rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight);
    bool DrawEdge(CRect *rect, UINT edge, UINT flags);
    // Inverts every other pixel of the outline: drawing it twice restores the picture.
    void DrawFocusRect(const CRect &rect);
    // Push buttons, check boxes, radio buttons and scroll arrows as the Fusion style draws them.
    // False without a widget application or for another type.
    bool DrawFrameControl(CRect *rect, UINT type, UINT state);

    HDC m_hDC = nullptr;
};
