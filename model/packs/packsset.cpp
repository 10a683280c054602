// Part of model/packs/packs.h: the pack set, its includes and its stored form.
#include "model/packs/packs.h"

#include "model/objectid.h"

// The includes sit behind a shared pointer. While another holder shares the vector (use count
// above 1), the add first clones it, so that holder keeps its n includes and this set gets n + 1.
void CPacks::CSet::AddInclude(const CString &layoutKey, const CString &description, const CString &keyCode)
{
    if (!m_includes)
        m_includes = std::make_shared<std::vector<INCLUDE>>();
    else if (m_includes.use_count() > 1)
        m_includes = std::make_shared<std::vector<INCLUDE>>(*m_includes);
    m_includes->push_back({layoutKey, description, keyCode});
}

const std::vector<CPacks::CSet::INCLUDE> &CPacks::CSet::GetIncludes() const
{
    // A set without a vector still has to return a reference, and the static one outlives the
    // call.
    static const std::vector<INCLUDE> none;
    return m_includes ? *m_includes : none;
}

void ReadPackSet(Archive &ar, CPacks::CSet &set)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    set.key.Empty();
    set.description.Empty();
    // AddInclude appends, so includes left from an earlier use would otherwise precede the stored
    // ones.
    set.ClearIncludes();
    ReadId(ar, set.key);
    ar.ReadString(set.description);
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CString layoutKey, description, keyCode;
        ReadId(ar, layoutKey);
        ar.ReadString(description);
        ar.ReadString(keyCode);
        set.AddInclude(layoutKey, description, keyCode);
    }
}
