/*
 * Finds PNG resources by name, copies component bitmaps into QImages and turns pixel data into a
 * text key. The functions share no state.
 */
#include "controls/images/qtimagehelpers.h"

#include "controls/images/bmptoimage.h"
#include "controls/interfacecall.h"
#include "foundation/text/base64.h"
#include "foundation/text/md5.h"
#include "platform/ui/resources.h"

#include <QFileInfo>

namespace {

const QString kNamedPictures = QStringLiteral(":/png/");
constexpr LONG kProcessLines = 1;

} // namespace

QPixmap LoadPngResourcePixmap(const CString &name)
{
    const QString wanted = name.qstring();
    for (const QString &path : ui::Resources::All()) {
        if (!path.startsWith(kNamedPictures))
            continue;
        // The stored spelling, not the caller's, is handed on, so asking for "cross" still fetches
        // a picture stored as "CROSS".
        const QString stored = QFileInfo(path).completeBaseName();
        if (stored.compare(wanted, Qt::CaseInsensitive) == 0)
            return ui::Resources::Png(CString(stored));
    }
    return QPixmap();
}

QImage BitmapToQImage(ComPtr<IBitmap> picture)
{
    if (!picture)
        _com_issue_error(E_POINTER);
    LONG width = 0, height = 0;
    CheckInterfaceCall(picture->GetWidth(&width), IBitmap::iid());
    CheckInterfaceCall(picture->GetHeight(&height), IBitmap::iid());
    // The object's one reference at birth is taken over here.
    const ComPtr<IBitmapProcess> processor = ComPtr<IBitmapProcess>::attach(new CBmpToImage(width, height));
    if (FAILED(picture->Process(processor.get(), kProcessLines)))
        return QImage();
    // The cast holds because the processor was created above as a CBmpToImage, and it stays alive
    // until the return value has been made.
    return static_cast<CBmpToImage *>(processor.get())->GetImage();
}

QString MakeImageKey(const QImage &image)
{
    // Only each line's pixel bytes: the padding after them is not initialised, so equal pictures
    // could differ there.
    const size_t lineBytes = (size_t(image.width()) * size_t(image.depth()) + 7) / 8;
    MD5_CTX context;
    MD5Init(&context);
    // A 24-bit image 5 pixels wide has 15 pixel bytes per line but lines of 16, so the lines are
    // hashed one at a time. A null image has height 0 and gives the digest of no bytes.
    for (int y = 0; y < image.height(); ++y)
        MD5Update(&context, image.constScanLine(y), lineBytes);
    uint8_t digest[16];
    MD5Final(&context, digest);
    return QString::fromStdString(EncodeDigestBase64(digest));
}
