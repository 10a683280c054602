// CDetailsDataPage, tools over the selection and over every object of the page's kind: the
// retouching mark, the home folder, change case, unique keys and copy key.
#include "details/data/detailsdatapage.h"

#include "details/dialogs/detailschangecasedlg.h"
#include "document/document.h"
#include "document/jobopen.h"
#include "foundation/events/events.h"
#include "model/details/detailsnames.h"
#include "model/details/detailvalue.h"
#include "model/keycode.h"
#include "model/objectssort.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QClipboard>

#include <algorithm>
#include <vector>

namespace {

enum : UINT {
    ID_SET_HOME_FOLDER = 34003,
    ID_COPY_KEY = 34922,
    ID_RETOUCHING = 35249,
    ID_CHANGE_CASE = 35316,
    ID_UNIQUE_KEYS = 35402,
};

// What change case and unique keys use of the document for one kind of object.
struct KindAccess {
    // Every object of the kind, in the order the commands visit them.
    IdList (*objects)(CTheDocument &document);
    CString (CTheDocument::*getKey)(const CString &id);
    void (CTheDocument::*setKey)(const CString &id, const CString &key);
    Variant (CTheDocument::*getValue)(const CString &id, const CString &fieldId);
    void (CTheDocument::*setValue)(const CString &id, const CString &fieldId, const VARIANT &value);
    void (*begin)(CTheDocument &document);
    void (*end)(CTheDocument &document);
};

// The ids as a set. Sorted first, with each id's rank worked out once, they go into the set at its
// end, which is much cheaper than placing them one by one.
CIdSet idSet(const IdList &ids)
{
    std::vector<IdKey> keys(ids.begin(), ids.end());
    std::stable_sort(keys.begin(), keys.end(), IdLess());
    CIdSet set;
    for (const IdKey &key : keys)
        set.emplace_hint(set.end(), key.id());
    return set;
}

template <class Event> void raise(CTheDocument &document)
{
    document.RaiseEvent(Event());
}

const KindAccess &kindAccess(DetailsLevel level)
{
    static const KindAccess subjects{
        [](CTheDocument &document) { return document.SortItemIds(idSet(document.GetItems()), CItemsSort()); },
        &CTheDocument::GetItemKey,
        &CTheDocument::AssignItemKey,
        &CTheDocument::GetItemDetailValue,
        &CTheDocument::SetItemDetailValue,
        raise<ItemMultipleBeginEvent>,
        raise<ItemMultipleEndEvent>,
    };
    static const KindAccess families{
        [](CTheDocument &document) { return document.SortFamilies(idSet(document.GetFamilies()), CFamiliesSort()); },
        &CTheDocument::GetFamilyKey,
        &CTheDocument::AssignFamilyKey,
        &CTheDocument::GetFamilyDetailValue,
        &CTheDocument::SetFamilyDetailValue,
        raise<FamilyMultipleBeginEvent>,
        raise<FamilyMultipleEndEvent>,
    };
    static const KindAccess folders{
        [](CTheDocument &document) { return document.GetFolders(); },
        &CTheDocument::GetFolderKey,
        &CTheDocument::AssignFolderKey,
        &CTheDocument::GetFolderDetailValue,
        &CTheDocument::SetFolderDetailValue,
        raise<FolderMultipleBeginEvent>,
        raise<FolderMultipleEndEvent>,
    };
    switch (level) {
    case DetailsLevel::Families:
        return families;
    case DetailsLevel::Folders:
        return folders;
    case DetailsLevel::Subjects:
        break;
    }
    return subjects;
}

// Raises the kind's multiple-change begin event now and its end event on every way out: the pages
// stop drawing at the begin event and would stay stopped after a document error otherwise.
class MultipleChange {
public:
    MultipleChange(CTheDocument &document, const KindAccess &kind) : m_document(document), m_kind(kind)
    {
        m_kind.begin(m_document);
    }
    ~MultipleChange() { m_kind.end(m_document); }
    MultipleChange(const MultipleChange &) = delete;
    MultipleChange &operator=(const MultipleChange &) = delete;

private:
    CTheDocument &m_document;
    const KindAccess &m_kind;
};

CString inCase(const CString &text, int mode)
{
    switch (mode) {
    case ChangeCaseChoice::Upper:
        return CString(text.qstring().toUpper());
    case ChangeCaseChoice::Lower:
        return CString(text.qstring().toLower());
    default:
        return ToProperCase(text);
    }
}

} // namespace

void CDetailsDataPage::registerTools()
{
    const auto jobOpen = [this](ui::CmdUI &cmd) { cmd.Enable(IsJobOpen(m_document)); };
    const auto oneRow = [this] { return m_grid && m_grid->GetSelectedRows().size() == 1; };

    OnCommand(ID_RETOUCHING, [this] { OnRetouching(); });
    OnUpdate(ID_RETOUCHING, [this, oneRow](ui::CmdUI &cmd) { cmd.Enable(IsJobOpen(m_document) && oneRow()); });
    if (m_level != DetailsLevel::Folders) {
        OnCommand(ID_SET_HOME_FOLDER, [this] { OnSetHomeFolder(); });
        OnUpdate(ID_SET_HOME_FOLDER, [this](ui::CmdUI &cmd) {
            cmd.Enable(m_source == SourceFolder && m_grid && !m_grid->GetSelectedRows().empty());
        });
    }
    OnCommand(ID_CHANGE_CASE, [this] { OnChangeCase(); });
    OnUpdate(ID_CHANGE_CASE, jobOpen);
    OnCommand(ID_UNIQUE_KEYS, [this] { OnUniqueKeys(); });
    OnUpdate(ID_UNIQUE_KEYS, jobOpen);
    OnCommand(ID_COPY_KEY, [this] { OnCopyKey(); });
    OnUpdate(ID_COPY_KEY, [oneRow](ui::CmdUI &cmd) { cmd.Enable(oneRow()); });
}

// The document raises the retouch and change events that refresh the rows.
void CDetailsDataPage::OnRetouching()
{
    for (const CString &id : GetSelectedObjectIds()) {
        const CObjectID object(GetObjectType(), id);
        m_document->SetRetouchPending(object, !m_document->IsRetouchPending(object), 0);
    }
}

// The document's membership events update the rows.
void CDetailsDataPage::OnSetHomeFolder()
{
    if (m_source != SourceFolder || m_level == DetailsLevel::Folders)
        return;
    const CString folder = m_folderId;
    for (const CString &id : GetSelectedObjectIds()) {
        if (m_level == DetailsLevel::Families) {
            const CString old = m_document->GetFamilyHomeFolder(id);
            if (old == folder)
                continue;
            m_document->SetFamilyHomeFolder(id, folder);
            if (!old.IsEmpty())
                m_document->AddFamilyToFolder(id, old);
            continue;
        }
        const CString old = m_document->GetItemHomeFolder(id);
        if (old == folder)
            continue;
        // A relationship with the folder gives way to the membership.
        if (m_document->HasItemFolderRelationship(id, folder)) {
            m_document->RemoveItemRelationship(id, folder);
            m_document->AddItemToFolder(id, folder);
        }
        m_document->SetItemHomeFolder(id, folder);
        if (!old.IsEmpty())
            m_document->AddItemToFolder(id, old);
    }
}

// Every object is written, an unchanged text and a missing value (as an empty text) too.
void CDetailsDataPage::OnChangeCase()
{
    if (!m_document || !RunChangeCaseDialog(*m_document, m_level, this))
        return;
    ui::WaitCursor wait;
    const ChangeCaseChoice &choice = GetChangeCaseChoice();
    const CString fieldId = LevelDetailFields(*m_document, m_level).LookupKey(choice.LastChangeCaseField).id;
    const KindAccess &kind = kindAccess(m_level);
    const IdList objects = kind.objects(*m_document);
    MultipleChange batch(*m_document, kind);
    for (const CString &id : objects) {
        const CString text = DetailValueToText((m_document->*kind.getValue)(id, fieldId));
        (m_document->*kind.setValue)(id, fieldId, Variant(inCase(text, choice.LastChangeCaseMode)));
    }
}

// Keys are not compared with each other: a random key of 8 characters stands for unique.
void CDetailsDataPage::OnUniqueKeys()
{
    if (!m_document)
        return;
    ui::WaitCursor wait;
    const KindAccess &kind = kindAccess(m_level);
    const IdList objects = kind.objects(*m_document);
    MultipleChange batch(*m_document, kind);
    for (const CString &id : objects)
        if ((m_document->*kind.getKey)(id).IsEmpty())
            (m_document->*kind.setKey)(id, MakeRandomKeyCode());
}

// The key goes as Unicode text, whatever the system's 8-bit code page could hold.
void CDetailsDataPage::OnCopyKey()
{
    const std::set<int> &rows = m_grid->GetSelectedRows();
    if (rows.size() != 1 || !m_document)
        return;
    const CString id = GetRowObject(*rows.begin());
    if (id.IsEmpty())
        return;
    const CString key = (m_document->*kindAccess(m_level).getKey)(id);
    QApplication::clipboard()->setText(key.qstring());
}
