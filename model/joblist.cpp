#include "model/joblist.h"

namespace {

CString duplicatesText(const char *sourceFile, const std::vector<CString> &ids)
{
    CString list;
    for (const CString &id : ids)
        list += (list.IsEmpty() ? CString(u"\"") : CString(u", \"")) + id + CString(u"\"");
    return CString(u"More than one record bears the same id in ") + CString(sourceFile) + CString(u": ") + list;
}

} // namespace

DuplicateIdsError::DuplicateIdsError(const char *sourceFile, std::vector<CString> ids)
    : CMyException(E_FAIL, duplicatesText(sourceFile, ids)), m_ids(std::move(ids))
{
}
