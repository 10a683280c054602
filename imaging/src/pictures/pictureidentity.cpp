#include "imaging/src/pictures/pictureidentity.h"

#include <QCryptographicHash>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace imaging {

namespace {

// Below this a block is hashed at once: a thread would cost more than it saves. Stored-record bytes
// past this much are hashed as they are read, rather than held beside their picture.
constexpr SIZE_T kHashAsideBytes = SIZE_T(4) << 20;

Identity piecesIdentity(const QByteArrayList &pieces)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const QByteArray &piece : pieces)
        hash.addData(piece);
    const QByteArray md5 = hash.result();
    Identity identity;
    std::copy(md5.begin(), md5.end(), identity.begin());
    return identity;
}

} // namespace

// The block (or the pieces) and its digest; whoever begins the hashing (its thread or a reader)
// finishes it.
struct PictureIdentity::Digest {
    explicit Digest(HGLOBAL block) : block(block) {}
    explicit Digest(const QByteArrayList &pieces) : block(nullptr), pieces(pieces) {}
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;
    ~Digest()
    {
        if (block)
            GlobalFree(block);
    }

    // Returns once the digest is known.
    void work()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (started) {
            hashed.wait(guard, [this] { return done; });
            return;
        }
        started = true;
        guard.unlock();
        Identity digest;
        if (block) {
            const auto *bytes = static_cast<const uchar *>(GlobalLock(block));
            digest = bytesIdentity(bytes, GlobalSize(block));
            GlobalUnlock(block);
        } else {
            digest = piecesIdentity(pieces);
        }
        guard.lock();
        if (block)
            GlobalFree(block);
        block = nullptr;
        pieces.clear();
        value = digest;
        done = true;
        hashed.notify_all();
    }

    std::mutex lock;
    std::condition_variable hashed;
    HGLOBAL block;
    QByteArrayList pieces;
    bool started = false;
    bool done = false;
    Identity value{};
};

PictureIdentity &PictureIdentity::operator=(const Identity &value)
{
    m_value = value;
    m_digest.reset();
    return *this;
}

PictureIdentity PictureIdentity::ofBlock(HGLOBAL block)
{
    if (GlobalSize(block) < kHashAsideBytes) {
        const auto *bytes = static_cast<const uchar *>(GlobalLock(block));
        const Identity digest = bytesIdentity(bytes, GlobalSize(block));
        GlobalUnlock(block);
        GlobalFree(block);
        return digest;
    }
    PictureIdentity identity;
    identity.m_digest = std::make_shared<Digest>(block);
    // A thread of its own rather than the shared pool, whose threads may all be busy drawing: the
    // digest runs beside the caller's next step at once.
    try {
        std::thread([digest = identity.m_digest] {
            if (digest.use_count() > 1) // nobody holds the picture any more: nobody will ask
                digest->work();
        }).detach();
    } catch (const std::system_error &) {
        identity.m_digest->work(); // no thread to be had: the block is the identity's all the same
    }
    return identity;
}

PictureIdentity PictureIdentity::ofPieces(const QByteArrayList &pieces)
{
    PictureIdentity identity;
    identity.m_digest = std::make_shared<Digest>(pieces);
    return identity;
}

const Identity &PictureIdentity::get() const
{
    if (!m_digest)
        return m_value;
    m_digest->work();
    return m_digest->value;
}

void RecordBytes::append(const QByteArray &bytes)
{
    if (m_hash) {
        m_hash->addData(bytes);
        return;
    }
    m_pieces.append(bytes);
    m_held += bytes.size();
    if (m_held < qint64(kHashAsideBytes))
        return;
    m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
    for (const QByteArray &piece : m_pieces)
        m_hash->addData(piece);
    m_pieces.clear();
}

PictureIdentity RecordBytes::identity() const
{
    if (!m_hash)
        return PictureIdentity::ofPieces(m_pieces);
    const QByteArray md5 = m_hash->result();
    Identity identity;
    std::copy(md5.begin(), md5.end(), identity.begin());
    return identity;
}

} // namespace imaging
