/*
 * Holds one optional metafile and offers it through the graphic, stream and persist interfaces: it
 * is filled from a file, a stream or another graphic, then measured, drawn or saved. The public
 * methods run their bodies inside guarded, which is given the interface to name in a failure, and
 * check their arguments before touching the metafile. An empty graphic is a valid state: it
 * measures 0 by 0 and draws nothing.
 */
#include "imaging/src/graphics/graphic.h"

#include "imaging/src/core/failure.h"
#include "imaging/src/graphics/hvzg.h"
#include "imaging/src/graphics/metafiledraw.h"
#include "platform/graphics/dc.h"

#include <QFile>

namespace imaging {

namespace {

// Both stream interfaces take a reserved argument that has to be 0; any other value is refused
// before the stream is used.
void requireReserved(LONG reserved)
{
    if (reserved != 0)
        fail(E_INVALIDARG, QStringLiteral("The graphic has no stream option %1.").arg(reserved));
}

// The metafile in the file, or none when the file cannot be read or holds no valid metafile. The size
// is checked before anything is read.
std::optional<Metafile> readMetafileFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxMetafileBytes)
        return std::nullopt;
    // No more than the size just checked, whatever the file does meanwhile.
    const QByteArray bytes = file.read(file.size());
    // QFile::read reports trouble only through a short or empty result, so the error state is what
    // tells a failed read from a file that is really that short.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parseMetafile(bytes);
}

} // namespace

HRESULT Graphic::GetWidth(LONG *width)
{
    return guarded<IGraphic>([&] {
        requirePointer(width);
        *width = m_metafile ? m_metafile->width : 0;
        return S_OK;
    });
}

HRESULT Graphic::GetHeight(LONG *height)
{
    return guarded<IGraphic>([&] {
        requirePointer(height);
        *height = m_metafile ? m_metafile->height : 0;
        return S_OK;
    });
}

// The metafile's bytes never change once loaded, so the copy shares them.
HRESULT Graphic::CopyFrom(IGraphic *source)
{
    return guarded<IGraphic>([&] {
        requirePointer(source);
        // The interface has no access to the metafile itself, so the source must be this very
        // class; another implementation of IGraphic is refused and the present content stays.
        const auto *graphic = dynamic_cast<const Graphic *>(source);
        if (!graphic)
            fail(E_INVALIDARG, QStringLiteral("The graphic can only be copied from another graphic of its class."));
        m_metafile = graphic->m_metafile;
        return S_OK;
    });
}

HRESULT Graphic::LoadFile(LPCWSTR path)
{
    return guarded<IGraphic>([&] {
        requirePointer(path);
        // The result goes into a local first: a file that cannot be used gives S_FALSE, a success
        // code, and the graphic keeps what it held before.
        std::optional<Metafile> loaded = readMetafileFile(QString::fromUtf16(path));
        if (!loaded)
            return S_FALSE;
        m_metafile = std::move(loaded);
        return S_OK;
    });
}

HRESULT Graphic::Draw(HDC hdc, const RECT *rect)
{
    return guarded<IGraphic>([&] {
        requirePointer(hdc);
        requirePointer(rect);
        // The painter is checked before the metafile, so a device context without one fails even
        // when the graphic is empty.
        QPainter *painter = GetDCPainter(hdc);
        if (!painter)
            fail(E_INVALIDARG, QStringLiteral("The device context has nothing to draw on."));
        // The corners are kept as given, so a mirrored rectangle has a negative extent: left 100
        // and right 20 give width -80. QRectF::isEmpty would call that empty, hence the test on
        // the normalized copy (width 80), while drawMetafile gets the unnormalized target. Equal
        // edges still give no area and draw nothing.
        const QRectF target(QPointF(rect->left, rect->top), QPointF(rect->right, rect->bottom));
        if (m_metafile && !target.normalized().isEmpty())
            drawMetafile(hdc, *painter, *m_metafile, target);
        return S_OK;
    });
}

// IGraphicStream and IGraphicPersist differ only in the interface their failures name.
template <class I> HRESULT Graphic::saveRecord(IStream *stream, LONG reserved)
{
    return guarded<I>([&] {
        requirePointer(stream);
        requireReserved(reserved);
        saveGraphicRecord(stream, m_metafile);
        return S_OK;
    });
}

template <class I> HRESULT Graphic::loadRecord(IStream *stream, LONG reserved)
{
    return guarded<I>([&] {
        requirePointer(stream);
        requireReserved(reserved);
        // The member is assigned only once the whole record has been read, so an exception on the
        // way leaves the former metafile in place.
        m_metafile = loadGraphicRecord(stream);
        return S_OK;
    });
}

HRESULT Graphic::SaveToStream(IStream *stream, LONG reserved)
{
    return saveRecord<IGraphicStream>(stream, reserved);
}
HRESULT Graphic::LoadFromStream(IStream *stream, LONG reserved)
{
    return loadRecord<IGraphicStream>(stream, reserved);
}
HRESULT Graphic::Save(IStream *stream, LONG reserved)
{
    return saveRecord<IGraphicPersist>(stream, reserved);
}
HRESULT Graphic::Load(IStream *stream, LONG reserved)
{
    return loadRecord<IGraphicPersist>(stream, reserved);
}

} // namespace imaging
