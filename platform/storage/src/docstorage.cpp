/*
 * Serves the COM storage interface over the directory entries of one Docfile, each handle naming
 * its entry by sid. Methods that touch the file take its mutex first, test the handle with live or
 * canWrite, check names, and only then call Docfile. Creating and opening share createElement and
 * openElement, which settle on a sid, and Hand then attaches a new handle to it. Copies read from
 * the Docfile but write through IStorage and IStream, so the destination need not be one of these
 * classes. The handle on sid 0, the root, is the one that commits, reverts and closes the file.
 */
#include "platform/storage/src/docstorage.h"

#include "platform/storage/src/docstream.h"

#include <QDebug>
#include <algorithm>
#include <string>
#include <vector>

namespace cfb {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The mode in which copies open and create the elements they write.
constexpr DWORD kChildMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

HRESULT CheckElementMode(DWORD grfMode)
{
    // The low two bits hold the access mode, of which 3 is not a defined value. The share modes
    // run from 0x10 to 0x40, so 0x50 to 0x70 are refused, while 0, no share mode given, passes.
    if ((grfMode & 3) == 3 || (grfMode & 0x70) > STGM_SHARE_DENY_NONE)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

// The list ends at a null pointer, and a null list excludes nothing. Names match by key, as they
// do in the directory, not by their exact spelling.
bool Excluded(SNB snb, const QString &name)
{
    if (!snb)
        return false;
    const QString key = NameKey(name);
    for (; *snb; ++snb)
        if (NameKey(QString::fromUtf16(*snb)) == key)
            return true;
    return false;
}

// Walks a list of elements fixed when the enumerator was made, so later changes to the storage do
// not show. Clones share that list and differ only in position.
class Enumerator : public ComObject<IEnumSTATSTG> {
public:
    explicit Enumerator(std::shared_ptr<const std::vector<STATSTG>> items, size_t pos = 0)
        : m_items(std::move(items)), m_pos(pos)
    {
    }

    HRESULT Next(ULONG celt, STATSTG *rgelt, ULONG *pceltFetched) override
    {
        if (!rgelt)
            return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        // With three items left and celt at 5, three are written, the count is 3 and the result is
        // S_FALSE.
        for (; n < celt && m_pos < m_items->size(); ++n)
            rgelt[n] = (*m_items)[m_pos++];
        if (pceltFetched)
            *pceltFetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override
    {
        const size_t left = m_items->size() - m_pos;
        // Clamped to what is left, which keeps m_pos from passing the end; the subtraction above
        // relies on that.
        m_pos += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_pos = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATSTG **ppenum) override
    {
        if (!ppenum)
            return STG_E_INVALIDPOINTER;
        *ppenum = MakeCom<Enumerator>(m_items, m_pos).detach();
        return S_OK;
    }

private:
    std::shared_ptr<const std::vector<STATSTG>> m_items;
    size_t m_pos;
};

// Appends nothing of its own beyond the source's bytes: it writes from dest's current position,
// which for the copies here is the start of a newly created stream.
HRESULT CopyStreamData(Docfile &file, uint32_t sid, IStream *dest)
{
    // A stream of our own class does the copying itself; other implementations are fed through
    // Write, a chunk at a time.
    if (auto *ours = dynamic_cast<DocStream *>(dest))
        return ours->copyFrom(file, sid);
    const uint64_t size = file.entry(sid).size;
    // Never larger than the stream, so a short one gets a small buffer. An empty stream gets an
    // empty buffer, and the loop does not run.
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(size, kCopyChunk)));
    for (uint64_t at = 0; at < size;) {
        size_t got = 0;
        HRESULT hr =
            file.readStream(sid, at, buffer.data(), size_t(std::min<uint64_t>(size - at, buffer.size())), &got);
        if (FAILED(hr))
            return hr;
        if (got == 0)
            break;
        hr = dest->Write(buffer.data(), ULONG(got), nullptr);
        if (FAILED(hr))
            return hr;
        at += got;
    }
    return S_OK;
}

// Copies the elements of a storage into dest, merging into storages dest already has and
// replacing its streams. Walks depth first with an explicit stack, however deep the tree is.
HRESULT CopyStorageTree(Docfile &file, uint32_t src, IStorage *dest, SNB exclude)
{
    // One storage being copied: where its elements go, their sids as listed on entry, and the
    // index of the next one to copy.
    struct Frame {
        ComPtr<IStorage> dest;
        std::vector<uint32_t> kids;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    // Gives the target the source's class and state bits, then queues the children. The full mask
    // overwrites every state bit, so a storage merged into loses its old ones. Nothing is pushed
    // on failure, and hr ends the loop.
    const auto enter = [&](uint32_t storage, ComPtr<IStorage> target) {
        const DirEntry &e = file.entry(storage);
        HRESULT hr = target->SetClass(e.clsid);
        if (SUCCEEDED(hr))
            hr = target->SetStateBits(e.stateBits, ~DWORD(0));
        if (SUCCEEDED(hr))
            stack.push_back({std::move(target), file.children(storage)});
        return hr;
    };
    HRESULT hr = enter(src, ComPtr<IStorage>(dest));
    while (SUCCEEDED(hr) && !stack.empty()) {
        Frame &top = stack.back();
        if (top.next == top.kids.size()) {
            stack.pop_back();
            continue;
        }
        const uint32_t sid = top.kids[top.next++];
        // Holds its own reference, because enter pushes onto the stack and may move the frames,
        // leaving top dangling.
        const ComPtr<IStorage> target = top.dest;
        // Taken by value: dest may lie in the same file, where creating elements adds directory
        // entries during the copy.
        const DirEntry e = file.entry(sid);
        // A stack of one frame means the source storage itself, so exclusions apply to its direct
        // children and not to equal names deeper down.
        if (stack.size() == 1 && Excluded(exclude, e.name))
            continue;
        const std::u16string name = e.name.toStdU16String();
        if (e.type == Stream) {
            ComPtr<IStream> out;
            hr = target->CreateStream(name.c_str(), STGM_CREATE | kChildMode, 0, 0, out.put());
            if (SUCCEEDED(hr))
                hr = CopyStreamData(file, sid, out.get());
        } else {
            ComPtr<IStorage> sub;
            // Opening first is what merges into an existing storage. Our own storages also answer
            // STG_E_FILENOTFOUND when the name belongs to a stream, and the create below then
            // replaces that stream. Other failures end the copy.
            hr = target->OpenStorage(name.c_str(), nullptr, kChildMode, nullptr, 0, sub.put());
            if (hr == STG_E_FILENOTFOUND)
                hr = target->CreateStorage(name.c_str(), STGM_CREATE | kChildMode, 0, 0, sub.put());
            if (SUCCEEDED(hr))
                hr = enter(sid, std::move(sub));
        }
    }
    return hr;
}

} // namespace

// Leaves grfMode unset, since the access mode belongs to a handle and not to the entry.
STATSTG StatOf(const Docfile &file, uint32_t sid, DWORD grfStatFlag)
{
    const DirEntry &e = file.entry(sid);
    STATSTG st;
    // The root is reported under the file's name, not the name in its directory entry.
    if (!(grfStatFlag & STATFLAG_NONAME))
        st.pwcsName = sid == 0 ? file.name() : e.name;
    st.type = e.isStorage() ? STGTY_STORAGE : STGTY_STREAM;
    st.cbSize.QuadPart = e.isStorage() ? 0 : e.size;
    st.mtime = e.mtime;
    st.ctime = e.ctime;
    st.clsid = e.clsid;
    st.grfStateBits = e.stateBits;
    return st;
}

DocStorage::DocStorage(std::shared_ptr<Docfile> file, uint32_t sid, DWORD mode) : Element(std::move(file), sid, mode) {}

// Letting go of the root handle closes the file. A destructor has no way to return the result, so
// a failure is logged, with the name fetched before close.
DocStorage::~DocStorage()
{
    if (m_sid == 0) {
        // Scoped to this block, so the mutex is released before the handle gives up its hold on
        // m_file.
        Lock lock(m_file->mutex());
        const QString name = m_file->name();
        const HRESULT hr = m_file->close();
        if (FAILED(hr))
            qWarning().noquote() << "Compound file" << name << "was not written out:" << HResultText(hr);
    }
}

// Yields the sid of an empty element of the wanted kind, either new or made from the one that had
// the name.
HRESULT DocStorage::createElement(const char16_t *name, DWORD grfMode, EntryType type, uint32_t *sid)
{
    HRESULT hr = canWrite();
    if (SUCCEEDED(hr))
        hr = CheckElementName(name);
    if (SUCCEEDED(hr))
        hr = CheckElementMode(grfMode);
    if (FAILED(hr))
        return hr;
    const QString text = QString::fromUtf16(name);
    uint32_t existing = 0;
    if (SUCCEEDED(m_file->find(m_sid, text, &existing))) {
        if (!(grfMode & STGM_CREATE))
            return STG_E_FILEALREADYEXISTS;
        // Refused only for a handle on the element itself. Handles on elements below it are marked
        // reverted when empty or destroy removes them.
        if (m_file->isOpen(existing))
            return STG_E_ACCESSDENIED;
        // An element of the same kind is emptied where it stands, which leaves the tree of
        // names as it is; one of the other kind is replaced.
        if ((m_file->entry(existing).type == Stream) == (type == Stream)) {
            *sid = existing;
            // The old spelling may differ from the new one while sharing its key. Storing the new
            // spelling therefore does not move the entry among its siblings.
            return m_file->empty(existing, QString::fromUtf16(name));
        }
        hr = m_file->destroy(existing);
        if (FAILED(hr))
            return hr;
    }
    return m_file->createElement(m_sid, text, type, sid);
}

HRESULT DocStorage::openElement(const char16_t *name, DWORD grfMode, EntryType type, uint32_t *sid)
{
    HRESULT hr = live();
    if (SUCCEEDED(hr))
        hr = CheckElementName(name);
    if (SUCCEEDED(hr))
        hr = CheckElementMode(grfMode);
    if (FAILED(hr))
        return hr;
    // A child cannot gain write access its parent lacks: STGM_READWRITE under a STGM_READ handle
    // is refused. This comes before the lookup, so a missing name gives the same answer.
    if ((grfMode & 3) != STGM_READ && ((m_mode & 3) == STGM_READ || !m_file->writable()))
        return STG_E_ACCESSDENIED;
    hr = m_file->find(m_sid, QString::fromUtf16(name), sid);
    if (FAILED(hr))
        return hr;
    // An element of the other kind counts as absent, which CopyStorageTree depends on.
    if ((m_file->entry(*sid).type == Stream) != (type == Stream))
        return STG_E_FILENOTFOUND;
    // An element has at most one handle open at a time, whatever share mode is asked for.
    if (m_file->isOpen(*sid))
        return STG_E_ACCESSDENIED;
    return type == Stream ? m_file->prepareStream(*sid) : S_OK;
}

// Makes the handle and registers it with the file. The reference taken here passes to the caller
// through out; if attach fails it is dropped and out keeps the null its caller stored.
template <class Handle, class Iface>
static HRESULT Hand(std::shared_ptr<Docfile> file, uint32_t sid, DWORD mode, Iface **out)
{
    auto *handle = new Handle(file, sid, mode);
    handle->AddRef();
    const HRESULT hr = file->attach(handle);
    if (FAILED(hr)) {
        handle->Release();
        return hr;
    }
    *out = handle;
    return S_OK;
}

HRESULT DocStorage::CreateStream(const char16_t *pwcsName, DWORD grfMode, DWORD, DWORD, IStream **ppstm)
{
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    // Held from the lookup until the handle is attached, so no other thread can open or remove the
    // element in between.
    Lock lock(m_file->mutex());
    uint32_t sid = 0;
    const HRESULT hr = createElement(pwcsName, grfMode, Stream, &sid);
    return FAILED(hr) ? hr : Hand<DocStream>(m_file, sid, grfMode, ppstm);
}

HRESULT DocStorage::OpenStream(const char16_t *pwcsName, void *, DWORD grfMode, DWORD, IStream **ppstm)
{
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    Lock lock(m_file->mutex());
    uint32_t sid = 0;
    const HRESULT hr = openElement(pwcsName, grfMode, Stream, &sid);
    return FAILED(hr) ? hr : Hand<DocStream>(m_file, sid, grfMode, ppstm);
}

HRESULT DocStorage::CreateStorage(const char16_t *pwcsName, DWORD grfMode, DWORD, DWORD, IStorage **ppstg)
{
    if (!ppstg)
        return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    Lock lock(m_file->mutex());
    uint32_t sid = 0;
    const HRESULT hr = createElement(pwcsName, grfMode, Storage, &sid);
    return FAILED(hr) ? hr : Hand<DocStorage>(m_file, sid, grfMode, ppstg);
}

// The priority storage and the exclusion list are accepted but ignored.
HRESULT DocStorage::OpenStorage(const char16_t *pwcsName, IStorage *, DWORD grfMode, SNB, DWORD, IStorage **ppstg)
{
    if (!ppstg)
        return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    Lock lock(m_file->mutex());
    uint32_t sid = 0;
    const HRESULT hr = openElement(pwcsName, grfMode, Storage, &sid);
    return FAILED(hr) ? hr : Hand<DocStorage>(m_file, sid, grfMode, ppstg);
}

// Refuses a copy within one file when either storage contains the other or both are the same, as
// the copy would then read what it is writing. Copying the root into any storage of its own file
// is thus refused. A destination of another class or file passes.
HRESULT DocStorage::checkOverlap(uint32_t src, IStorage *dest) const
{
    const auto *target = dynamic_cast<const Element *>(dest);
    if (target && target->file() == m_file.get() &&
        (m_file->within(target->sid(), src) || m_file->within(src, target->sid())))
        return STG_E_ACCESSDENIED;
    return S_OK;
}

HRESULT DocStorage::CopyTo(DWORD, const IID *, SNB snbExclude, IStorage *pstgDest)
{
    if (!pstgDest)
        return STG_E_INVALIDPOINTER;
    // Held for the whole copy. A destination in the same file locks the mutex again from this
    // thread, which is why it must be recursive.
    Lock lock(m_file->mutex());
    HRESULT hr = live();
    if (SUCCEEDED(hr))
        hr = checkOverlap(m_sid, pstgDest);
    return FAILED(hr) ? hr : CopyStorageTree(*m_file, m_sid, pstgDest, snbExclude);
}

HRESULT DocStorage::MoveElementTo(const char16_t *pwcsName, IStorage *pstgDest, const char16_t *pwcsNewName,
                                  DWORD grfFlags)
{
    if (!pstgDest)
        return STG_E_INVALIDPOINTER;
    Lock lock(m_file->mutex());
    // Any other flag value means a copy, which needs no write access here and may read an element
    // that is open.
    const bool move = grfFlags == STGMOVE_MOVE;
    HRESULT hr = move ? canWrite() : live();
    if (SUCCEEDED(hr))
        hr = CheckElementName(pwcsName);
    if (SUCCEEDED(hr))
        hr = CheckElementName(pwcsNewName);
    uint32_t sid = 0;
    if (SUCCEEDED(hr))
        hr = m_file->find(m_sid, QString::fromUtf16(pwcsName), &sid);
    if (FAILED(hr))
        return hr;
    if (move && m_file->isOpen(sid))
        return STG_E_ACCESSDENIED;
    if (const auto *target = dynamic_cast<const Element *>(pstgDest); target && target->file() == m_file.get()) {
        // The copy may neither land inside itself nor replace an element that holds it.
        uint32_t replaced = 0;
        // within counts an element as inside itself, so moving "A" onto "A" in the same storage is
        // refused too; otherwise STGM_CREATE would empty the source before it was read.
        if (m_file->within(target->sid(), sid) ||
            (SUCCEEDED(m_file->find(target->sid(), QString::fromUtf16(pwcsNewName), &replaced)) &&
             m_file->within(sid, replaced)))
            return STG_E_ACCESSDENIED;
    }
    if (m_file->entry(sid).type == Stream) {
        ComPtr<IStream> out;
        hr = pstgDest->CreateStream(pwcsNewName, STGM_CREATE | kChildMode, 0, 0, out.put());
        if (SUCCEEDED(hr))
            hr = CopyStreamData(*m_file, sid, out.get());
    } else {
        ComPtr<IStorage> out;
        hr = pstgDest->CreateStorage(pwcsNewName, STGM_CREATE | kChildMode, 0, 0, out.put());
        if (SUCCEEDED(hr))
            hr = CopyStorageTree(*m_file, sid, out.get(), nullptr);
    }
    // The source goes only after the whole copy has succeeded, so a failure leaves it in place.
    if (SUCCEEDED(hr) && move)
        hr = m_file->destroy(sid);
    return hr;
}

// On a storage below the root this does nothing but check the handle, since changes reach the disk
// for the file as a whole.
HRESULT DocStorage::Commit(DWORD grfCommitFlags)
{
    Lock lock(m_file->mutex());
    const HRESULT hr = live();
    if (FAILED(hr) || m_sid != 0)
        return hr;
    return m_file->commit(!(grfCommitFlags & STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE));
}

HRESULT DocStorage::Revert()
{
    Lock lock(m_file->mutex());
    const HRESULT hr = live();
    if (FAILED(hr) || m_sid != 0)
        return hr;
    return m_file->revert();
}

HRESULT DocStorage::EnumElements(DWORD, void *, DWORD, IEnumSTATSTG **ppenum)
{
    if (!ppenum)
        return STG_E_INVALIDPOINTER;
    *ppenum = nullptr;
    Lock lock(m_file->mutex());
    const HRESULT hr = live();
    if (FAILED(hr))
        return hr;
    // Filled under the lock, in the key order of the names, so the enumerator needs no access to
    // the file later.
    auto items = std::make_shared<std::vector<STATSTG>>();
    for (const uint32_t sid : m_file->children(m_sid))
        items->push_back(StatOf(*m_file, sid, STATFLAG_DEFAULT));
    *ppenum = MakeCom<Enumerator>(std::move(items)).detach();
    return S_OK;
}

// Unlike a rename, this goes ahead when the element is open: destroy marks its handles, and those
// below it, as reverted.
HRESULT DocStorage::DestroyElement(const char16_t *pwcsName)
{
    Lock lock(m_file->mutex());
    HRESULT hr = canWrite();
    if (SUCCEEDED(hr))
        hr = CheckElementName(pwcsName);
    uint32_t sid = 0;
    if (SUCCEEDED(hr))
        hr = m_file->find(m_sid, QString::fromUtf16(pwcsName), &sid);
    return FAILED(hr) ? hr : m_file->destroy(sid);
}

HRESULT DocStorage::RenameElement(const char16_t *pwcsOldName, const char16_t *pwcsNewName)
{
    Lock lock(m_file->mutex());
    HRESULT hr = canWrite();
    if (SUCCEEDED(hr))
        hr = CheckElementName(pwcsOldName);
    if (SUCCEEDED(hr))
        hr = CheckElementName(pwcsNewName);
    uint32_t sid = 0;
    if (SUCCEEDED(hr))
        hr = m_file->find(m_sid, QString::fromUtf16(pwcsOldName), &sid);
    if (FAILED(hr))
        return hr;
    if (m_file->isOpen(sid))
        return STG_E_ACCESSDENIED;
    // A name held by a different sibling gives STG_E_ACCESSDENIED, while a new spelling with the
    // same key is allowed.
    return m_file->rename(sid, QString::fromUtf16(pwcsNewName));
}

HRESULT DocStorage::SetElementTimes(const char16_t *pwcsName, const FILETIME *pctime, const FILETIME *,
                                    const FILETIME *pmtime)
{
    Lock lock(m_file->mutex());
    HRESULT hr = canWrite();
    // A null name means this storage itself. The access time is ignored, a null time leaves the
    // stored one alone, and for a stream the call succeeds without changing anything.
    uint32_t sid = m_sid;
    if (SUCCEEDED(hr) && pwcsName) {
        hr = CheckElementName(pwcsName);
        if (SUCCEEDED(hr))
            hr = m_file->find(m_sid, QString::fromUtf16(pwcsName), &sid);
    }
    if (SUCCEEDED(hr))
        m_file->setTimes(sid, pctime, pmtime);
    return hr;
}

HRESULT DocStorage::SetClass(REFCLSID clsid)
{
    Lock lock(m_file->mutex());
    const HRESULT hr = canWrite();
    if (SUCCEEDED(hr))
        m_file->setClass(m_sid, clsid);
    return hr;
}

// Only bits set in the mask change: stored bits 1100 with mask 0110 and new bits 0010 become 1010.
HRESULT DocStorage::SetStateBits(DWORD grfStateBits, DWORD grfMask)
{
    Lock lock(m_file->mutex());
    const HRESULT hr = canWrite();
    if (SUCCEEDED(hr))
        m_file->setStateBits(m_sid, grfStateBits, grfMask);
    return hr;
}

HRESULT DocStorage::Stat(STATSTG *pstatstg, DWORD grfStatFlag)
{
    if (!pstatstg)
        return STG_E_INVALIDPOINTER;
    Lock lock(m_file->mutex());
    const HRESULT hr = live();
    if (FAILED(hr))
        return hr;
    *pstatstg = StatOf(*m_file, m_sid, grfStatFlag);
    pstatstg->grfMode = m_mode;
    return S_OK;
}

} // namespace cfb
