#pragma once
// The process-wide cache of results derived from pictures: scaled pixel planes and the encoded
// pixels of persisted forms. A key is the source picture's identity (which vouches for its pixels,
// identity.h) with every other input of the result, so a hit gives exactly what computing would.
// Import readers compute a picture's reductions and stored forms ahead on their threads; the main
// thread's store then finds them here and only copies and writes. Least recently used entries go
// first once the cache holds more than 256 MiB. Guarded by a mutex: any thread may ask and store.
#include "imaging/src/core/identity.h"

#include <QByteArray>
#include <QImage>

#include <initializer_list>

namespace imaging {

// A key: the identity, what was derived and its integer inputs.
QByteArray derivedKey(const Identity &identity, const char *what, std::initializer_list<int64_t> inputs);

// The scaled plane or encoded bytes stored under the key; null / empty when there is none (or the
// cache is off).
QImage findDerivedPlane(const QByteArray &key);
QByteArray findDerivedBytes(const QByteArray &key);
void storeDerivedPlane(const QByteArray &key, const QImage &plane);
void storeDerivedBytes(const QByteArray &key, const QByteArray &bytes);

// Test hooks (imaging/include/hvz/testing.h): switching the cache off empties it.
void setDerivedCacheEnabled(bool enabled);
int64_t derivedCacheHits();

} // namespace imaging
