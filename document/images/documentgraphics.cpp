// The storage interface's default graphic loading: graphic files found by name, loaded through the
// image component as a picture or else as a drawing, and kept in two caches (draft and full) while
// the file's last-write time stays the same.
#include "document/documentimpl.h"

#include "foundation/graphics/bitmapobject.h"
#include "foundation/text/md5.h"
#include "model/graphics/graphicscache.h"
#include "platform/com/comerror.h"

#include <QFileInfo>

namespace {

constexpr int kGraphicsCacheSize = 16;

// The file's last-write time as 100-ns intervals since 1601; false when it cannot be read.
bool lastWriteTime(const QString &path, FILETIME &time)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return false;
    const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
    if (!modified.isValid())
        return false;
    const qint64 ticks = (modified.toMSecsSinceEpoch() + 11644473600000LL) * 10000LL;
    time.dwLowDateTime = DWORD(ticks);
    time.dwHighDateTime = DWORD(quint64(ticks) >> 32);
    return true;
}

bool operator==(const FILETIME &a, const FILETIME &b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

} // namespace

CGraphicValue::Key GraphicFileIdentity(const CString &path)
{
    QByteArray bytes("graphic/", 9); // with its zero byte
    bytes.append(reinterpret_cast<const char *>(path.GetString()), path.GetLength() * 2);
    CGraphicValue::Key key;
    MD5Digest(key.data(), bytes.constData(), size_t(bytes.size()));
    return key;
}

CString CTheDocumentImpl::ResolveGraphicFile(const CString &name)
{
    CString path = FindGraphicFile(name);
    for (const char16_t *extension : {u".JPG", u".JPEG", u".PNG", u".TIF"}) {
        if (!path.IsEmpty())
            break;
        path = FindGraphicFile(name + extension);
    }
    return path;
}

CGraphicsCache &CTheDocumentImpl::graphicsCache(bool full)
{
    std::unique_ptr<CGraphicsCache> &cache = m_graphicsCaches[full ? 1 : 0];
    if (!cache)
        cache = std::make_unique<CGraphicsCache>(kGraphicsCacheSize);
    return *cache;
}

CGraphicFile CTheDocumentImpl::GetGraphic(const CString &keyOrFileName, bool full)
{
    const CString path = ResolveGraphicFile(keyOrFileName);
    FILETIME written;
    if (path.IsEmpty() || !lastWriteTime(path.qstring(), written))
        return CGraphicFile();
    CGraphicsCache &cache = graphicsCache(full);
    if (cache.Contains(keyOrFileName) && cache.GetFileTime(keyOrFileName) == written)
        return cache.Find(keyOrFileName);

    const CGraphicValue::Key identity = GraphicFileIdentity(path);
    CGraphicValue value;
    const IBitmapPtr picture = CreateBitmapObject();
    if (!picture)
        RaiseComError(E_POINTER);
    if (picture->LoadFile(path.GetString(), 24) == S_OK) {
        value = CGraphicValue(picture.get(), identity);
    } else {
        const auto drawing = CreateImagingObject<IGraphic>(CLSID_Graphic);
        if (drawing->LoadFile(path.GetString()) != S_OK)
            return CGraphicFile();
        value = CGraphicValue(drawing.get(), identity);
    }
    const CGraphicFile file(value, keyOrFileName, path);
    cache.AddWithFileTime(keyOrFileName, file, written);
    return file;
}
