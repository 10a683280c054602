/*
 * Supplies ready cv::CascadeClassifier objects by type number. On a first request, classifier maps
 * the type to a resource name, fetches the compressed bytes through the reader, inflates them and
 * passes them to OpenCV by way of a temporary file; later requests return the stored object. The
 * map is filled only as the last step, which is why a failure leaves no trace in it.
 */
#include "faces/vision/haarcascadecache.h"

#include "foundation/errors/myexception.h"
#include "foundation/files/compress.h"
#include "platform/ui/resources.h"

#include <QFile>
#include <QTemporaryFile>
#include <stdexcept>

namespace {

// The largest cascade XML accepted; the stock ones are below 3 MiB.
constexpr size_t kCascadeLimit = size_t(64) << 20;

const char *const kResourceType = "HAARCASCADE";

} // namespace

// The qrc sits in a static library: its registration runs only when called. Outside any namespace,
// where the registration function Q_INIT_RESOURCE declares lives.
static void registerCascades()
{
    // The static's initialiser runs once, however often readResource is called.
    static const bool done = [] {
        Q_INIT_RESOURCE(haarcascades);
        return true;
    }();
    Q_UNUSED(done);
}

QByteArray InflateHaarCascade(const QByteArray &member)
{
    const QString text = QStringLiteral("Unable to inflate haars cascade resource (%1)");
    std::vector<uint8_t> xml;
    try {
        xml = ExpandBytes(member.constData(), size_t(member.size()), kCascadeLimit, StreamWrapper::Gzip);
    } catch (const CMyException &e) {
        throw std::runtime_error(text.arg(QString::fromUtf8(e.what())).toStdString());
    }
    if (xml.empty())
        throw std::runtime_error(text.arg(QString()).toStdString());
    // The 64 MiB limit keeps the size within int. QByteArray copies the bytes, so xml may go.
    return QByteArray(reinterpret_cast<const char *>(xml.data()), int(xml.size()));
}

HaarCascadeCache::HaarCascadeCache(ResourceReader reader)
    : m_reader(reader ? std::move(reader) : ResourceReader(readResource))
{
}

QByteArray HaarCascadeCache::readResource(const QString &type, const QString &name)
{
    registerCascades();
    return ui::Resources::Data(CString(type), CString(name));
}

HaarCascadeCache &HaarCascadeCache::instance()
{
    static HaarCascadeCache cache;
    return cache;
}

QString HaarCascadeCache::resourceName(int type)
{
    // Indexed by FaceDetector::Type, so the order here must follow that enum: 2 gives
    // "frontalface_alt_tree".
    static const char *const names[] = {"frontalface_alt", "frontalface_alt2", "frontalface_alt_tree",
                                        "frontalface_default"};
    if (type < 0 || type >= int(std::size(names)))
        return {};
    return QString::fromLatin1(names[type]);
}

bool HaarCascadeCache::holds(int type) const
{
    return m_classifiers.count(type) != 0;
}

HaarCascadeCache::ResourceReader HaarCascadeCache::setResourceReader(ResourceReader reader)
{
    // After the swap the parameter holds the former reader. Cascades already loaded stay, so the
    // new reader is asked only for types not yet held.
    std::swap(m_reader, reader);
    return reader;
}

cv::CascadeClassifier &HaarCascadeCache::classifier(int type)
{
    const auto found = m_classifiers.find(type);
    if (found != m_classifiers.end())
        return found->second;
    const QString name = resourceName(type);
    // An unknown type has an empty name and skips the reader, ending in the same error as an
    // absent resource.
    const QByteArray member = name.isEmpty() ? QByteArray() : m_reader(QString::fromLatin1(kResourceType), name);
    if (member.isEmpty())
        throw std::runtime_error("Missing haar cascade resource");
    const QByteArray xml = InflateHaarCascade(member);

    // OpenCV reads cascades from files only; the file goes when `file` does.
    QTemporaryFile file;
    if (!file.open())
        throw std::runtime_error("Unable to open haar cascade temporary file");
    // A short write and a failed flush must both be caught here, since OpenCV would otherwise be
    // given a cut file.
    const bool written = file.write(xml) == xml.size() && file.flush();
    file.close();
    if (!written)
        throw std::runtime_error("Unable to write haar cascade to temporary file");
    // OpenCV answers false for some malformed files and raises for others: both are a failed load.
    cv::CascadeClassifier classifier;
    bool loaded = false;
    try {
        loaded = classifier.load(QFile::encodeName(file.fileName()).toStdString());
    } catch (const cv::Exception &) {
    }
    if (!loaded)
        throw std::runtime_error("Unable to load haar cascade from temporary file");
    // std::map never moves its elements, so references handed out earlier stay valid when another
    // type is added.
    return m_classifiers.emplace(type, std::move(classifier)).first->second;
}
