#pragma once
// A picture's identity as its state holds it: set and copied as a plain identity, or still being worked
// out on a thread of its own from a large packed DIB's bytes. A page handed over at print resolution is tens
// of megabytes, and its digest would cost about half as much as encoding it, while most such pictures
// are saved and dropped without anyone asking who they are; reading the identity waits for the digest
// (or works it out itself when that thread has not begun). A picture read back from its stored record
// keeps the record's bytes instead and hashes them when first asked: a draft loaded to be shown and
// dropped never is.
#include "imaging/src/core/identity.h"
#include "platform/com/globalmemory.h"

#include <QByteArrayList>
#include <QCryptographicHash>

#include <memory>

namespace imaging {

class PictureIdentity {
public:
    PictureIdentity() = default;
    PictureIdentity(const Identity &value) : m_value(value) {}
    // Copies share a digest still being worked out.
    PictureIdentity(const PictureIdentity &) = default;
    PictureIdentity &operator=(const PictureIdentity &) = default;
    PictureIdentity &operator=(const Identity &value);

    // The digest of the block's bytes, which becomes the identity's; the block is freed once hashed.
    // Small blocks are hashed here and now.
    static PictureIdentity ofBlock(HGLOBAL block);

    const Identity &get() const;
    operator const Identity &() const { return get(); }

private:
    friend class RecordBytes;
    // The digest of the pieces' bytes one after the other, worked out when first read.
    static PictureIdentity ofPieces(const QByteArrayList &pieces);

    struct Digest;
    std::shared_ptr<Digest> m_digest; // set while the identity is a block's digest
    Identity m_value{};
};

// The bytes of a stored record as they are read, whose MD5 becomes the identity of the picture read
// from it. Up to 4 MiB they are kept (shared with what was read) and hashed when the identity is first
// asked; past that they are hashed as they come, so a large record is never held twice.
class RecordBytes {
public:
    void append(const QByteArray &bytes);
    PictureIdentity identity() const;

private:
    QByteArrayList m_pieces;
    qint64 m_held = 0;
    std::unique_ptr<QCryptographicHash> m_hash; // once the kept bytes reached 4 MiB
};

} // namespace imaging
