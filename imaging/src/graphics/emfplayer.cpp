/*
 * Draws an enhanced metafile by walking its records in order and turning a subset of them into
 * QPainter calls. The header record must come first: it sizes the object table and fixes how the
 * picture's frame lands on the target rectangle. Later records change a current state, fill or
 * empty table slots, collect a path, or draw at once with the state as it then stands. Damaged
 * records end the playing with an error that names their place, while record types outside the
 * subset are skipped. The painter is saved before and restored after, whether playing ends
 * normally or throws.
 */
#include "imaging/src/graphics/emfplayer.h"

#include "imaging/src/codecs/bmpfile.h"
#include "imaging/src/core/failure.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/dccolour.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <uemf.h>
#include <uemf_safe.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <variant>
#include <vector>

namespace imaging {

namespace {

// The top bit of a handle marks a stock object, whose number is in the remaining bits; without it
// the handle is a slot of the file's own object table.
constexpr quint32 kStockObject = 0x80000000;
constexpr int kMapText = 1;
constexpr int kMapIsotropic = 7;
constexpr int kMapAnisotropic = 8;
// Centre (6) contains the bit of right (2), and baseline (24) that of bottom (8). text() must
// therefore test the wider values first, with a mask.
constexpr quint32 kAlignRight = 2;
constexpr quint32 kAlignCentre = 6;
constexpr quint32 kAlignBottom = 8;
constexpr quint32 kAlignBaseline = 24;
constexpr quint32 kAlignVertical = 24;
constexpr quint32 kTextOpaque = 0x2;
constexpr quint32 kTextClipped = 0x4;
constexpr quint32 kPolyFillWinding = 2;
constexpr quint32 kBrushSolid = 0;
constexpr quint32 kBrushHatched = 2;
constexpr quint32 kPenStyleMask = 0xF;
constexpr quint32 kRopSourceCopy = 0x00CC0020;
constexpr quint32 kRopPatternCopy = 0x00F00021;
constexpr quint32 kRopBlackness = 0x00000042;
constexpr quint32 kRopWhiteness = 0x00FF0062;
constexpr quint32 kDibRgbColours = 0;
constexpr int kStockWhiteBrush = 0;
constexpr int kStockNullBrush = 5;
constexpr int kStockWhitePen = 6;
constexpr int kStockBlackPen = 7;
constexpr int kStockNullPen = 8;
constexpr int kFirstStockFont = 10;
constexpr int kLastStockFont = 17;
constexpr double kFontDesignSize = 256; // fonts are laid out at this size and scaled to the record's
constexpr double kTenthsPerTurn = 3600;
constexpr double kLargestCachedGlyph = 512; // device pixels of an em
constexpr double kHundredthsMmPerMm = 100;
constexpr int kMaxTextChars = 1 << 16;

// The bytes of one record; every read checks its place against the record's size.
class Record {
public:
    // Borrows the bytes, so the data must outlive the record; at is the record's place in the
    // whole metafile and serves only the error message.
    Record(const char *data, quint32 size, quint32 type, qint64 at) : m_data(data), m_size(size), m_type(type), m_at(at)
    {
    }
    quint32 type() const { return m_type; }
    quint32 size() const { return m_size; }
    const char *data() const { return m_data; }
    // The length is compared with what is left after at instead of adding the two, which could
    // overflow. With a size of 32, 8 bytes at 28 fail because 8 > 4.
    bool has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at <= m_size && n <= m_size - at; }
    template <class T> T get(qint64 at) const
    {
        require(has(at, sizeof(T)));
        return qFromLittleEndian<T>(m_data + at);
    }
    QPointF point(qint64 at) const { return QPointF(get<qint32>(at), get<qint32>(at + 4)); }
    QRectF rect(qint64 at) const
    {
        const QPointF a = point(at), b = point(at + 8);
        // The corners are taken as stored, so width and height can be negative; callers that need
        // an ordered box normalise it.
        return QRectF(a, b);
    }
    [[noreturn]] void damaged() const
    {
        fail(HR_ERROR_INVALID_DATA,
             QStringLiteral("The graphic's record at byte %1 (type %2) is damaged.").arg(m_at).arg(m_type));
    }
    void require(bool condition) const
    {
        if (!condition)
            damaged();
    }

private:
    const char *m_data;
    quint32 m_size;
    quint32 m_type;
    qint64 m_at;
};

// The width is in logical units; pen() draws widths up to 1 as a one-pixel line.
struct Pen {
    quint32 style = PS_SOLID;
    double width = 0;
    COLORREF colour = 0;
};
struct Brush {
    quint32 style = kBrushSolid;
    COLORREF colour = 0;
    quint32 hatch = 0;
};
// The sign of height carries meaning: negative gives the em size, positive the cell height, and 0
// the default size. text() resolves it when it draws.
struct Font {
    double height = 0;
    double escapement = 0; // tenths of a degree
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face;
};
using GdiObject = std::variant<Pen, Brush, Font>;

// What the records change and save: the mapping, the selected objects and the text settings.
struct State {
    // SaveDC copies this struct whole and RestoreDC puts it back, so a setting that must survive
    // the pair belongs here and not in Player.
    QTransform world;
    int mapMode = kMapText;
    QPointF windowOrigin, viewportOrigin;
    // Neither extent has a zero side: they start at 1 x 1 and extent() refuses zeros, which is
    // what lets transform() divide by the window extent.
    QSizeF windowExtent{1, 1}, viewportExtent{1, 1};
    Pen pen;
    Brush brush{kBrushSolid, RGB(255, 255, 255), 0};
    Font font;
    COLORREF textColour = 0;
    COLORREF backColour = RGB(255, 255, 255);
    bool transparentBack = false;
    quint32 textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    QPointF position;
};

Qt::PenStyle penStyle(quint32 style)
{
    // The mask drops the cap, join and type bits that extended pens carry beside the style; a
    // style not listed draws solid.
    switch (style & kPenStyleMask) {
    case PS_DASH:
        return Qt::DashLine;
    case PS_DOT:
        return Qt::DotLine;
    case PS_DASHDOT:
        return Qt::DashDotLine;
    case PS_DASHDOTDOT:
        return Qt::DashDotDotLine;
    case PS_NULL:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

Qt::BrushStyle hatchStyle(quint32 hatch)
{
    // The order is that of the records' hatch numbers, so 0 gives horizontal lines and 4 a cross.
    // A number past the end fills solid instead of reading outside the array.
    static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return hatch < std::size(kHatches) ? kHatches[hatch] : Qt::SolidPattern;
}

class Player {
public:
    // The painter's transform is kept at construction because every later setTransform() replaces
    // it; transform() puts it back as the last factor.
    Player(HDC hdc, QPainter &painter) : m_hdc(hdc), m_painter(painter), m_base(painter.transform()) {}

    void play(const QByteArray &emf, const QRectF &target)
    {
        const char *const bytes = emf.constData();
        const qint64 size = emf.size();
        std::vector<quint32> aligned; // a record copied to where its fields can be read in place
        for (qint64 at = 0; at + 8 <= size;) {
            const quint32 type = qFromLittleEndian<quint32>(bytes + at);
            // A size below 8 could not even cover the type and size fields, and a size of 0 would
            // keep the loop on the same record for ever. Comparing with size - at stops a record
            // from running past the metafile.
            const quint32 recordSize = qFromLittleEndian<quint32>(bytes + at + 4);
            if (recordSize < 8 || recordSize > size - at)
                Record(bytes + at, 8, type, at).damaged();
            const char *data = bytes + at;
            // The record check is handed a plain pointer to the record, so its 32-bit fields must
            // be aligned. The word count is rounded up: a record of 30 bytes takes 8 words, the
            // last two bytes staying zero.
            if (reinterpret_cast<quintptr>(data) % alignof(quint32) != 0) {
                aligned.assign((recordSize + 3) / 4, 0);
                std::memcpy(aligned.data(), data, recordSize);
                data = reinterpret_cast<const char *>(aligned.data());
            }
            const Record record(data, recordSize, type, at);
            // Bytes after the end record are not looked at. A metafile that lacks one simply ends
            // when fewer than 8 bytes are left.
            if (type == U_EMR_EOF)
                return;
            // this-> is needed because the local variable record hides the method of that name.
            if (type == U_EMR_HEADER ? !header(record, target) : !this->record(record))
                return;
            at += recordSize;
        }
    }

private:
    // Reads the frame and the object table's size; false when the frame has no area (nothing shows).
    bool header(const Record &r, const QRectF &target)
    {
        r.require(U_emf_record_safe(r.data()) != 0);
        const QRectF bounds = r.rect(8);
        const QRectF frame = r.rect(24);
        const double deviceX = r.get<qint32>(72), deviceY = r.get<qint32>(76);
        const double mmX = r.get<qint32>(80), mmY = r.get<qint32>(84);
        // Slots start empty, and a record that selects one before it is filled is refused in
        // select().
        m_objects.assign(r.get<quint16>(56), std::nullopt);
        // The frame in the reference device's pixels, or the bounds when the reference is unknown.
        QRectF picture = bounds;
        // The frame is in hundredths of a millimetre. On a device of 1920 pixels over 480 mm, a
        // right edge of 12000 falls at 12000 * 1920 / (480 * 100) = 480 pixels.
        if (mmX > 0 && mmY > 0 && deviceX > 0 && deviceY > 0)
            picture = QRectF(QPointF(frame.left() * deviceX / (mmX * kHundredthsMmPerMm),
                                     frame.top() * deviceY / (mmY * kHundredthsMmPerMm)),
                             QPointF(frame.right() * deviceX / (mmX * kHundredthsMmPerMm),
                                     frame.bottom() * deviceY / (mmY * kHundredthsMmPerMm)));
        // Leaving here also keeps the scale below from dividing by zero.
        if (picture.width() == 0 || picture.height() == 0 || target.width() == 0 || target.height() == 0)
            return false;
        // Moves the picture's corner to the origin, scales, then moves to the target. For a
        // picture from 100 to 300 and a target 50 wide at 10, x = 200 becomes 100 * 0.25 + 10 =
        // 35.
        m_toTarget = QTransform::fromTranslate(-picture.left(), -picture.top()) *
                     QTransform::fromScale(target.width() / picture.width(), target.height() / picture.height()) *
                     QTransform::fromTranslate(target.left(), target.top());
        // The target is in the caller's coordinates, so the clip must be set before a record
        // replaces the painter's transform. Intersecting keeps a clip the caller had already set.
        m_painter.setClipRect(target.normalized(), Qt::IntersectClip);
        m_started = true;
        return true;
    }

    // Plays one record after the header; false at the end.
    bool record(const Record &r)
    {
        if (!m_started)
            r.damaged(); // the header must come first
        // Each handled case runs checked() before it reads a field; a new case must do the same.
        // Types not listed are stepped over by their size alone.
        switch (r.type()) {
        case U_EMR_SETWINDOWEXTEX:
        case U_EMR_SETVIEWPORTEXTEX:
            checked(r);
            extent(r.type() == U_EMR_SETWINDOWEXTEX ? m_state.windowExtent : m_state.viewportExtent, r.point(8));
            break;
        case U_EMR_SETWINDOWORGEX:
            checked(r);
            m_state.windowOrigin = r.point(8);
            break;
        case U_EMR_SETVIEWPORTORGEX:
            checked(r);
            m_state.viewportOrigin = r.point(8);
            break;
        case U_EMR_SETMAPMODE: {
            checked(r);
            const int mode = int(r.get<quint32>(8));
            // Other mapping modes leave the one in force unchanged.
            if (mode == kMapText || mode == kMapIsotropic || mode == kMapAnisotropic)
                m_state.mapMode = mode;
            break;
        }
        case U_EMR_SETWORLDTRANSFORM:
            checked(r);
            m_state.world = transformAt(r, 8);
            break;
        case U_EMR_MODIFYWORLDTRANSFORM:
            checked(r);
            modifyWorld(transformAt(r, 8), r.get<quint32>(32));
            break;
        case U_EMR_SAVEDC:
            checked(r);
            // Bounds the memory that a metafile made of SaveDC records can take.
            if (m_saved.size() >= size_t(kMaxSavedStates))
                r.damaged();
            m_saved.push_back(m_state);
            break;
        case U_EMR_RESTOREDC:
            checked(r);
            restore(r, r.get<qint32>(8));
            break;
        case U_EMR_CREATEPEN:
            checked(r);
            // The width is stored as a point, of which only x is used; the y at byte 20 is passed
            // over.
            create(r, Pen{r.get<quint32>(12), double(r.get<qint32>(16)), r.get<quint32>(24)});
            break;
        case U_EMR_EXTCREATEPEN:
            checked(r);
            // Unlike the plain pen, this record has a brush style between the width and the
            // colour, at byte 36, which is not used.
            create(r, Pen{r.get<quint32>(28), double(r.get<quint32>(32)), r.get<quint32>(40)});
            break;
        case U_EMR_CREATEBRUSHINDIRECT:
            checked(r);
            create(r, Brush{r.get<quint32>(12), r.get<quint32>(16), r.get<quint32>(20)});
            break;
        case U_EMR_EXTCREATEFONTINDIRECTW:
            checked(r);
            create(r, fontAt(r, 12));
            break;
        case U_EMR_SELECTOBJECT:
            checked(r);
            select(r, r.get<quint32>(8));
            break;
        case U_EMR_DELETEOBJECT:
            checked(r);
            // Deleting an object that is still selected changes nothing in the drawing, since
            // select() copies objects into the state. A stock handle lies beyond the table and
            // counts as damage here.
            object(r, r.get<quint32>(8)).reset();
            break;
        case U_EMR_SETTEXTCOLOR:
            checked(r);
            m_state.textColour = r.get<quint32>(8);
            break;
        case U_EMR_SETBKCOLOR:
            checked(r);
            m_state.backColour = r.get<quint32>(8);
            break;
        case U_EMR_SETBKMODE:
            checked(r);
            m_state.transparentBack = r.get<quint32>(8) == TRANSPARENT;
            break;
        case U_EMR_SETTEXTALIGN:
            checked(r);
            m_state.textAlign = r.get<quint32>(8);
            break;
        case U_EMR_SETPOLYFILLMODE:
            checked(r);
            // An open path keeps the rule it was given at BeginPath; changing the mode here
            // affects later figures and paths only.
            m_state.fillRule = r.get<quint32>(8) == kPolyFillWinding ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case U_EMR_MOVETOEX:
            checked(r);
            m_state.position = r.point(8);
            if (m_path)
                m_path->moveTo(m_state.position);
            break;
        case U_EMR_LINETO:
            checked(r);
            lineTo(r.point(8));
            break;
        case U_EMR_POLYLINE:
        case U_EMR_POLYLINE16:
        case U_EMR_POLYGON:
        case U_EMR_POLYGON16:
        case U_EMR_POLYBEZIER:
        case U_EMR_POLYBEZIER16:
        case U_EMR_POLYLINETO:
        case U_EMR_POLYLINETO16:
        case U_EMR_POLYBEZIERTO:
        case U_EMR_POLYBEZIERTO16:
            checked(r);
            poly(r);
            break;
        case U_EMR_POLYPOLYLINE:
        case U_EMR_POLYPOLYLINE16:
        case U_EMR_POLYPOLYGON:
        case U_EMR_POLYPOLYGON16:
            checked(r);
            polyPoly(r);
            break;
        case U_EMR_RECTANGLE:
        case U_EMR_ELLIPSE:
        case U_EMR_ROUNDRECT:
            checked(r);
            shape(r);
            break;
        case U_EMR_BEGINPATH:
            checked(r);
            // A path still open is dropped and its points are no longer counted. The new one
            // starts at the current position, so that a LineTo coming first has a point to start
            // from.
            m_path.emplace();
            m_pathPoints = 0;
            m_path->setFillRule(m_state.fillRule);
            m_path->moveTo(m_state.position);
            break;
        case U_EMR_ENDPATH:
            checked(r);
            if (m_path) {
                // Only an ended path can be painted, and ending another replaces one that was
                // never painted. Without an open path the record does nothing.
                m_closedPath = std::move(*m_path);
                m_path.reset();
            }
            break;
        case U_EMR_CLOSEFIGURE:
            checked(r);
            if (m_path)
                m_path->closeSubpath();
            break;
        case U_EMR_FILLPATH:
        case U_EMR_STROKEPATH:
        case U_EMR_STROKEANDFILLPATH:
            checked(r);
            paintPath(r.type());
            break;
        case U_EMR_EXTTEXTOUTW:
            checked(r);
            text(r);
            break;
        case U_EMR_STRETCHDIBITS:
            checked(r);
            stretchDib(r);
            break;
        case U_EMR_BITBLT:
            checked(r);
            bitBlt(r);
            break;
        default:
            break; // not in the subset
        }
        return true;
    }

    static void checked(const Record &r) { r.require(U_emf_record_safe(r.data()) != 0); }

    static QTransform transformAt(const Record &r, qint64 at)
    {
        double m[6];
        // One NaN or infinity would spread through the matrix products to the coordinates of
        // everything drawn after it.
        for (int i = 0; i < 6; ++i) {
            m[i] = r.get<float>(at + 4 * i);
            r.require(std::isfinite(m[i]));
        }
        return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    }

    void modifyWorld(const QTransform &x, quint32 mode)
    {
        // Qt multiplies points as row vectors, so the left factor acts first. With a world that
        // doubles and an x that moves by 10, kLeft takes 1 to (1 + 10) * 2 = 22 and kRight takes
        // it to 1 * 2 + 10 = 12. An unknown mode leaves the world as it is.
        enum : quint32 { kIdentity = 1, kLeft = 2, kRight = 3, kSet = 4 };
        if (mode == kIdentity)
            m_state.world.reset();
        else if (mode == kLeft)
            m_state.world = x * m_state.world;
        else if (mode == kRight)
            m_state.world = m_state.world * x;
        else if (mode == kSet)
            m_state.world = x;
    }

    // An extent of 0 is refused, as Windows refuses it.
    static void extent(QSizeF &extent, const QPointF &value)
    {
        // If one side is 0 the whole pair is dropped, and the previous extent stays in force.
        if (value.x() != 0 && value.y() != 0)
            extent = QSizeF(value.x(), value.y());
    }

    // RestoreDC: a negative index counts back from the latest saved state, a positive one is a depth.
    void restore(const Record &r, qint32 index)
    {
        const qint64 depth = qint64(m_saved.size());
        // With three states saved, -1 gives keep = 2 and restores the latest, while 1 gives keep =
        // 0 and restores the first. Index 0 and counts beyond the depth fall outside the range and
        // are refused.
        const qint64 keep = index < 0 ? depth + index : qint64(index) - 1;
        if (keep < 0 || keep >= depth)
            r.damaged();
        m_state = m_saved[size_t(keep)];
        // The restored state leaves the stack together with those saved after it, so it cannot be
        // restored twice.
        m_saved.resize(size_t(keep));
    }

    static Font fontAt(const Record &r, qint64 at)
    {
        Font font;
        font.height = r.get<qint32>(at);
        font.escapement = r.get<qint32>(at + 8);
        font.weight = r.get<qint32>(at + 16);
        font.italic = r.get<quint8>(at + 20) != 0;
        font.underline = r.get<quint8>(at + 21) != 0;
        font.strikeOut = r.get<quint8>(at + 22) != 0;
        constexpr int kFaceAt = 28;
        constexpr int kFaceUnits = 32;
        // The face is copied with memcpy, which goes round the check in get(), so its 64 bytes are
        // checked here.
        r.require(r.has(at + kFaceAt, kFaceUnits * 2));
        char16_t face[kFaceUnits];
        std::memcpy(face, r.data() + at + kFaceAt, sizeof face);
        int length = 0;
        // A name that fills all 32 units has no terminator; the bound on length then ends the
        // search.
        while (length < kFaceUnits && face[length])
            ++length;
        font.face = QString::fromUtf16(face, length);
        return font;
    }

    // The table entry of index: 1 to the header's handle count less one.
    std::optional<GdiObject> &object(const Record &r, quint32 index)
    {
        if (index == 0 || index >= m_objects.size())
            r.damaged();
        // Returned by reference so that create() can fill the slot and DeleteObject can empty it.
        // An empty slot is no error here.
        return m_objects[index];
    }

    // An object already in the slot is replaced without complaint; if it was selected, the state
    // still holds its copy.
    void create(const Record &r, GdiObject created) { object(r, r.get<quint32>(8)) = std::move(created); }

    void select(const Record &r, quint32 index)
    {
        if (index & kStockObject) {
            selectStock(int(index & ~kStockObject));
            return;
        }
        const std::optional<GdiObject> &chosen = object(r, index);
        // A slot never filled, or deleted since, has nothing to select.
        if (!chosen)
            r.damaged();
        if (const auto *pen = std::get_if<Pen>(&*chosen))
            m_state.pen = *pen;
        else if (const auto *brush = std::get_if<Brush>(&*chosen))
            m_state.brush = *brush;
        else
            m_state.font = std::get<Font>(*chosen);
    }

    void selectStock(int stock)
    {
        // Indexed by the stock number itself, from white at 0 to black at 4. Numbers that match no
        // branch below, such as 9, leave the selection unchanged.
        static constexpr COLORREF kGreys[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                              RGB(64, 64, 64), RGB(0, 0, 0)};
        if (stock >= kStockWhiteBrush && stock < kStockNullBrush)
            m_state.brush = Brush{kBrushSolid, kGreys[stock], 0};
        else if (stock == kStockNullBrush)
            m_state.brush = Brush{U_BS_NULL, 0, 0};
        else if (stock == kStockWhitePen || stock == kStockBlackPen)
            m_state.pen = Pen{PS_SOLID, 0, stock == kStockWhitePen ? RGB(255, 255, 255) : RGB(0, 0, 0)};
        else if (stock == kStockNullPen)
            m_state.pen = Pen{PS_NULL, 0, 0};
        else if (stock >= kFirstStockFont && stock <= kLastStockFont)
            m_state.font = Font();
    }

    // Logical units to the painter: world transform, window to viewport, the frame onto the target.
    QTransform transform() const
    {
        // For a window origin of 100, a window extent of 1000 and a viewport extent of 500, x =
        // 300 becomes (300 - 100) * 0.5 = 100 before the viewport origin is added. In text mode
        // the extents play no part.
        QTransform page = QTransform::fromTranslate(-m_state.windowOrigin.x(), -m_state.windowOrigin.y());
        if (m_state.mapMode != kMapText) {
            double sx = m_state.viewportExtent.width() / m_state.windowExtent.width();
            double sy = m_state.viewportExtent.height() / m_state.windowExtent.height();
            // Both axes take the smaller scale so that shapes keep their proportions, each with
            // its own sign so that a flipped axis stays flipped: 2 and -0.5 become 0.5 and -0.5.
            if (m_state.mapMode == kMapIsotropic) {
                const double s = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
            page *= QTransform::fromScale(sx, sy);
        }
        page *= QTransform::fromTranslate(m_state.viewportOrigin.x(), m_state.viewportOrigin.y());
        // The leftmost factor acts first, so the order must stay world, page, target, caller.
        return m_state.world * page * m_toTarget * m_base;
    }

    // The mask drops the top byte, which is not part of the RGB value: 0x010000FF becomes
    // 0x000000FF, plain red. Drawing takes its colours through here so that they all get the same
    // conversion for the device.
    QColor colour(COLORREF c) const { return ColorRefToQColor(DeviceColour(m_hdc, c & 0x00FFFFFF)); }

    QPen pen() const
    {
        const Pen &p = m_state.pen;
        if (penStyle(p.style) == Qt::NoPen)
            return Qt::NoPen;
        QPen pen(colour(p.colour), p.width, penStyle(p.style));
        // A cosmetic pen ignores the transform, so thin lines stay one pixel wide at any scale;
        // wider pens grow and shrink with the picture.
        pen.setCosmetic(p.width <= 1);
        if (p.width <= 1)
            pen.setWidthF(1);
        return pen;
    }

    QBrush brush() const
    {
        const Brush &b = m_state.brush;
        if (b.style == kBrushSolid)
            return QBrush(colour(b.colour));
        if (b.style == kBrushHatched)
            return QBrush(colour(b.colour), hatchStyle(b.hatch));
        // The null brush ends here, and so does any style other than solid and hatched: nothing is
        // filled.
        return Qt::NoBrush;
    }

    // Called right before each outline or shape is drawn, because records may have changed the
    // mapping or the selected objects since the last one. Text and bitmaps set the transform
    // themselves.
    void prepare(bool fill)
    {
        m_painter.setTransform(transform());
        m_painter.setPen(pen());
        m_painter.setBrush(fill ? brush() : QBrush(Qt::NoBrush));
    }

    // The points of a record: a count at countAt, then the points from pointsAt, 16- or 32-bit.
    static QPolygonF points(const Record &r, qint64 count, qint64 at, bool small)
    {
        const qint64 bytes = small ? 4 : 8;
        // The count is limited before it is multiplied or used to reserve memory, and the whole
        // run of points must lie inside the record before the first is read.
        r.require(count >= 0 && count <= kMaxPathPoints && r.has(at, count * bytes));
        QPolygonF out;
        out.reserve(int(count));
        for (qint64 i = 0; i < count; ++i, at += bytes)
            out.append(small ? QPointF(r.get<qint16>(at), r.get<qint16>(at + 2)) : r.point(at));
        return out;
    }

    // Relies on the 16-bit poly records having consecutive type numbers.
    static bool isSmall(quint32 type) { return type >= U_EMR_POLYBEZIER16 && type <= U_EMR_POLYDRAW16; }

    void grow(const Record &r, qint64 points)
    {
        // Adds up over all the poly, polypolygon and shape records of an open path, so that many
        // small records cannot pass the limit that points() sets for one.
        m_pathPoints += points;
        if (m_pathPoints > kMaxPathPoints)
            r.damaged();
    }

    // Moves the current position whether the line is drawn or only collected, which is how
    // PolylineTo chains its segments.
    void lineTo(const QPointF &p)
    {
        if (m_path) {
            m_path->lineTo(p);
        } else {
            prepare(false);
            m_painter.drawLine(m_state.position, p);
        }
        m_state.position = p;
    }

    static void addBeziers(QPainterPath &path, const QPolygonF &p, int from)
    {
        // Takes two control points and an end point at a time and ignores a remainder. With 8
        // points and from = 1 the curves use points 1 to 3 and 4 to 6, and point 7 is left out.
        for (int i = from; i + 2 < p.size(); i += 3)
            path.cubicTo(p[i], p[i + 1], p[i + 2]);
    }

    void poly(const Record &r)
    {
        const QPolygonF p = points(r, r.get<quint32>(24), 28, isSmall(r.type()));
        if (m_path)
            grow(r, p.size());
        // Of these records only the To forms move the current position; the others carry their own
        // starting point.
        switch (r.type()) {
        case U_EMR_POLYLINE:
        case U_EMR_POLYLINE16:
            // Inside a path a polyline begins a new figure at its first point rather than
            // continuing from the current position.
            if (m_path) {
                if (!p.isEmpty())
                    m_path->moveTo(p.front());
                for (const QPointF &point : p)
                    m_path->lineTo(point);
            } else {
                prepare(false);
                m_painter.drawPolyline(p);
            }
            break;
        case U_EMR_POLYGON:
        case U_EMR_POLYGON16:
            if (m_path) {
                m_path->addPolygon(p);
                m_path->closeSubpath();
            } else {
                prepare(true);
                m_painter.drawPolygon(p, m_state.fillRule);
            }
            break;
        case U_EMR_POLYBEZIER:
        case U_EMR_POLYBEZIER16:
            if (p.isEmpty())
                break;
            // The first point is the start of the curve, so the groups of three begin at index 1.
            bezier(p, p.front(), 1);
            break;
        case U_EMR_POLYLINETO:
        case U_EMR_POLYLINETO16:
            for (const QPointF &point : p)
                lineTo(point);
            break;
        default: // the PolyBezierTo records
            bezier(p, m_state.position, 0);
            // The position becomes the end of the last complete curve: 7 points make two curves,
            // and 7 - 1 - 1 = 5 is the index where the second ends. With fewer than 3 points no
            // curve exists and the position stays.
            if (p.size() >= 3)
                m_state.position = p[p.size() - 1 - (p.size() % 3)];
            break;
        }
    }

    void bezier(const QPolygonF &p, const QPointF &start, int from)
    {
        if (m_path) {
            m_path->moveTo(start);
            addBeziers(*m_path, p, from);
            return;
        }
        QPainterPath path(start);
        addBeziers(path, p, from);
        // drawPath() would fill the area under the curves with the current brush, so the brush is
        // cleared.
        prepare(false);
        m_painter.drawPath(path);
    }

    void polyPoly(const Record &r)
    {
        const bool polygons = r.type() == U_EMR_POLYPOLYGON || r.type() == U_EMR_POLYPOLYGON16;
        const quint32 polys = r.get<quint32>(24);
        const quint32 total = r.get<quint32>(28);
        // The counts are checked before any is read, and the product is taken in 64 bits because a
        // large number of polygons would wrap in 32. With 2 polygons the counts end, and the
        // points begin, at byte 40.
        r.require(r.has(32, qint64(polys) * 4));
        const QPolygonF all = points(r, total, 32 + qint64(polys) * 4, isSmall(r.type()));
        // All the polygons share one path so that the fill rule works across them: under odd-even
        // filling an inner polygon cuts a hole in the outer one, where separate drawing would
        // cover it.
        QPainterPath path;
        path.setFillRule(m_state.fillRule);
        qint64 used = 0;
        for (quint32 i = 0; i < polys; ++i) {
            const quint32 n = r.get<quint32>(32 + qint64(i) * 4);
            // Each count may take no more than the points still unused, which keeps the slice
            // below within the array.
            r.require(n <= total - used);
            const QPolygonF one = all.mid(int(used), int(n));
            used += n;
            path.addPolygon(one);
            if (polygons)
                path.closeSubpath();
        }
        if (m_path) {
            grow(r, total);
            m_path->addPath(path);
            return;
        }
        prepare(polygons);
        m_painter.drawPath(path);
    }

    void shape(const Record &r)
    {
        // The corners may be stored in any order.
        const QRectF box = r.rect(8).normalized();
        QPainterPath path;
        if (r.type() == U_EMR_RECTANGLE) {
            path.addRect(box);
        } else if (r.type() == U_EMR_ELLIPSE) {
            path.addEllipse(box);
        } else {
            const QPointF corner = r.point(24);
            // The record gives the full width and height of the corner ellipse, while Qt takes
            // radii: 20 x 10 becomes 10 and 5.
            path.addRoundedRect(box, std::abs(corner.x()) / 2, std::abs(corner.y()) / 2);
        }
        if (m_path) {
            // These records have no point count, so the elements Qt built for the shape are
            // counted instead.
            grow(r, path.elementCount());
            m_path->addPath(path);
            return;
        }
        prepare(true);
        m_painter.drawPath(path);
    }

    void paintPath(quint32 type)
    {
        if (!m_closedPath)
            return; // nothing was ended
        prepare(type != U_EMR_STROKEPATH);
        // Must follow prepare(), which has just set the state's pen; filling alone leaves the
        // outline undrawn.
        if (type == U_EMR_FILLPATH)
            m_painter.setPen(Qt::NoPen);
        m_painter.drawPath(*m_closedPath);
        m_closedPath.reset(); // a path is used once
        m_pathPoints = 0;
    }

    void text(const Record &r)
    {
        constexpr qint64 kText = 36; // the EMRTEXT record
        const QPointF reference = r.point(kText);
        const quint32 chars = r.get<quint32>(kText + 8);
        // Counted from the start of the record, not from the text structure like the other fields
        // here.
        const quint32 offset = r.get<quint32>(kText + 12);
        const quint32 options = r.get<quint32>(kText + 16);
        const QRectF box = r.rect(kText + 20);
        // The length is limited first; the string takes two bytes for each UTF-16 unit.
        r.require(chars <= quint32(kMaxTextChars) && r.has(offset, qint64(chars) * 2));
        std::vector<char16_t> units(chars);
        if (chars)
            std::memcpy(units.data(), r.data() + offset, size_t(chars) * 2);
        const QString string = QString::fromUtf16(units.data(), int(chars));
        // Qt's fonts need a QGuiApplication. A program with only a QCoreApplication, or with none,
        // gets this error before a font is touched.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            fail(E_UNEXPECTED, QStringLiteral("Text is drawn only in a program with a QGuiApplication."));

        const QTransform toPainter = transform();
        // The clip, turn and scale set below belong to this string alone and must not reach the
        // records that follow.
        m_painter.save();
        m_painter.setTransform(toPainter);
        // The box is in logical units, so it is filled and clipped before the painter is moved,
        // turned and scaled for the string.
        if (options & kTextOpaque)
            m_painter.fillRect(box.normalized(), colour(m_state.backColour));
        if (options & kTextClipped)
            m_painter.setClipRect(box.normalized(), Qt::IntersectClip);

        const Font &f = m_state.font;
        QFont font(ResolveFontFace(CString(f.face)));
        font.setPixelSize(int(kFontDesignSize));
        font.setWeight(QFont::Normal);
        // There are two weights only: FW_BOLD and above is bold, anything lighter is normal.
        font.setBold(f.weight >= FW_BOLD);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeOut);
        // Hinting would fit the glyphs to the pixel grid of the layout size, which is not the size
        // they are finally drawn at.
        font.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF metrics(font);
        // A negative height is the em size, a positive one the cell height; 0 asks for the default.
        const double height = f.height == 0 ? kFontDesignSize / 16 : std::abs(f.height);
        // A height of -64 gives 64 / 256 = 0.25. A positive height is divided by the font's whole
        // line height instead, and 0 gives 16 / 256.
        const double scale = f.height > 0 ? height / metrics.height() : height / kFontDesignSize;
        const double width = metrics.horizontalAdvance(string);
        double x = 0;
        if ((m_state.textAlign & kAlignCentre) == kAlignCentre)
            x = -width / 2;
        else if (m_state.textAlign & kAlignRight)
            x = -width;
        // Qt places text by its baseline, so for top alignment the baseline lies one ascent below
        // the reference point.
        double y = metrics.ascent();
        if ((m_state.textAlign & kAlignVertical) == kAlignBaseline)
            y = 0;
        else if (m_state.textAlign & kAlignBottom)
            y = -metrics.descent();
        // From here the reference point is the origin, and x and y count in layout units. The
        // calls must keep this order for the string to be scaled first, then turned about the
        // reference point.
        m_painter.translate(reference);
        // The escapement turns counter-clockwise and Qt's positive angles clockwise, hence the
        // sign: 900 becomes -90 degrees.
        m_painter.rotate(-f.escapement / kTenthsPerTurn * 360);
        m_painter.scale(scale, scale);
        // The opaque background covers just the string's own cell and turns with it. It is left
        // out when the record has already filled its box.
        if (!m_state.transparentBack && !(options & kTextOpaque))
            m_painter.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()), colour(m_state.backColour));
        // Very large glyphs go as outlines: Qt's glyph cache fails on them.
        const QTransform &device = m_painter.deviceTransform();
        // The em in device pixels along the more stretched axis. A total scale of 3 gives 768,
        // above the limit, so the string is drawn as outlines; a zero or non-finite size draws no
        // glyphs.
        const double glyphPixels =
            kFontDesignSize * std::max(std::hypot(device.m11(), device.m12()), std::hypot(device.m21(), device.m22()));
        if (std::isfinite(glyphPixels) && glyphPixels > kLargestCachedGlyph) {
            QPainterPath outline;
            outline.addText(QPointF(x, y), font, string);
            m_painter.fillPath(outline, colour(m_state.textColour));
        } else if (std::isfinite(glyphPixels) && glyphPixels > 0) {
            m_painter.setFont(font);
            m_painter.setPen(colour(m_state.textColour));
            m_painter.drawText(QPointF(x, y), string);
        }
        m_painter.restore();
    }

    // The DIB of a record (header and colour table at bmiAt, bmiSize bytes; rows at bitsAt) through
    // the picture reader, as the device shows it.
    QImage dib(const Record &r, quint32 usage, quint32 bmiAt, quint32 bmiSize, quint32 bitsAt, quint32 bitsSize) const
    {
        r.require(usage == kDibRgbColours && r.has(bmiAt, bmiSize) && r.has(bitsAt, bitsSize));
        // Header and rows may lie apart in the record, but the reader expects a packed DIB with
        // the rows straight after the colour table.
        QByteArray packed(r.data() + bmiAt, int(bmiSize));
        packed.append(r.data() + bitsAt, int(bitsSize));
        Picture picture;
        r.require(decodePackedDib(reinterpret_cast<const uchar *>(packed.constData()), size_t(packed.size()), picture));
        QImage pixels = picture.pixels.convertToFormat(QImage::Format_RGB888);
        QString why;
        // Bitmap pixels get the device's colours just as colour() gives them to pens and brushes,
        // so that both match in the result.
        if (!ConvertDevicePixels(m_hdc, pixels, &why))
            fail(E_FAIL, why);
        return pixels;
    }

    // The source rectangle in the decoded (top-down) rows: a bottom-up DIB counts its rows from the
    // bottom.
    static QRectF sourceRect(const Record &r, quint32 bmiAt, const QImage &image, double x, double y, double w,
                             double h)
    {
        // A positive height in the bitmap header means that the rows are stored bottom-up. In an
        // image 100 high, a source of height 20 at y = 10 then starts at decoded row 100 - 10 - 20
        // = 70.
        const bool bottomUp = r.get<qint32>(bmiAt + 8) > 0;
        return QRectF(x, bottomUp ? image.height() - y - h : y, w, h);
    }

    void stretchDib(const Record &r)
    {
        if (r.get<quint32>(68) != kRopSourceCopy)
            return; // other raster operations are not in the subset
        const quint32 bmiAt = r.get<quint32>(48), bmiSize = r.get<quint32>(52);
        const QImage image = dib(r, r.get<quint32>(64), bmiAt, bmiSize, r.get<quint32>(56), r.get<quint32>(60));
        // The target's size stands at the end of the record, after the raster operation, and not
        // beside its position.
        const QRectF target(r.get<qint32>(24), r.get<qint32>(28), r.get<qint32>(72), r.get<qint32>(76));
        const QRectF source =
            sourceRect(r, bmiAt, image, r.get<qint32>(32), r.get<qint32>(36), r.get<qint32>(40), r.get<qint32>(44));
        m_painter.setTransform(transform());
        m_painter.drawImage(target, image, source);
    }

    void bitBlt(const Record &r)
    {
        const QRectF target(r.get<qint32>(24), r.get<qint32>(28), r.get<qint32>(32), r.get<qint32>(36));
        const quint32 rop = r.get<quint32>(40);
        const quint32 bmiAt = r.get<quint32>(84), bmiSize = r.get<quint32>(88);
        m_painter.setTransform(transform());
        // Without a bitmap the record can only fill: with the selected brush, with black or with
        // white. Other operations draw nothing.
        if (bmiSize == 0) {
            if (rop == kRopPatternCopy)
                m_painter.fillRect(target, brush());
            else if (rop == kRopBlackness || rop == kRopWhiteness)
                m_painter.fillRect(target, colour(rop == kRopBlackness ? RGB(0, 0, 0) : RGB(255, 255, 255)));
            return;
        }
        if (rop != kRopSourceCopy)
            return;
        const QImage image = dib(r, r.get<quint32>(80), bmiAt, bmiSize, r.get<quint32>(92), r.get<quint32>(96));
        // This record has no source size of its own, so the target's is used and one source pixel
        // covers one logical unit.
        const QRectF source =
            sourceRect(r, bmiAt, image, r.get<qint32>(44), r.get<qint32>(48), target.width(), target.height());
        m_painter.drawImage(target, image, source);
    }

    HDC m_hdc;
    QPainter &m_painter;
    const QTransform m_base;
    // Set by header(); until then m_started is false and record() refuses to play anything.
    QTransform m_toTarget;
    bool m_started = false;
    State m_state;
    std::vector<State> m_saved;
    // Slots keep their index for the whole playing, as the records name objects by it.
    std::vector<std::optional<GdiObject>> m_objects;
    std::optional<QPainterPath> m_path;       // open between BeginPath and EndPath
    std::optional<QPainterPath> m_closedPath; // ended, waiting to be filled or stroked
    // Points collected since BeginPath, held to kMaxPathPoints by grow().
    qint64 m_pathPoints = 0;
};

} // namespace

void playEmf(HDC hdc, const QByteArray &emf, QPainter &painter, const QRectF &target)
{
    // Pairs with one restore on either way out, so the caller gets back its transform, clip, pen
    // and brush even when a damaged record throws. What was drawn before the error stays on the
    // painter's device.
    painter.save();
    try {
        Player(hdc, painter).play(emf, target);
    } catch (...) {
        painter.restore();
        throw;
    }
    painter.restore();
}

} // namespace imaging
