#pragma once
// IStorage over one storage element (or the root) of a compound file.
#include "platform/storage/src/docfile.h"

namespace cfb {

// The statistics of an element as the Stat calls and the enumerator report them.
STATSTG StatOf(const Docfile &file, uint32_t sid, DWORD grfStatFlag);

class DocStorage : public ComObject<IStorage>, public Element {
public:
    // The root handle owns the open file: releasing it closes the file.
    DocStorage(std::shared_ptr<Docfile> file, uint32_t sid, DWORD mode);
    ~DocStorage() override;

    HRESULT CreateStream(const char16_t *pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                         IStream **ppstm) override;
    HRESULT OpenStream(const char16_t *pwcsName, void *reserved1, DWORD grfMode, DWORD reserved2,
                       IStream **ppstm) override;
    HRESULT CreateStorage(const char16_t *pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                          IStorage **ppstg) override;
    HRESULT OpenStorage(const char16_t *pwcsName, IStorage *pstgPriority, DWORD grfMode, SNB snbExclude, DWORD reserved,
                        IStorage **ppstg) override;
    HRESULT CopyTo(DWORD ciidExclude, const IID *rgiidExclude, SNB snbExclude, IStorage *pstgDest) override;
    HRESULT MoveElementTo(const char16_t *pwcsName, IStorage *pstgDest, const char16_t *pwcsNewName,
                          DWORD grfFlags) override;
    HRESULT Commit(DWORD grfCommitFlags) override;
    HRESULT Revert() override;
    HRESULT EnumElements(DWORD reserved1, void *reserved2, DWORD reserved3, IEnumSTATSTG **ppenum) override;
    HRESULT DestroyElement(const char16_t *pwcsName) override;
    HRESULT RenameElement(const char16_t *pwcsOldName, const char16_t *pwcsNewName) override;
    HRESULT SetElementTimes(const char16_t *pwcsName, const FILETIME *pctime, const FILETIME *patime,
                            const FILETIME *pmtime) override;
    HRESULT SetClass(REFCLSID clsid) override;
    HRESULT SetStateBits(DWORD grfStateBits, DWORD grfMask) override;
    HRESULT Stat(STATSTG *pstatstg, DWORD grfStatFlag) override;

private:
    [[nodiscard]] HRESULT createElement(const char16_t *name, DWORD grfMode, EntryType type, uint32_t *sid);
    [[nodiscard]] HRESULT openElement(const char16_t *name, DWORD grfMode, EntryType type, uint32_t *sid);
    // Refuses a copy of src into dest when both lie in this file and one contains the other.
    [[nodiscard]] HRESULT checkOverlap(uint32_t src, IStorage *dest) const;
};

} // namespace cfb
