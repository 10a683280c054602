#pragma once
// The image component's start-up. The system reaches the component only through the interfaces in
// imaging/include/hvz/, creating objects with CoCreateInstance by the ids of identifiers.h.
#include "imaging/include/hvz/identifiers.h"

#include <cstddef>

// Registers the component's classes for CoCreateInstance and the names of its interfaces in the
// interface-name table (platform/com/interfacenames.h). Called once at start-up; calling it again changes
// nothing.
void RegisterImagingClasses();

// The byte budget of the process's cache of drawn design items (128 MiB at start); lowering it drops
// what no longer fits, 0 empties the cache.
void SetRenditionCacheBudget(size_t bytes);
