#pragma once
// COrdersToolsDlg (dialog bar 817, "Orders Tools"): the find panel docked at the left of the Orders
// mode. Text typed into the subject, family, folder or customer box lists the matching objects in a
// pick list that drops below the box 250 ms after the last keystroke; picking one announces it on
// the document's channel and asks the orders view to find it. Subjects, families and folders are
// matched "via" their name or one of the level's detail fields, through an index of upper-cased
// match texts rebuilt lazily after the job changed. The order box finds orders by the beginning of
// their key; two small buttons step through the matches of the last find.
#include "app/active.h"
#include "controls/widgets/picklist.h"
#include "foundation/events/eventsource.h"
#include "model/details/detailsfields.h"
#include "platform/ui/dialogs/dialogbar.h"

#include <map>
#include <vector>

class CMenuList;
class CTheDocument;
class COrdersActions;

class COrdersToolsDlg : public ui::DialogBar, public CActive, public EventSink {
public:
    static constexpr UINT IDD = 817;
    static constexpr UINT IDC_SUBJECT_VIA = 3039;
    static constexpr UINT IDC_SUBJECT = 3035;
    static constexpr UINT IDC_FAMILY_VIA = 3420;
    static constexpr UINT IDC_FAMILY = 3418;
    static constexpr UINT IDC_FOLDER_VIA = 3038;
    static constexpr UINT IDC_FOLDER = 3034;
    static constexpr UINT IDC_CUSTOMER = 3409;
    static constexpr UINT IDC_ORDER = 3408;
    static constexpr UINT IDC_PREVIOUS = 3238;
    static constexpr UINT IDC_NEXT = 3237;
    // How long a pick list waits after the last keystroke before it shows.
    static constexpr UINT kShowDelayMilliseconds = 250;

    // The levels that have a via list and an index, and the customer list.
    enum Level { Folders, Subjects, Families, Customers };

    // A pick list of the bar; each entry carries the key of its object (a customer's identifier).
    class CObjectPickList : public CPickList {
    public:
        CObjectPickList(COrdersToolsDlg *owner, Level level);
        Level GetLevel() const { return m_level; }
        // The list's number, which is also its show timer's id: 101 folders, 102 subjects,
        // 103 families, 104 customers.
        int GetNumber() const;
        void Clear();
        void Add(const CString &text, const CString &key);
        // The key of the selected entry; empty when none is selected.
        CString GetSelectedKey() const;
        const std::vector<CString> &GetKeys() const { return m_keys; }

    protected:
        void OnItemClicked(int index) override;

    private:
        COrdersToolsDlg *m_owner;
        Level m_level;
        std::vector<CString> m_keys;
    };

    explicit COrdersToolsDlg(CTheDocument *document);
    ~COrdersToolsDlg() override;

    // The finds' target (the view); null until the frame gives it.
    void SetActions(COrdersActions *actions) { m_actions = actions; }
    COrdersActions *GetActions() const { return m_actions; }
    CTheDocument *GetDocument() const { return m_document; }
    // A level's pick list; null before its first use.
    CObjectPickList *GetPickList(Level level) const { return m_lists[level]; }
    // The detail field a level's index was built with; empty for the name.
    const CString &GetViaField(Level level) const { return m_levels[level].viaField; }
    CMenuList *GetViaList(Level level) const { return m_levels[level].via; }

    static const ui::DialogTemplate &Template();

    int OnEvent(EventSource *source, Event &event) override;
    // Enter, Escape, Up and Down in the find boxes.
    bool PreTranslateMessage(const ui::Msg &msg) override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    // A pick list's show timer.
    void OnTimer(UINT_PTR id) override;
    // A press while the bar holds the mouse (a pick list shows): see clickOutside.
    void OnLButtonDown(UINT flags, CPoint point) override;

private:
    struct LevelState {
        UINT viaId = 0;
        UINT boxId = 0;
        CMenuList *via = nullptr;
        CDetailsFields fields;                 // as last loaded into the via list
        CString viaField;                      // the index's field; empty for the name
        std::multimap<CString, CString> index; // upper-cased match text -> object id
        bool stale = false;
    };

    void noJob();
    void jobStart();
    void loadFields(Level level);
    void refillVia(Level level);
    void viaChanged(Level level);
    void rebuildIndex(Level level);
    CString matchText(Level level, const CString &id);
    CString caption(Level level, const CString &id);
    void search(Level level);
    void searchCustomers();
    // The level's list below its box, shown after the delay; made on first use.
    CObjectPickList &showList(Level level);
    void hideList(Level level);
    void pick(Level level);
    void pickCustomer();
    void findOrder();
    void focusBox(UINT boxId);
    void focusCommand(Level level);
    // The press at `global` on the screen while the bar holds the mouse.
    void clickOutside(QPoint global, Qt::KeyboardModifiers modifiers);
    bool boxEnabled(UINT boxId) const;
    // The five texts to (`save` false) or from the boxes.
    void exchange(bool save);

    CTheDocument *m_document;
    COrdersActions *m_actions = nullptr;
    LevelState m_levels[3];
    CObjectPickList *m_lists[4] = {};
    CString m_subjectText, m_familyText, m_folderText, m_customerText, m_orderText;
};
