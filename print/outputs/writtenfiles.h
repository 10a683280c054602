#pragma once
// CWrittenFiles: the files a bitmap output wrote in its life, by render key, in front of the
// process-wide page cache. A region whose content was written before is copied instead of rendered.
#include "print/outputs/printpagecache.h"

#include <map>

class CPage;

class CWrittenFiles {
public:
    // Copies the file written for the key (else the page cache's) to `path`; false when there is
    // none or the copy fails, in which case the entry is forgotten.
    bool Reuse(const RenderKey &key, const CString &path);
    // Notes the file for the key unless one is noted, and enters a copy into the page cache when
    // the page may be shared and the cache does not have the key.
    void Remember(CPage &page, const RenderKey &key, const CString &path);

private:
    std::map<RenderKey, CString, GuidLess> m_written;
};
