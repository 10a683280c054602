#pragma once
// Everything a picture object holds: its content (picture.h), its identity and its options, with the
// operations of IBitmap and its companion interfaces on them. Every operation either completes or
// fails with ComFailure (failure.h) or std::bad_alloc leaving the state as it was. Pixel changes drop the
// kept file bytes and the JPEG origin and derive the identity; mask changes derive it too, since they
// change what a drawing of the picture shows. A picture read from a JPEG file decodes its full pixels
// on first need only, under its own lock, so that reading its size or copying it decodes nothing.
// Mirrors, quarter turns, sharpening and colour tables that keep the grey flag knowable are recorded
// the same way (PendingPixels of picture.h) and run on the pixels' first need: a picture saved whose
// stored form the derived-result cache holds never makes them. A need then fails as that decode or
// change fails, and the picture stays as it was.
#include "imaging/include/hvz/bitmapprocess.h"
#include "imaging/src/filters/huekey.h"
#include "imaging/src/core/identity.h"
#include "imaging/src/chromakey/keyareas.h"
#include "imaging/src/pictures/picture.h"
#include "imaging/src/pictures/pictureidentity.h"
#include "imaging/src/filters/scaling.h"
#include "platform/graphics/rect.h"
#include "platform/com/variant.h"

#include <mutex>

namespace imaging {

struct PictureOptions {
    int32_t persistForm = 0;  // 0 lossless, 1 compact
    int32_t persistLevel = 0; // JPEG level of the compact form
    int32_t fileMode = 0;     // 1: loads keep their bytes whatever their size
};

class PictureState {
public:
    PictureState() = default;
    // Copies take everything, a JPEG picture's undecoded pixels as they are: each copy decodes them on
    // its own first need. Pixels still to be made by recorded changes are made once for all copies.
    PictureState(const PictureState &other);
    PictureState &operator=(const PictureState &other);

    // The content with its pixels: a JPEG picture's full pixels are decoded, and recorded changes run,
    // here on first need (the same pixels a whole decode of the file and the changes run at once
    // give). Threads may ask at once. Fails with ComFailure HR_ERROR_INVALID_DATA when that decode
    // finds the file's data damaged (jpegfile.h), leaving the picture as it was; throws std::bad_alloc
    // when memory runs out.
    const Picture &picture() const;
    // The content as held: the pixels are null while a JPEG picture's are not decoded yet or recorded
    // changes not run; everything else is right. For queries that need no pixels.
    const Picture &content() const { return m_picture; }
    // Whether the content's pixels are made: not null while a JPEG picture's are not decoded yet or
    // recorded changes not run. Threads may ask while another makes them.
    bool hasPixels() const;
    const Identity &identity() const { return m_identity.get(); }
    const PictureOptions &options() const { return m_options; }
    bool isEmpty() const { return m_picture.isEmpty(); }
    int width() const { return m_picture.width(); }
    int height() const { return m_picture.height(); }

    void resetOptions() { m_options = {}; }
    void setPersistOptions(int32_t form, int32_t level);
    void setFileMode(int32_t mode);

    // A freshly read picture replaces the content; its kept bytes stay only when no larger than the
    // pixels, unless the file mode is 1. The options stay.
    void loaded(Picture picture, const PictureIdentity &identity);
    // A picture read back from its persisted form replaces the content as it was saved, kept bytes
    // included. The options stay.
    void restored(Picture picture, const PictureIdentity &identity);
    // Black pixels, bits 24 or 8, 96 dpi, random identity (see IBitmap::Create).
    void create(int32_t width, int32_t height, int32_t bits);
    void copyFrom(const PictureState &source);
    void copyRect(const PictureState &source, const CRect &rect);
    // See IBitmapTransform::Crop: the part rect of this picture, fill (0x00BBGGRR) outside it.
    PictureState cropped(const CRect &rect, uint32_t fill) const;
    // The pixels drawn through a device context replace the picture's; the grey flag stays only while
    // they are grey. Fails with E_UNEXPECTED, changing nothing, when the picture's size is no longer
    // theirs.
    void drawn(const QImage &pixels);

    void invert();
    void makeGrey();
    void setResolution(double x, double y);
    // Turns by t turns counter-clockwise on screen (t taken modulo 1). Quarter turns are exact and swap
    // the sizes (and the resolutions across and down), the pixels on first need; other angles keep the
    // canvas, and uncovered corners take fill (0x00BBGGRR) and are transparent in the mask. t = 0
    // changes nothing.
    void rotate(double t, uint32_t fill);
    // Mirrors left-right or top-bottom, the masks alike (they now, the pixels on first need).
    void flip(bool leftRight);
    // See IBitmapTransform::Sharpen.
    void sharpen(int32_t kernel, int32_t strength);
    // See IBitmapLut::ApplyTable.
    void applyTable(const VARIANT &table);
    // See IBitmapAdjust::SetSaturation.
    void setSaturation(float factor);
    // Scales to width x height with the filter, the masks bilinearly (see IBitmap::Resize and
    // IBitmap::Resample); bits 8 makes the picture grey.
    void scale(int32_t width, int32_t height, int32_t bits, ScaleFilter filter);
    // See IBitmap::ReduceToPixels.
    void reduceToPixels(int64_t budget, int32_t bits);

    void clearMask();
    void setMask(const PictureState &mask);
    // colour: a COLORREF, or -1 to clear.
    void setMaskColour(int64_t colour);
    // See IBitmap::SetMaskHue; a negative hue changes nothing.
    void setMaskHue(const HueKey &key);
    // See IBitmapChromaKey::ApplyProfile: false, changing nothing, when the text is not our profile.
    bool applyKeyProfile(const QString &text);
    // See IBitmapChromaKeySamples::ApplySamples.
    void applyKeyAreas(const KeyAreas &areas);

    // See IBitmap::Process.
    void process(IBitmapProcess *processor);

    // Fails with E_UNEXPECTED when the picture is empty.
    void requirePicture() const;

private:
    // The pixels, decoded first when they are not yet, for an operation on them; fails as
    // requirePicture() does.
    QImage &decodedPixels();
    Picture copyOfContent() const;
    void pixelsChanged(const char *operation, const QByteArray &arguments);
    // Records a change of the pixels, which gives pixels of the size, to run on their first need; with
    // masksToo it changes the mask planes now. Derives the identity as pixelsChanged does.
    void changePixels(const PendingPixels::Change &change, const QSize &size, bool masksToo, const char *operation,
                      const QByteArray &arguments);
    // Applies a geometric change to the pixels and both mask planes.
    template <class Change> void reshape(Change change);
    // Scales every plane to size (the masks bilinearly) and greys the pixels when asked; false when
    // that would change nothing.
    bool scaleTo(const QSize &size, ScaleFilter filter, bool grey);

    // picture() fills a JPEG picture's pixels under m_lock; everything else changes only through the
    // operations, by the picture's one owner at a time.
    mutable Picture m_picture;
    mutable std::mutex m_lock;
    PictureIdentity m_identity;
    PictureOptions m_options;
    // The pixels before the last profile key, for its protect areas while the picture is still as
    // keyed (its identity then). Not copied.
    QImage m_unkeyed;
    Identity m_keyedIdentity{};
};

} // namespace imaging
