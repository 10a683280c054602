#pragma once
// MD5 digests (RFC 1321) through a context, or of one block of memory in one call, computed by
// Nettle: a plain structure, so a context costs no allocation and copies of it go on apart.
#include <nettle/md5.h>

#include <cstddef>
#include <cstdint>

struct MD5_CTX {
    md5_ctx nettle;
    MD5_CTX();
};

void MD5Init(MD5_CTX *context);
void MD5Update(MD5_CTX *context, const void *bytes, size_t length);
// Writes the 16-byte digest of everything added since MD5Init; the context then starts afresh.
void MD5Final(MD5_CTX *context, uint8_t digest[16]);
void MD5Digest(uint8_t digest[16], const void *bytes, size_t length);
