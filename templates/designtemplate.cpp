// CDesignTemplate: members, cut marks and the held storage.
#include "templates/designtemplate.h"

#include "foundation/archive/archive.h"
#include "foundation/errors/myexception.h"
#include "platform/com/comerror.h"

namespace {

constexpr const char *kCutMarksSource = "jzb/ostrel/designcutmarks";

} // namespace

// If acquiring throws, the object was never constructed and its destructor does not run, so the
// use count is not lowered twice.
CDesignTemplate::StorageHold::StorageHold(CDesignTemplate &owner) : m_owner(owner)
{
    m_owner.AcquireStorage();
}

CDesignTemplate::StorageHold::~StorageHold()
{
    m_owner.ReleaseStorage();
}

CDesignTemplate::CDesignTemplate() = default;

CDesignTemplate::~CDesignTemplate()
{
    // The images go before the storage they may have been loaded from.
    m_versions.clear();
    m_storage.reset();
}

void CDesignTemplate::SetTexts(const Texts &texts, bool component)
{
    m_texts = texts;
    m_component = component;
    SetModified();
}

void CDesignTemplate::SetCutMarks(const CCutMarks &marks)
{
    // Equal marks leave both the changed flag and the template's modified state alone.
    if (marks == m_cutMarks)
        return;
    m_cutMarks = marks;
    m_cutMarksChanged = true;
    SetModified();
}

void CDesignTemplate::LoadCutMarks(IStorage *storage)
{
    if (!storage)
        _com_issue_error(E_POINTER);
    ComPtr<IStream> stream;
    const HRESULT hr = storage->OpenStream(u"@CutMarks", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
    if (hr == STG_E_FILENOTFOUND) {
        m_cutMarks.Marks.clear();
        return;
    }
    if (FAILED(hr))
        throw CMyException(hr, "hr", kCutMarksSource, __LINE__);
    ArchiveStream ar(stream.get());
    ReadCutMarks(ar, m_cutMarks);
}

void CDesignTemplate::SaveCutMarks(IStorage *storage, bool force)
{
    // Unchanged marks are already in the template's own file; a new file needs `force`.
    if (!m_cutMarksChanged && !force)
        return;
    if (!storage)
        _com_issue_error(E_POINTER);
    const DWORD mode = (m_readOnly ? STGM_READ : STGM_READWRITE) | STGM_SHARE_EXCLUSIVE;
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(u"@CutMarks", nullptr, mode, 0, stream.put());
    if (hr == STG_E_FILENOTFOUND)
        hr = storage->CreateStream(u"@CutMarks", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                   stream.put());
    if (FAILED(hr))
        throw CMyException(hr, "hr", kCutMarksSource, __LINE__);
    ArchiveStream ar(stream.get());
    WriteCutMarks(ar, m_cutMarks);
    // Cuts off what a longer earlier record would leave behind the new one.
    ar.Truncate();
    // Reached only after a complete write, so an exception keeps the marks due for saving.
    m_cutMarksChanged = false;
}

void CDesignTemplate::AcquireStorage()
{
    // Only the first user opens the storage: nested holds take the count from 0 to 1 and 2 with
    // one open.
    if (m_storageUses++ == 0) {
        try {
            m_storage = OpenDesignStorage(m_location, !m_readOnly, true);
        } catch (...) {
            --m_storageUses;
            throw;
        }
    }
}

void CDesignTemplate::ReleaseStorage()
{
    // A release without a matching acquire is ignored, so the count never goes below 0.
    if (m_storageUses > 0 && --m_storageUses == 0)
        m_storage.reset();
}
