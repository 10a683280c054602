/*
 * Fits pictures into a byte budget, moves bitmaps between streams and memory, and turns texts into
 * heights and sort keys. The picture copies all end in the MakeBitmapCopy overload that takes
 * resizeDraftOnly; the colour and grey variants only fix the pixel size, and the overloads without
 * that flag read it from the options. Loading reads directly from the stream, while saving goes
 * through a temporary file. Failures are reported differently: the copies log and answer null, the
 * writer answers false, and the loader throws when it cannot create a loading object but answers
 * null when the data is empty or does not load.
 */
#include "document/documentruntime.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/systemutils.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "platform/com/comerror.h"
#include "platform/text/wconv.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Converting a double outside the range of int is undefined behaviour, so the limits are tested
// before the cast.
int ClampToInt(double value)
{
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// Deletes the file when it goes out of scope.
class TemporaryFile {
public:
    explicit TemporaryFile(const CString &path) : m_path(NativePath(path)) {}
    ~TemporaryFile() { QFile::remove(m_path); }
    // Not copyable, because two owners would both delete the same file.
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// Bytes per read; small enough that the casts to ULONG in the copy loop lose nothing.
constexpr qint64 kCopyChunk = 65536;

} // namespace

IBitmapPtr MakeBitmapCopy(IBitmapPtr source, UINT32 budget, int bytesPerPixel, int bits, bool forceCopy)
{
    return MakeBitmapCopy(std::move(source), budget, bytesPerPixel, bits, forceCopy, GetOptions().ResizeDraftOnly);
}

// A budget of 0 means no limit. When the picture fits and no copy is forced, the source itself is
// returned, so the caller then shares it and must not treat it as a private copy. The bits
// argument is used only when the picture shrinks; a forced copy at full size does not look at it.
IBitmapPtr MakeBitmapCopy(IBitmapPtr source, UINT32 budget, int bytesPerPixel, int bits, bool forceCopy,
                          bool resizeDraftOnly)
{
    try {
        if (!source)
            return nullptr;
        bool shrink = false;
        LONG width = 0, height = 0, newWidth = 0, newHeight = 0;
        if (budget > 0) {
            ComCheck(source->GetWidth(&width));
            ComCheck(source->GetHeight(&height));
            // In doubles: the pixel bytes of a large picture do not fit 32 bits.
            const double pixelBytes = double(width) * double(height) * double(bytesPerPixel);
            // The byte count grows with the square of the side, hence the root. For 4000 by 3000
            // at 3 bytes, 36,000,000 bytes against a budget of 9,000,000 give 0.5, so 2000 by
            // 1500. An empty picture gets 1.0, which avoids dividing by zero.
            const double factor = pixelBytes > 0 ? std::sqrt(double(budget) / pixelBytes) : 1.0;
            if (factor < 1.0) {
                newWidth = LONG(width * factor);
                newHeight = LONG(height * factor);
                // Truncation can turn an oblong picture into a square; the longer side then gets
                // one pixel back. For example, 101 by 100 at factor 0.5 gives 50 by 50, corrected
                // to 51 by 50, so the orientation is kept.
                if (newWidth == newHeight && width != height)
                    ++(width > height ? newWidth : newHeight);
                shrink = newWidth < width && newHeight < height;
            }
        }
        if (!shrink && !forceCopy)
            return source;

        const IBitmapPtr copy = CreateBitmapObject();
        if (!copy)
            throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", __FILE__, __LINE__);
        ComCheck(copy->Initialize(0));
        // The copy is taken at full size and only then reduced, so the caller's picture keeps its
        // own size.
        ComCheck(copy->CopyFrom(source.get()));
        if (shrink)
            ComCheck(resizeDraftOnly ? copy->Resize(newWidth, newHeight, bits)
                                     : copy->Resample(newWidth, newHeight, bits));
        return copy;
    } catch (...) {
        // No exception leaves this function, not even the one thrown above: callers must test for
        // null.
        LogCurrentException("Making a picture to the byte budget");
        return nullptr;
    }
}

IBitmapPtr MakeColourBitmapCopy(IBitmapPtr source, UINT32 budget, bool forceCopy)
{
    return MakeBitmapCopy(std::move(source), budget, 3, 24, forceCopy);
}

IBitmapPtr MakeColourBitmapCopy(IBitmapPtr source, UINT32 budget, bool forceCopy, bool resizeDraftOnly)
{
    return MakeBitmapCopy(std::move(source), budget, 3, 24, forceCopy, resizeDraftOnly);
}

std::function<IBitmapPtr(IBitmap *)> MakeDraftReduction(UINT32 budget, bool resizeDraftOnly)
{
    // Both settings are captured by value, so the function can outlive this call and later changes
    // of the options do not affect it. A picture within the budget comes back as it is, since no
    // copy is forced.
    return [budget, resizeDraftOnly](IBitmap *picture) {
        return MakeColourBitmapCopy(IBitmapPtr(picture), budget, false, resizeDraftOnly);
    };
}

IBitmapPtr MakeGreyBitmapCopy(IBitmapPtr source, UINT32 budget, bool forceCopy)
{
    return MakeBitmapCopy(std::move(source), budget, 1, 8, forceCopy);
}

IBitmapPtr LoadBitmapFromBlob(IStream *blob)
{
    if (!blob)
        return nullptr;
    // A stream that cannot tell its size is handed to the load as it is.
    ULARGE_INTEGER position{}, end{};
    if (SUCCEEDED(blob->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position)) &&
        SUCCEEDED(blob->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end))) {
        // Only the part from the current position onwards counts: a stream already read to its end
        // is empty even if it holds data. Otherwise the position is put back, because measuring
        // moved it to the end.
        if (end.QuadPart <= position.QuadPart)
            return nullptr;
        LARGE_INTEGER back{};
        back.QuadPart = LONGLONG(position.QuadPart);
        blob->Seek(back, STREAM_SEEK_SET, nullptr);
    }

    IBitmapPtr picture;
    HRESULT hr = E_NOINTERFACE; // the answer for an object without IBitmap
    try {
        picture = CreateBitmapObject();
    } catch (const _com_error &failure) {
        // The COM failure is kept as a code and rethrown below as CMyException, so callers meet
        // one exception type for a missing object and a missing interface.
        hr = failure.Error();
    }
    ComPtr<IBitmapFileStream> loader;
    if (picture)
        hr = picture.query(loader);
    if (FAILED(hr) || !loader)
        throw CMyException(FAILED(hr) ? hr : E_NOINTERFACE, "hr", __FILE__, __LINE__);
    loader->SetLoadOption(0);
    // Anything but S_OK counts as not loaded, including success codes such as S_FALSE.
    if (loader->LoadFromFileStream(blob, 0) != S_OK)
        return nullptr;
    return picture;
}

bool WriteBitmapThroughTempFile(IBitmap *picture, IStream *stream, int quality)
{
    if (!picture || !stream)
        return false;
    VARIANT_BOOL masked = VARIANT_FALSE;
    // JPEG cannot hold a mask, so a masked picture is saved as PNG whatever quality was asked.
    // Quality 0 also selects PNG; other values are passed on one higher, so 89 saves a JPEG with
    // 90.
    const bool png = quality == 0 || (picture->HasMask(&masked) == S_OK && masked != VARIANT_FALSE);

    CString name;
    if (!MakeTempFileName(CString(), CString("~kq"), 0, name))
        return false;
    // Declared before the save, so each return from here on removes the file, including one left
    // by a failed save.
    const TemporaryFile file(name);
    if (picture->SaveFile(name.GetString(), png ? BITMAP_FILE_PNG : BITMAP_FILE_JPEG, 24, png ? 0 : quality + 1) !=
        S_OK)
        return false;

    // Declared after the temporary file and therefore closed before it is deleted; Windows would
    // refuse to delete it while this handle is open.
    QFile written(file.path());
    if (!written.open(QIODevice::ReadOnly))
        return false;
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
        const qint64 got = written.read(buffer.data(), kCopyChunk);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        // A short write counts as failure even when the call succeeds. The stream is not rewound,
        // so after a failure it may already hold part of the picture.
        ULONG taken = 0;
        if (FAILED(stream->Write(buffer.data(), ULONG(got), &taken)) || taken != ULONG(got))
            return false;
    }
}

// Feet and inches become whole centimetres, truncated: 5'10" is 70 inches, 177.8, so 177. A hyphen
// separates as well, so 5-10 reads the same, and the inches may be missing. Text that does not
// match is read as a plain number, so "178" stays 178.
int ParseHeightText(const CString &text)
{
    static const QRegularExpression feetAndInches(QStringLiteral("[ ]?([0-9]+)['-]+([ ]?[0-9]+)?[\"]?"));
    const QRegularExpressionMatch match = feetAndInches.match(text.qstring());
    if (!match.hasMatch())
        return _wtoi(text.GetString());
    const double feet = match.captured(1).toDouble();
    const double inches = match.captured(2).trimmed().toDouble(); // 0 when absent
    return ClampToInt(std::trunc((feet * 12 + inches) * 2.54));
}

int CTheDocument::GetHeightFromText(const CString &text)
{
    if (text.IsEmpty())
        return 0;
    if (text.GetLength() != 1)
        return ParseHeightText(text);
    // A single character may be a code on a height scale. Without two complete marks it is read as
    // ordinary text, so "7" gives 7.
    const HeightIndicators marks = store().GetHeightIndicators();
    if (!marks.code1 || !marks.code2 || marks.height1.IsEmpty() || marks.height2.IsEmpty())
        return ParseHeightText(text);
    // 64-bit values keep the product in the line equation below from overflowing.
    const int64_t h1 = ParseHeightText(marks.height1);
    const int64_t h2 = ParseHeightText(marks.height2);
    // Equal codes would divide by zero below, and equal or zero heights give no usable scale.
    if (h1 == 0 || h2 == 0 || h1 == h2 || marks.code1 == marks.code2)
        return 0;
    // A straight line through the two marks; the division truncates toward zero.
    const int64_t c = text[0], c1 = marks.code1, c2 = marks.code2;
    // With marks A at 100 and K at 200, the codes are 65 and 75, so F, code 70, gives 100 + 5 *
    // 100 / 10 = 150. Characters beyond the marks continue the line: P gives 250.
    return ClampToInt(double(h1 + (c - c1) * (h2 - h1) / (c2 - c1)));
}

// Builds a text key that sorts by number when compared by code unit. The number is padded to ten
// places, the width of the largest int, so 9 comes before 10. Texts without leading digits get "?"
// and an empty one "_", which sort after the numbers in that order. The full text follows, so
// "12a" and "12b" remain distinct.
CString MakeLeadingNumberSortKey(const CString &a, const CString &b, const CString &c)
{
    const QString &text = a.qstring();
    int digits = 0;
    while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9')
        ++digits;
    QString number;
    if (digits == 0) {
        number = a.IsEmpty() ? QStringLiteral("_") : QStringLiteral("?");
    } else {
        bool fits = false;
        const int value = text.leftRef(digits).toInt(&fits);
        // A run of digits too large for an int is keyed as 0 and so sorts among the lowest
        // numbers.
        number = QString::number(fits ? value : 0).rightJustified(10, QLatin1Char(' '));
    }
    const QChar slash(QLatin1Char('/'));
    QString key;
    key.reserve(number.size() + text.size() + b.GetLength() + c.GetLength() + 3);
    key.append(number).append(slash).append(text).append(slash).append(b.qstring()).append(slash).append(c.qstring());
    return key;
}
