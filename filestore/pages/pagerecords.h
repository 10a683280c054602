#pragma once
// What the job file store's group pages and composite pages share: records kept by page id, each
// with a random key and a description pair, changed as a copy that is stored back, then announced
// by events of the page's kind and marked for its writer step. PageKind names, per kind, the list in
// gqv::PageHoldings, the topic and the events; the store's page templates are defined here.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"
#include "filestore/documentgqvdata.h"
#include "model/keycode.h"

#include <utility>

namespace gqv {

template <class Page> struct PageKind;

template <> struct PageKind<CGroup> {
    static constexpr GqvTopic topic = GqvTopic::GroupPages;
    using Changed = GroupChangedEvent;
    using NameChanged = GroupNameChangedEvent;
    static const CGroup &Get(const PageHoldings &pages, const CString &id) { return pages.groupPages.GetGroup(id); }
    static void Put(PageHoldings &pages, const CString &id, const CGroup &page)
    {
        pages.groupPages.AddOrUpdate(id, page);
    }
};

template <> struct PageKind<CComposite> {
    static constexpr GqvTopic topic = GqvTopic::CompositePages;
    using Changed = CompositeChangedEvent;
    using NameChanged = CompositeNameChangedEvent;
    static const CComposite &Get(const PageHoldings &pages, const CString &id)
    {
        return pages.composites.GetComposite(id);
    }
    static void Put(PageHoldings &pages, const CString &id, const CComposite &page) { pages.composites.Set(id, page); }
};

} // namespace gqv

template <class Page, class Change, class... E>
void CTheDocumentGQV::ChangePageRecord(const CString &pageId, Change change, E &&...events)
{
    using Kind = gqv::PageKind<Page>;
    Page page = Kind::Get(d->m_pages, pageId);
    change(page);
    Kind::Put(d->m_pages, pageId, page);
    RaisePageChange(Kind::topic, std::forward<E>(events)...);
}

template <class Page, class Field, class... E>
void CTheDocumentGQV::SetPageField(const CString &pageId, Field Page::*field, const Field &value, E &&...events)
{
    ChangePageRecord<Page>(
        pageId, [field, &value](Page &page) { page.*field = value; }, std::forward<E>(events)...);
}

template <class Page> CString CTheDocumentGQV::RenewPageKey(const CString &pageId)
{
    CString key;
    ChangePageRecord<Page>(
        pageId, [&key](Page &page) { page.Key = key = MakeRandomKeyCode(); },
        typename gqv::PageKind<Page>::Changed(pageId));
    return key;
}

template <class Page> DescriptionPair CTheDocumentGQV::PageDescription(const CString &pageId) const
{
    const Page &page = gqv::PageKind<Page>::Get(d->m_pages, pageId);
    return {page.Description, page.SubType};
}

template <class Page>
void CTheDocumentGQV::SetPageDescription(const CString &pageId, const DescriptionPair &description)
{
    using Kind = gqv::PageKind<Page>;
    ChangePageRecord<Page>(
        pageId,
        [&description](Page &page) {
            page.Description = description.first;
            page.SubType = description.second;
        },
        typename Kind::Changed(pageId), typename Kind::NameChanged(pageId));
}
