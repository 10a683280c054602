#pragma once
// A picture's identity as its state holds it: set and copied as a plain identity, or still being worked
// out on a thread of its own from a large packed DIB's bytes. A page handed over at print resolution is tens
// of megabytes, and its digest would cost about half as much as encoding it, while most such pictures
// are saved and dropped without anyone asking who they are; reading the identity waits for the digest
// (or works it out itself when that thread has not begun). A picture read back from its stored record
// keeps the record's bytes instead and hashes them when first asked: a draft loaded to be shown and
// dropped never is.
#include "imaging/src/identity.h"
#include "platform/globalmemory.h"

#include <QByteArrayList>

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
    // The digest of the pieces' bytes one after the other, worked out when first read; pieces of 4 MiB
    // or more together are hashed here and now, so that they are not held beside the picture.
    static PictureIdentity ofPieces(const QByteArrayList &pieces);

    const Identity &get() const;
    operator const Identity &() const { return get(); }

private:
    struct Digest;
    std::shared_ptr<Digest> m_digest; // set while the identity is a block's digest
    Identity m_value{};
};

} // namespace imaging
