/*
 * Reads the queue entry's images and designs for the base class first, then keeps its number,
 * sheet index and sheet count, so that descriptions and page-number fields are answered without
 * asking the document again.
 */
#include "packs/layout/packspagesheet.h"

#include "document/document.h"
#include "packs/packpages/packpagefields.h"

#include <QString>

namespace {

std::shared_ptr<const IdList> entryImages(CTheDocument *document, const CString &key)
{
    return std::make_shared<const IdList>(document->GetQueuePageObjects(key).ids);
}

} // namespace

CPacksPageSheet::CPacksPageSheet(CTheDocument *document, const CString &key)
    : CSheetPageImages(document, CString(), entryImages(document, key), document->GetQueuePageSheetDesigns(key))
{
    const CQueueEntry entry = document->GetQueueEntry(key);
    // The cast lets the number go through as an unsigned 32-bit value; 33, for example, becomes
    // "11".
    m_number = FormatBase32(uint32_t(entry.number));
    m_sheetIndex = entry.sheetIndex;
    m_sheetCount = entry.sheetCount;
    SelectVariant(0);
}

CString CPacksPageSheet::GetDescription()
{
    // Base 32 digits hold no percent sign, so the later arg calls cannot mistake part of the
    // number for a place marker.
    return CString(QString("Sheet%1: %2/%3").arg(m_number.qstring()).arg(m_sheetIndex + 1).arg(m_sheetCount));
}

bool CPacksPageSheet::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    if (!object && kind == 0) {
        if (field.CompareNoCase(u"pagenumber") == 0 || field.CompareNoCase(u"pageno") == 0) {
            *value = Variant(CString(QString::number(m_sheetIndex + 1))).detach();
            return true;
        }
        if (field.CompareNoCase(u"pagecount") == 0 || field.CompareNoCase(u"pagetotal") == 0) {
            *value = Variant(CString(QString::number(m_sheetCount))).detach();
            return true;
        }
    }
    return CSheetPageImages::GetValue(object, field, flags, value, kind);
}
