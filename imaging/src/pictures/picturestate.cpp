/*
 * Carries out a picture object's operations on its pixels, its two mask planes and its identity.
 * Arguments are checked first. Then an operation either changes decoded pixels at once and ends in
 * pixelsChanged(), or records the change through changePixels() for picture() to run when the
 * pixels are needed. Scaling and free turns replace all planes together through reshape(). The
 * identity is derived from the previous one, the operation's name and its arguments, so it can be
 * known before the pixels exist. The lock covers the filling of missing pixels, copying the
 * content and hasPixels(); the operations themselves rely on one owner at a time.
 */
#include "imaging/src/pictures/picturestate.h"

#include "imaging/src/chromakey/chromakey.h"
#include "imaging/src/filters/colourtable.h"
#include "imaging/src/pictures/derivedcache.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/codecs/jpegfile.h"
#include "imaging/src/filters/masks.h"
#include "imaging/src/pictures/rasterprocess.h"
#include "imaging/src/filters/sharpen.h"
#include "imaging/src/filters/tone.h"
#include "imaging/src/filters/turns.h"

#include <QColor>

#include <cmath>
#include <cstring>
#include <new>

namespace imaging {

namespace {

// The result is a deep copy, so it may outlive the identity it was made from.
QByteArray identityBytes(const Identity &identity)
{
    return QByteArray(reinterpret_cast<const char *>(identity.data()), int(identity.size()));
}

// Steps three bytes a pixel, so it takes RGB888 pixels and not a mask plane. Rows are fetched one
// by one because QImage pads them to four bytes: a row 5 pixels wide has 15 bytes of colour in 16.
// An image without rows counts as grey.
bool allGrey(const QImage &rgb)
{
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2])
                return false;
    }
    return true;
}

// The size and bits of a new or scaled picture: checked before any pixel memory is taken.
void checkPictureSize(int32_t width, int32_t height, int32_t bits)
{
    if (width < 1 || height < 1)
        fail(E_INVALIDARG, QStringLiteral("A picture of %1 x %2 pixels is not possible.").arg(width).arg(height));
    if (bits != 24 && bits != 8)
        fail(E_INVALIDARG, QStringLiteral("A picture cannot have %1 bits per pixel.").arg(bits));
    // The product is taken in 64 bits, since two sides that each fit an int32_t can overflow it
    // together: 70000 x 70000 is 4.9 thousand million.
    if (int64_t(width) * height > kMaxPicturePixels)
        fail(E_OUTOFMEMORY, QStringLiteral("A picture of %1 x %2 pixels is above the limit.").arg(width).arg(height));
}

// Resolutions are held as whole thousandths of a dpi: 96.5 becomes 96500. Zero and negative values
// fail.
uint32_t dpi1000(double dpi)
{
    constexpr double kMaxDpi = 4'000'000;
    if (!(dpi > 0 && dpi <= kMaxDpi)) // also refuses NaN
        fail(E_INVALIDARG, QStringLiteral("A resolution of %1 dpi is not possible.").arg(dpi));
    return uint32_t(std::lround(dpi * 1000));
}

} // namespace

// The copy has a mutex of its own, and the unkeyed pixels stay behind: areas applied to a copy
// work without them.
PictureState::PictureState(const PictureState &other)
    : m_picture(other.copyOfContent()), m_identity(other.m_identity), m_options(other.m_options)
{
}

// The other state's lock is held just while its content is copied out, so two states are not
// locked together. This state's own unkeyed pixels are left standing; applyKeyAreas() compares
// identities before it uses them.
PictureState &PictureState::operator=(const PictureState &other)
{
    if (this != &other) {
        m_picture = other.copyOfContent();
        m_identity = other.m_identity;
        m_options = other.m_options;
    }
    return *this;
}

// Under the lock, since another thread may be filling the pixels through picture().
Picture PictureState::copyOfContent() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_picture;
}

// The work runs under the lock, so a second thread asking meanwhile waits and then finds the
// pixels made. A failure throws before the assignment, which leaves the pixels null and lets the
// next call try again. The reference outlives the lock: it shows whatever the owner's next
// operation makes of the content.
const Picture &PictureState::picture() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_picture.pixels.isNull()) {
        // Recorded changes come first, as they already include the decode of the file they started
        // from. An empty picture has neither origin and keeps null pixels.
        if (m_picture.pending)
            m_picture.pixels = m_picture.pending->pixels();
        else if (m_picture.jpeg)
            m_picture.pixels = decodeJpegPixels(*m_picture.jpeg);
    }
    return m_picture;
}

bool PictureState::hasPixels() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_picture.pixels.isNull();
}

void PictureState::setPersistOptions(int32_t form, int32_t level)
{
    if (form != 0 && form != 1)
        fail(E_INVALIDARG, QStringLiteral("The picture has no stored form %1.").arg(form));
    m_options.persistForm = form;
    m_options.persistLevel = level;
}

// The mode acts when loaded() next runs; bytes dropped by an earlier load do not come back.
void PictureState::setFileMode(int32_t mode)
{
    if (mode != 0 && mode != 1)
        fail(E_INVALIDARG, QStringLiteral("The picture has no file mode %1.").arg(mode));
    m_options.fileMode = mode;
}

// The limit is three bytes a pixel: for 100 x 100 pixels a file of 30000 bytes is kept and one of
// 30001 is dropped. Dropping the bytes leaves the JPEG origin in place, so undecoded pixels can
// still be made.
void PictureState::loaded(Picture picture, const PictureIdentity &identity)
{
    const qint64 pixelBytes = qint64(picture.width()) * picture.height() * 3; // decoded or not
    if (m_options.fileMode != 1 && picture.source.bytes.size() > pixelBytes)
        picture.source = {};
    m_picture = std::move(picture);
    m_identity = identity;
}

void PictureState::restored(Picture picture, const PictureIdentity &identity)
{
    m_picture = std::move(picture);
    m_identity = identity;
}

// The new picture is built aside, so a refused size or a failed allocation leaves the old one.
// Grey pictures have three channels too; 8 bits just sets the flag.
void PictureState::create(int32_t width, int32_t height, int32_t bits)
{
    checkPictureSize(width, height, bits);
    Picture picture;
    picture.pixels = QImage(width, height, QImage::Format_RGB888);
    if (picture.pixels.isNull())
        throw std::bad_alloc();
    // QImage leaves new pixel memory uninitialised.
    picture.pixels.fill(0);
    picture.grey = bits == 8;
    m_picture = std::move(picture);
    m_identity = randomIdentity();
}

// This state's options are replaced as well, unlike in copyRect().
void PictureState::copyFrom(const PictureState &source)
{
    if (source.isEmpty())
        fail(E_INVALIDARG, QStringLiteral("The picture to copy is empty."));
    *this = source;
}

void PictureState::copyRect(const PictureState &source, const CRect &rect)
{
    if (source.isEmpty())
        fail(E_INVALIDARG, QStringLiteral("The picture to copy is empty."));
    const Picture &from = source.picture();
    // An empty rect becomes a null QRect and so ends in the same failure as one outside the
    // picture.
    const QRect part = rect.IsRectEmpty() ? QRect() : rect.toQRect() & from.pixels.rect();
    if (part.isEmpty())
        fail(E_INVALIDARG, QStringLiteral("The rectangle to copy lies outside the picture."));
    Picture picture;
    picture.pixels = from.pixels.copy(part);
    if (picture.pixels.isNull())
        throw std::bad_alloc();
    picture.grey = from.grey;
    picture.dpiX1000 = from.dpiX1000;
    picture.dpiY1000 = from.dpiY1000;
    if (!from.mask.isNull())
        picture.mask = from.mask.copy(part);
    picture.transparency = from.transparency;
    if (!from.transparency.mask.isNull())
        picture.transparency.mask = from.transparency.mask.copy(part);
    picture.iccProfile = from.iccProfile;
    // Set last, because the source may be this very picture and is read up to here.
    m_picture = std::move(picture);
    // The clipped part is recorded, not the rect asked for, so rects that clip alike give the same
    // identity. QRect's right() and bottom() are the last pixel inside, hence the + 1: columns 0
    // to 9 are recorded as 0 and 10.
    m_identity = derivedIdentity(source.m_identity, "CopyRect",
                                 identityArguments({part.left(), part.top(), part.right() + 1, part.bottom() + 1}));
}

// The result is a state of its own with default options; this picture changes in nothing but
// having its pixels made.
PictureState PictureState::cropped(const CRect &rect, uint32_t fill) const
{
    if (rect.IsRectEmpty())
        fail(E_INVALIDARG, QStringLiteral("A crop needs a rectangle that is not empty."));
    requirePicture();
    // 64-bit sides: the rect may span more than an int.
    const int64_t width = int64_t(rect.right) - rect.left, height = int64_t(rect.bottom) - rect.top;
    if (width * height > kMaxPicturePixels)
        fail(E_OUTOFMEMORY, QStringLiteral("A crop of %1 x %2 pixels is above the limit.").arg(width).arg(height));
    checkPictureSize(int32_t(width), int32_t(height), 24);
    const Picture &from = picture();
    const QRect area = rect.toQRect();
    const QRect inside = area & from.pixels.rect();
    // Where the copied part lands in the result: a rect starting at -10, -5 puts the picture's
    // first pixel at 10, 5. A rect wholly outside gives an empty inside, so no row is copied and
    // the fill remains.
    const QPoint at = inside.topLeft() - area.topLeft();
    // Each plane: the part inside the picture copied, the rest of the area filled.
    const auto crop = [&](const QImage &plane, auto fillPlane) {
        QImage out(area.size(), plane.format());
        if (out.isNull())
            throw std::bad_alloc();
        fillPlane(out);
        const int bytesPerPixel = plane.format() == QImage::Format_Grayscale8 ? 1 : 3;
        for (int y = 0; y < inside.height(); ++y)
            std::memcpy(out.scanLine(at.y() + y) + at.x() * bytesPerPixel,
                        plane.constScanLine(inside.top() + y) + inside.left() * bytesPerPixel,
                        size_t(inside.width()) * bytesPerPixel);
        return out;
    };
    const auto fillColour = [&](QImage &plane) {
        // The lowest byte is red: a fill of 0x0000FF is pure red. The top byte has no effect on
        // the colour.
        plane.fill(QColor(int(fill & 0xFF), int(fill >> 8 & 0xFF), int(fill >> 16 & 0xFF)));
    };
    // In a mask 0 is opaque and 255 transparent, so the filled border shows its colour.
    const auto opaque = [](QImage &plane) { plane.fill(0); };

    PictureState result;
    Picture &picture = result.m_picture;
    picture.pixels = crop(from.pixels, fillColour);
    const bool greyFill = (fill & 0xFF) == (fill >> 8 & 0xFF) && (fill & 0xFF) == (fill >> 16 & 0xFF);
    // A grey picture loses the flag when a coloured fill is really used; with the rect wholly
    // inside, the fill does not matter.
    picture.grey = from.grey && (inside == area || greyFill);
    picture.dpiX1000 = from.dpiX1000;
    picture.dpiY1000 = from.dpiY1000;
    if (!from.mask.isNull())
        picture.mask = crop(from.mask, opaque);
    picture.transparency = from.transparency;
    if (!from.transparency.mask.isNull())
        picture.transparency.mask = crop(from.transparency.mask, opaque);
    picture.iccProfile = from.iccProfile;
    // The whole rect and the fill are recorded, since the area outside the picture is part of the
    // result too.
    result.m_identity =
        derivedIdentity(m_identity, "Crop", identityArguments({rect.left, rect.top, rect.right, rect.bottom, fill}));
    return result;
}

void PictureState::drawn(const QImage &pixels)
{
    requirePicture();
    if (pixels.size() != m_picture.size())
        fail(E_UNEXPECTED, QStringLiteral("The picture changed its size while its device context was out; what was "
                                          "drawn is dropped."));
    m_picture.pixels = pixels;
    // The scan runs just for a picture flagged grey; grey drawings on a colour picture do not set
    // the flag.
    m_picture.grey = m_picture.grey && allGrey(pixels);
    // What was drawn is known by its result alone, so the new pixels' own identity serves as the
    // argument.
    pixelsChanged("ReleaseDC", identityBytes(pixelsIdentity(pixels)));
}

void PictureState::invert()
{
    invertPixels(decodedPixels());
    pixelsChanged("Invert", {});
}

void PictureState::makeGrey()
{
    requirePicture();
    // Leaving here keeps the identity, the kept file bytes and any recorded changes.
    if (m_picture.grey)
        return;
    greyPixels(decodedPixels());
    m_picture.grey = true;
    pixelsChanged("MakeGrey", {});
}

void PictureState::setResolution(double x, double y)
{
    // Both values are converted before either is stored, so a bad y does not leave a new x behind.
    const uint32_t dpiX = dpi1000(x), dpiY = dpi1000(y);
    m_picture.dpiX1000 = dpiX;
    m_picture.dpiY1000 = dpiY;
}

void PictureState::rotate(double t, uint32_t fill)
{
    if (!std::isfinite(t))
        fail(E_INVALIDARG, QStringLiteral("A turn of %1 is not possible.").arg(t));
    requirePicture();
    // Reduces the turn to its fraction: -0.25 becomes 0.75. The identity is made from the reduced
    // value, so both spellings derive the same one.
    t -= std::floor(t);
    // Dividing by four loses nothing in binary, so the test for a whole number of quarters can be
    // exact: 0.75 gives 3, 0.1 gives 0.4 and takes the free turn.
    const double quarters = t * 4;
    const bool quarterTurn = quarters == std::floor(quarters);
    if (t == 0)
        return;
    QByteArray arguments(reinterpret_cast<const char *>(&t), sizeof t);
    arguments += identityArguments({int64_t(fill)});
    if (quarterTurn) {
        const int count = int(quarters);
        const QSize size = m_picture.size();
        // An odd count swaps the sides, so 300 x 200 becomes 200 x 300. The new size is passed
        // along because the pixels that would show it are not made yet.
        changePixels([count](const QImage &plane) { return quarterTurned(plane, count); },
                     count % 2 ? size.transposed() : size, true, "Rotate", arguments);
        // Done after the change is recorded, so that a failure there leaves the resolutions
        // matching the unturned picture.
        if (count % 2)
            std::swap(m_picture.dpiX1000, m_picture.dpiY1000);
        return;
    }
    // The grey flag of a free turn depends on the turned pixels: made now.
    decodedPixels();
    const double angle = t * 2 * M_PI;
    const uchar rgb[3] = {uchar(fill), uchar(fill >> 8), uchar(fill >> 16)};
    const uchar transparent = 255;
    // Mask planes are told from the pixels by their one-byte format and get transparent corners;
    // the pixels get the fill colour.
    reshape([&](const QImage &plane) {
        return freelyTurned(plane, angle, plane.format() == QImage::Format_Grayscale8 ? &transparent : rgb);
    });
    // A coloured fill in the uncovered corners ends the greyness.
    m_picture.grey = m_picture.grey && allGrey(m_picture.pixels);
    pixelsChanged("Rotate", arguments);
}

void PictureState::flip(bool leftRight)
{
    requirePicture();
    changePixels([leftRight](const QImage &plane) { return mirrored(plane, leftRight); }, m_picture.size(), true,
                 leftRight ? "FlipX" : "FlipY", {});
}

void PictureState::sharpen(int32_t kernel, int32_t strength)
{
    if (kernel != 3 && kernel != 5 && kernel != 7)
        fail(E_INVALIDARG, QStringLiteral("A picture cannot be sharpened with a kernel of %1.").arg(kernel));
    requirePicture();
    // Nothing is recorded for strength 0, so the identity and kept bytes stay.
    if (strength == 0)
        return;
    changePixels([kernel, strength](const QImage &pixels) { return sharpened(pixels, kernel, strength); },
                 m_picture.size(), false, "Sharpen", identityArguments({kernel, strength}));
}

void PictureState::applyTable(const VARIANT &table)
{
    QByteArray raw;
    const ChannelTables tables = channelTables(table, raw);
    // Equal tables keep equal channels equal, and a colour picture keeps its flag unset whatever
    // the tables, so in those cases the change can be recorded without looking at pixels.
    if (m_picture.grey && !tables.sameForAll()) {
        // A grey picture stays grey only when its three channels came out equal: made now to see.
        mapChannels(decodedPixels(), tables);
        m_picture.grey = allGrey(m_picture.pixels);
        pixelsChanged("ApplyTable", raw);
        return;
    }
    requirePicture();
    changePixels(
        [tables](const QImage &pixels) {
            QImage mapped = pixels; // shares them: the mapping writes a buffer of its own
            mapChannels(mapped, tables);
            return mapped;
        },
        m_picture.size(), false, "ApplyTable", raw);
}

void PictureState::setSaturation(float factor)
{
    if (!(factor >= -1 && factor <= 4)) // also refuses NaN
        fail(E_INVALIDARG, QStringLiteral("A saturation factor of %1 is not possible.").arg(factor));
    requirePicture();
    // The factor becomes a multiplier in 256ths: -1 gives 0 (grey), 0 gives 256 (no change), 0.5
    // gives 384. A factor as small as 0.001 rounds to 256 and changes nothing. The identity takes
    // the multiplier, so factors that round alike derive the same one.
    const int multiplier = int(std::lround(256 * (1 + double(factor))));
    if (multiplier == 256 || m_picture.grey)
        return; // greys have no distance from their luma
    saturatePixels(decodedPixels(), multiplier);
    m_picture.grey = multiplier == 0;
    pixelsChanged("SetSaturation", identityArguments({multiplier}));
}

void PictureState::scale(int32_t width, int32_t height, int32_t bits, ScaleFilter filter)
{
    checkPictureSize(width, height, bits);
    requirePicture();
    // False means size and greyness were already as asked, and then the identity must not move.
    // Asking for 24 bits does not clear the flag of a grey picture.
    if (scaleTo(QSize(width, height), filter, bits == 8))
        pixelsChanged(filter == ScaleFilter::Bilinear ? "Resize" : "Resample",
                      identityArguments({width, height, bits}));
}

void PictureState::reduceToPixels(int64_t budget, int32_t bits)
{
    if (budget < 1)
        fail(E_INVALIDARG, QStringLiteral("A picture cannot be reduced to %1 pixels.").arg(budget));
    if (bits != 24)
        fail(E_INVALIDARG, QStringLiteral("A picture cannot be reduced to %1 bits per pixel.").arg(bits));
    requirePicture();
    if (scaleTo(sizeWithinPixels(m_picture.size(), budget), ScaleFilter::Quality, false))
        pixelsChanged("ReduceToPixels", identityArguments({budget, bits}));
}

// Leaves the identity and the kept file bytes to the caller, which must call pixelsChanged() when
// this returns true.
bool PictureState::scaleTo(const QSize &size, ScaleFilter filter, bool grey)
{
    const bool greying = grey && !m_picture.grey;
    if (size == m_picture.size() && !greying)
        return false;
    // The identity vouches for the pixels; a JPEG picture may take a reduced decode, so whether it is
    // one is part of the key.
    const QByteArray key =
        derivedKey(m_identity, "scale",
                   {size.width(), size.height(), int64_t(filter), m_picture.jpeg && m_picture.jpeg->reducible ? 1 : 0});
    QImage pixels = findDerivedPlane(key);
    if (pixels.isNull()) {
        pixels = scaledFromJpeg(m_picture, size, filter); // a JPEG file's reduced decode, when it serves
        if (pixels.isNull())
            pixels = scaledPlane(decodedPixels(), size, filter);
        // Stored before the greying, because the key does not say whether grey was asked for: the
        // same plane serves both.
        storeDerivedPlane(key, pixels);
    }
    if (greying) // after scaling, so fewer pixels are greyed
        greyPixels(pixels);
    // After a reduced decode or a cache hit the picture's own pixels may still be null. A null
    // image has no greyscale format, so it falls to the ready-made pixels.
    reshape([&](const QImage &plane) {
        return plane.format() == QImage::Format_Grayscale8 ? scaledPlane(plane, size, ScaleFilter::Bilinear) // a mask
                                                           : pixels;
    });
    m_picture.grey = m_picture.grey || greying;
    return true;
}

// Works on a copy and moves it in at the end, so a change that throws on a later plane leaves all
// the planes as they were. The change is called once for each plane present and must give them all
// the same size.
template <class Change> void PictureState::reshape(Change change)
{
    Picture picture = m_picture;
    picture.pixels = change(m_picture.pixels);
    picture.jpeg.reset(); // the pixels are no longer the file's, nor of its size
    picture.pending.reset();
    if (!picture.mask.isNull())
        picture.mask = change(m_picture.mask);
    if (!picture.transparency.mask.isNull())
        picture.transparency.mask = change(m_picture.transparency.mask);
    m_picture = std::move(picture);
}

// The transparency's own mask stays. The pixels do not change, so the kept file bytes and the JPEG
// origin stay too, as in the other mask operations.
void PictureState::clearMask()
{
    m_picture.mask = QImage();
    m_identity = derivedIdentity(m_identity, "ClearMask");
}

void PictureState::setMask(const PictureState &mask)
{
    requirePicture();
    if (mask.isEmpty())
        fail(E_INVALIDARG, QStringLiteral("The mask picture is empty."));
    // The mask is made at this picture's size, which is known without decoding this picture; the
    // mask picture's pixels are made.
    m_picture.mask = lumaMask(mask.picture().pixels, m_picture.size());
    m_identity = derivedIdentity(m_identity, "SetMask", identityBytes(mask.m_identity));
}

void PictureState::setMaskColour(int64_t colour)
{
    // The 64-bit parameter keeps -1 apart from the colours, which run from 0 to 0xFFFFFF.
    if (colour == -1)
        return clearMask();
    if (colour < 0 || colour > 0xFFFFFF)
        fail(E_INVALIDARG, QStringLiteral("%1 is not a colour.").arg(colour));
    m_picture.mask = colourKeyMask(decodedPixels(), uint32_t(colour));
    m_identity = derivedIdentity(m_identity, "SetMaskColor", identityArguments({colour}));
}

void PictureState::setMaskHue(const HueKey &key)
{
    // All five values are checked before the sign of the hue, so a negative hue with a broken
    // tolerance still fails.
    for (const double value : {key.hue, key.tolerance, key.softness, key.low, key.high})
        if (!std::isfinite(value))
            fail(E_INVALIDARG, QStringLiteral("The hue key has a value that is not a number."));
    requirePicture();
    if (key.hue < 0)
        return;
    HueKey turn = key;
    // Hues are turns of the colour circle: 1.25 and 0.25 make the same mask and the same identity.
    turn.hue -= std::floor(turn.hue);
    m_picture.mask = hueKeyMask(decodedPixels(), turn);
    QByteArray arguments;
    for (const double value : {turn.hue, key.tolerance, key.softness, key.low, key.high})
        arguments.append(reinterpret_cast<const char *>(&value), sizeof value);
    m_identity = derivedIdentity(m_identity, "SetMaskHue", arguments);
}

bool PictureState::applyKeyProfile(const QString &text)
{
    requirePicture();
    const std::optional<KeyProfile> profile = readKeyProfile(text);
    if (!profile)
        return false;
    QImage &pixels = decodedPixels();
    // Shares the pixels for now; QImage's copy-on-write parts the two when the key writes.
    QImage unkeyed = pixels;
    m_picture.mask = ChromaKey(*profile).apply(pixels);
    m_picture.grey = m_picture.grey && allGrey(pixels);
    // The profile as read is recorded, not the text, so texts that read to equal values derive the
    // same identity.
    pixelsChanged("ApplyProfile", writeKeyProfile(*profile));
    m_unkeyed = std::move(unkeyed);
    // Must follow pixelsChanged(): it is the identity after keying that applyKeyAreas() compares
    // with.
    m_keyedIdentity = m_identity;
    return true;
}

void PictureState::applyKeyAreas(const KeyAreas &areas)
{
    requirePicture();
    QImage &pixels = decodedPixels();
    if (m_picture.mask.isNull()) {
        m_picture.mask = QImage(pixels.size(), QImage::Format_Grayscale8);
        if (m_picture.mask.isNull())
            throw std::bad_alloc();
        // Without a mask the whole picture is opaque, so the new one starts at 0.
        m_picture.mask.fill(0);
    }
    // Any operation since the key has derived another identity, and the unkeyed pixels would no
    // longer fit the picture; a null image is passed then.
    const bool asKeyed = !m_unkeyed.isNull() && m_identity.get() == m_keyedIdentity;
    imaging::applyKeyAreas(areas, m_picture.mask, pixels, asKeyed ? m_unkeyed : QImage());
    QByteArray arguments;
    for (const auto *list : {&areas.protect, &areas.garbage}) {
        // Each list's length goes first, so moving an area from one list to the other changes the
        // arguments.
        arguments += identityArguments({int64_t(list->size())});
        for (const KeyArea &area : *list)
            arguments += identityArguments({area.ellipse, area.left, area.top, area.right, area.bottom});
    }
    arguments.append(reinterpret_cast<const char *>(&areas.footprintTurns), sizeof areas.footprintTurns);
    pixelsChanged("ApplySamples", arguments);
    // The identity has just moved on from the keyed one, so these pixels could not be used again;
    // letting go frees their memory.
    m_unkeyed = QImage();
}

void PictureState::process(IBitmapProcess *processor)
{
    // An empty picture is passed over in silence here, where the other pixel operations fail.
    if (isEmpty())
        return;
    QImage processed = runRasterProcess(decodedPixels(), processor);
    if (processed.isNull())
        return;
    // The processor is known only by what it made: the new pixels are the operation's argument.
    const Identity made = pixelsIdentity(processed);
    m_picture.pixels = processed;
    m_picture.grey = m_picture.grey && allGrey(m_picture.pixels);
    pixelsChanged("Process", identityBytes(made));
}

void PictureState::requirePicture() const
{
    if (isEmpty())
        fail(E_UNEXPECTED, QStringLiteral("The picture is empty."));
}

// The caller may write through the reference and must then call pixelsChanged(), since the JPEG
// origin and the file bytes are still held here. Callers that just read, such as setMaskColour(),
// keep both.
QImage &PictureState::decodedPixels()
{
    requirePicture();
    // Called for its effect: it fills the pixels if they are missing.
    picture();
    // Made pending pixels stay shared with it while it is held: let go, so a change in place needs no copy.
    m_picture.pending.reset();
    return m_picture.pixels;
}

// The change must own what it needs, as it can run long after the caller has returned; the lambdas
// passed here capture by value. Its effect on the grey flag must be known beforehand, because the
// flag is carried over as it is.
void PictureState::changePixels(const PendingPixels::Change &change, const QSize &size, bool masksToo,
                                const char *operation, const QByteArray &arguments)
{
    Picture changed = m_picture;
    if (masksToo) { // the mask planes are changed now, they are not part of the pending pixels
        if (!changed.mask.isNull())
            changed.mask = change(changed.mask);
        if (!changed.transparency.mask.isNull())
            changed.transparency.mask = change(changed.transparency.mask);
    }
    // Pixels made here start anew from them; pixels still to be made take one more change.
    changed.pending =
        m_picture.pending && m_picture.pixels.isNull()
            ? m_picture.pending->then(change, size)
            : std::make_shared<PendingPixels>(m_picture.pixels, m_picture.pixels.isNull() ? m_picture.jpeg : nullptr,
                                              std::vector<PendingPixels::Change>{change}, size);
    changed.pixels = QImage();
    changed.jpeg.reset();
    changed.source = {};
    m_picture = std::move(changed);
    m_identity = derivedIdentity(m_identity, operation, arguments);
}

// The new pixels must already be in place: with the origin and the recorded changes dropped here,
// null pixels could not be made any more.
void PictureState::pixelsChanged(const char *operation, const QByteArray &arguments)
{
    m_picture.source = {};
    m_picture.jpeg.reset();
    m_picture.pending.reset();
    m_identity = derivedIdentity(m_identity, operation, arguments);
}

} // namespace imaging
