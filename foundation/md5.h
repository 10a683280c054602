#pragma once
// MD5 digests (RFC 1321) through a context, or of one block of memory in one call.
#include <cstddef>
#include <cstdint>

struct MD5_CTX {
    uint32_t state[4];
    uint64_t length = 0; // bytes added since MD5Init
    uint8_t pending[64]; // the bytes of a block not yet complete: length % 64 of them
    MD5_CTX();
};

void MD5Init(MD5_CTX *context);
void MD5Update(MD5_CTX *context, const void *bytes, size_t length);
// Writes the 16-byte digest of everything added since MD5Init; the context then takes MD5Init before
// it is used again.
void MD5Final(MD5_CTX *context, uint8_t digest[16]);
void MD5Digest(uint8_t digest[16], const void *bytes, size_t length);
