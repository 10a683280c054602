#pragma once
// A picture's identity as its state holds it: set and copied as a plain identity, or still being worked
// out on a thread of its own from a large packed DIB's bytes. A page handed over at print resolution is tens
// of megabytes, and its digest would cost about half as much as encoding it, while most such pictures
// are saved and dropped without anyone asking who they are; reading the identity waits for the digest
// (or works it out itself when that thread has not begun).
#include "imaging/src/identity.h"
#include "platform/globalmemory.h"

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
    struct Digest;
    std::shared_ptr<Digest> m_digest; // set while the identity is a block's digest
    Identity m_value{};
};

} // namespace imaging
