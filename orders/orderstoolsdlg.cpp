/*
 * Turns what is typed in the tools bar into a pick of a folder, subject, family, customer or
 * order. For the first three, each change of text runs a prefix search over a sorted, upper-case
 * index, which is rebuilt only when marked stale; customers are looked up in the document. Matches
 * fill a pop-up list that a timer shows below the box, and Enter or a click reports the choice as
 * a document event, through m_actions, or both. While a list is up the bar grabs the mouse, so it
 * must also pass on clicks meant for other widgets. Job events fill, enable and disable the
 * controls.
 */
#include "orders/orderstoolsdlg.h"

#include "controls/appchannel.h"
#include "controls/widgets/flatbutton.h"
#include "controls/widgets/menulist.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "model/details/detailvalue.h"
#include "orders/ordersactions.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

constexpr UINT ID_FIND_SUBJECT = 34801;
constexpr UINT ID_FIND_FAMILY = 33731;
constexpr UINT ID_FIND_FOLDER = 34802;
constexpr UINT ID_FIND_CUSTOMER = 34805;
constexpr UINT ID_FIND_ORDER = 34806;
constexpr UINT ID_FIND_NEXT = 34810;
constexpr UINT ID_FIND_PREVIOUS = 34811;
constexpr int kNextBitmap = 160;
constexpr int kPreviousBitmap = 161;
// The pick lists' numbers: the first is the folders' list.
constexpr int kFirstListNumber = 101;
// A pick list's size in dialog units.
constexpr int kListWidth = 128;
constexpr int kListHeight = 64;

using Level = COrdersToolsDlg::Level;
// The levels with a via list and an index of their own. Customers have neither, so loops over this
// array leave them out.
constexpr Level kIndexedLevels[] = {COrdersToolsDlg::Folders, COrdersToolsDlg::Subjects, COrdersToolsDlg::Families};

// The list numbers run folders, subjects, families, customers.
constexpr UINT kBoxes[] = {COrdersToolsDlg::IDC_FOLDER, COrdersToolsDlg::IDC_SUBJECT, COrdersToolsDlg::IDC_FAMILY,
                           COrdersToolsDlg::IDC_CUSTOMER};

// Index keys and typed text both go through here, which is what makes the searches ignore case.
// Changing one side alone would lose matches.
CString upper(const CString &text)
{
    return CString(text.qstring().toUpper());
}

} // namespace

// ---- Pick list ----

COrdersToolsDlg::CObjectPickList::CObjectPickList(COrdersToolsDlg *owner, Level level)
    : CPickList(owner), m_owner(owner), m_level(level)
{
    // A window of its own above the others that takes neither the focus nor the activation, so the
    // typing goes on in the box. The flags an X server gives a tool tip are named here too: else
    // the native window is made again at every show (its first id gone, a blank frame between).
    setWindowFlags(Qt::ToolTip | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint |
                   Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    SetOwner(owner);
}

// The number serves as the list's window id and as the id of its show timer, which is how OnTimer
// finds the list. Customers, the fourth level, get 101 + 3 = 104.
int COrdersToolsDlg::CObjectPickList::GetNumber() const
{
    return kFirstListNumber + m_level;
}

void COrdersToolsDlg::CObjectPickList::Clear()
{
    ResetContent();
    m_keys.clear();
}

// Text and key are added together and cleared together, so the key at an index belongs to the row
// at that index.
void COrdersToolsDlg::CObjectPickList::Add(const CString &text, const CString &key)
{
    AddItem(text);
    m_keys.push_back(key);
}

// An empty string means that no row is selected; the pick methods answer it with a beep.
CString COrdersToolsDlg::CObjectPickList::GetSelectedKey() const
{
    const int index = GetCurSel();
    return index >= 0 && index < int(m_keys.size()) ? m_keys[size_t(index)] : CString();
}

void COrdersToolsDlg::CObjectPickList::OnItemClicked(int)
{
    // A customer is picked with Enter only.
    if (m_level == Customers)
        return;
    // The list takes no focus, so while it is in use the focus stays in its box. A click that
    // arrives when the focus is elsewhere picks nothing.
    const QWidget *box = m_owner->GetDlgItem(kBoxes[m_level]);
    if (box && QApplication::focusWidget() == box)
        m_owner->pick(m_level);
}

// ---- The bar ----

const ui::DialogTemplate &COrdersToolsDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    constexpr UINT edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    const CString none;
    const CString menuList("jzbMenuListCtl");
    // Built on the first call and kept, so the returned reference stays valid. Labels and group
    // boxes share the id 0xFFFF because no code here addresses them.
    static const ui::DialogTemplate tpl{IDD,
                                        CString(),
                                        110,
                                        228,
                                        CString("MS Shell Dlg 2"),
                                        8,
                                        true,
                                        false,
                                        {
                                            {0xFFFF, K::GroupBox, CString("Find subject"), 3, 2, 104, 44, 0},
                                            {0xFFFF, K::Static, CString("via"), 8, 15, 24, 8, SS_LEFT},
                                            {IDC_SUBJECT_VIA, K::Custom, none, 36, 13, 66, 12, tab, menuList},
                                            {0xFFFF, K::Static, CString("subject"), 8, 30, 26, 8, SS_LEFT},
                                            {IDC_SUBJECT, K::Edit, none, 36, 28, 66, 12, edit},
                                            {0xFFFF, K::GroupBox, CString("Find family"), 3, 48, 104, 44, 0},
                                            {0xFFFF, K::Static, CString("via"), 8, 61, 24, 8, SS_LEFT},
                                            {IDC_FAMILY_VIA, K::Custom, none, 36, 59, 66, 12, tab, menuList},
                                            {0xFFFF, K::Static, CString("family"), 8, 76, 26, 8, SS_LEFT},
                                            {IDC_FAMILY, K::Edit, none, 36, 74, 66, 12, edit},
                                            {0xFFFF, K::GroupBox, CString("Find folder"), 3, 94, 104, 44, 0},
                                            {0xFFFF, K::Static, CString("via"), 8, 107, 24, 8, SS_LEFT},
                                            {IDC_FOLDER_VIA, K::Custom, none, 36, 105, 66, 12, tab, menuList},
                                            {0xFFFF, K::Static, CString("folder"), 8, 122, 26, 8, SS_LEFT},
                                            {IDC_FOLDER, K::Edit, none, 36, 120, 66, 12, edit},
                                            {0xFFFF, K::GroupBox, CString("Find customer"), 3, 140, 104, 28, 0},
                                            {IDC_CUSTOMER, K::Edit, none, 8, 151, 94, 12, edit},
                                            {0xFFFF, K::GroupBox, CString("Find order"), 3, 170, 104, 28, 0},
                                            {IDC_ORDER, K::Edit, none, 8, 181, 94, 12, edit},
                                            {IDC_PREVIOUS, K::PushButton, none, 33, 204, 20, 14, tab},
                                            {IDC_NEXT, K::PushButton, none, 57, 204, 20, 14, tab},
                                        }};
    return tpl;
}

COrdersToolsDlg::COrdersToolsDlg(CTheDocument *document) : ui::DialogBar(Template()), m_document(document)
{
    m_levels[Folders].viaId = IDC_FOLDER_VIA;
    m_levels[Folders].boxId = IDC_FOLDER;
    m_levels[Folders].stale = true;
    m_levels[Subjects].viaId = IDC_SUBJECT_VIA;
    m_levels[Subjects].boxId = IDC_SUBJECT;
    m_levels[Subjects].stale = true;
    m_levels[Families].viaId = IDC_FAMILY_VIA;
    m_levels[Families].boxId = IDC_FAMILY;

    for (Level level : kIndexedLevels) {
        // The text must be copied from the box first, since the search reads the member and not
        // the control.
        OnEnChange(m_levels[level].boxId, [this, level] {
            exchange(true);
            search(level);
        });
        OnControl(ui::EN_KILLFOCUS, m_levels[level].boxId, [this, level] { hideList(level); });
        OnNotifyCode(MLN_SELCHANGE, m_levels[level].viaId, [this, level](NMHDR &, LRESULT &) { viaChanged(level); });
    }
    OnEnChange(IDC_CUSTOMER, [this] {
        exchange(true);
        searchCustomers();
    });
    OnControl(ui::EN_KILLFOCUS, IDC_CUSTOMER, [this] { hideList(Customers); });

    const std::pair<UINT, Level> focusCommands[] = {{ID_FIND_SUBJECT, Subjects},
                                                    {ID_FIND_FAMILY, Families},
                                                    {ID_FIND_FOLDER, Folders},
                                                    {ID_FIND_CUSTOMER, Customers}};
    for (const auto &[command, level] : focusCommands) {
        // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
        const Level target = level;
        OnCommand(command, [this, target] { focusCommand(target); });
        // An inactive bar leaves the command's state alone and does not grey it.
        OnUpdate(command, [this, target](ui::CmdUI &cmd) {
            if (IsActive())
                cmd.Enable(boxEnabled(kBoxes[target]));
        });
    }
    OnCommand(ID_FIND_ORDER, [this] {
        if (IsActive() && boxEnabled(IDC_ORDER))
            focusBox(IDC_ORDER);
    });
    OnUpdate(ID_FIND_ORDER, [this](ui::CmdUI &cmd) {
        if (IsActive())
            cmd.Enable(boxEnabled(IDC_ORDER));
    });
    // The menu command and the bar's button share one handler and one test. With no m_actions set,
    // both are greyed and do nothing.
    for (UINT id : {ID_FIND_NEXT, IDC_NEXT}) {
        OnCommand(id, [this] {
            if (IsActive() && m_actions)
                m_actions->FindNext();
        });
        OnUpdate(id, [this](ui::CmdUI &cmd) {
            if (IsActive())
                cmd.Enable(m_actions && m_actions->CanFindNext());
        });
    }
    for (UINT id : {ID_FIND_PREVIOUS, IDC_PREVIOUS}) {
        OnCommand(id, [this] {
            if (IsActive() && m_actions)
                m_actions->FindPrevious();
        });
        OnUpdate(id, [this](ui::CmdUI &cmd) {
            if (IsActive())
                cmd.Enable(m_actions && m_actions->CanFindPrevious());
        });
    }
}

COrdersToolsDlg::~COrdersToolsDlg() = default;

bool COrdersToolsDlg::OnInitDialog()
{
    CMenuList::RegisterMenuListClass();
    exchange(false);
    for (Level level : kIndexedLevels) {
        auto *via = new CMenuList;
        ui::Subclass(this, m_levels[level].viaId, via);
        // The pointer is kept for the job methods, which use it without a test. This loop must
        // therefore run before noJob below.
        m_levels[level].via = via;
    }
    for (const auto &[id, bitmap] : {std::pair<UINT, int>{IDC_NEXT, kNextBitmap}, {IDC_PREVIOUS, kPreviousBitmap}}) {
        auto *button = new FlatButton;
        ui::Subclass(this, id, button);
        button->SetBitmaps(bitmap);
    }
    // A list's place is worked out only in showList, so an open list would stay behind on the
    // screen when the bar is docked, floated or moved to another side.
    if (QDockWidget *dock = GetDock()) {
        auto hide = [this] {
            for (Level level : kIndexedLevels)
                hideList(level);
        };
        QObject::connect(dock, &QDockWidget::topLevelChanged, this, hide);
        QObject::connect(dock, &QDockWidget::dockLocationChanged, this, hide);
    }
    // The bar listens to two sources, the application's channel and its document. OnDestroy has to
    // detach from both.
    AppChannel().Attach(this);
    if (m_document)
        m_document->Attach(this);
    exchange(false);
    // The bar starts out as if no job were open; the event for a new or opened job enables it.
    noJob();
    return true;
}

void COrdersToolsDlg::OnDestroy()
{
    // The loop variable is a reference so that the null reaches m_lists itself. The other methods
    // take a null entry to mean that the list has not been made.
    for (CObjectPickList *&list : m_lists) {
        if (list)
            list->DestroyWindow();
        list = nullptr;
    }
    AppChannel().Detach(this);
    if (m_document)
        m_document->Detach(this);
}

// With save true the boxes are read into the members, with false the members are written to the
// boxes. All five texts go at once.
void COrdersToolsDlg::exchange(bool save)
{
    ui::DataExchange dx(this, save);
    ui::DDX_Text(dx, IDC_SUBJECT, m_subjectText);
    ui::DDX_Text(dx, IDC_FAMILY, m_familyText);
    ui::DDX_Text(dx, IDC_FOLDER, m_folderText);
    ui::DDX_Text(dx, IDC_CUSTOMER, m_customerText);
    ui::DDX_Text(dx, IDC_ORDER, m_orderText);
}

// A missing control counts as disabled, so callers need no test of their own.
bool COrdersToolsDlg::boxEnabled(UINT boxId) const
{
    const QWidget *box = GetDlgItem(boxId);
    return box && box->isEnabled();
}

// ---- Job state and via lists ----

void COrdersToolsDlg::noJob()
{
    for (Level level : kIndexedLevels) {
        // The index of the closed job is not cleared here. The boxes are disabled, and jobStart
        // goes through viaChanged, which marks the index stale and builds it anew.
        m_levels[level].via->RemoveAllItems();
        m_levels[level].via->EnableWindow(false);
    }
    for (UINT box : {IDC_SUBJECT, IDC_FAMILY, IDC_FOLDER, IDC_CUSTOMER, IDC_ORDER})
        GetDlgItem(box)->setEnabled(false);
}

void COrdersToolsDlg::jobStart()
{
    // All via lists are filled before any is enabled or selected. The three indexed boxes are not
    // enabled here: viaChanged does that once its via list has a selection.
    for (Level level : kIndexedLevels)
        loadFields(level);
    for (Level level : kIndexedLevels)
        m_levels[level].via->EnableWindow(true);
    GetDlgItem(IDC_CUSTOMER)->setEnabled(true);
    GetDlgItem(IDC_ORDER)->setEnabled(true);
    for (Level level : kIndexedLevels)
        m_levels[level].via->SelectValue(MenuListInt(0));
    // Called directly, so the first index does not depend on the selection above sending a
    // notification.
    for (Level level : kIndexedLevels)
        viaChanged(level);
}

void COrdersToolsDlg::loadFields(Level level)
{
    LevelState &state = m_levels[level];
    const CDetailsFields *fields = level == Folders    ? m_document->GetFolderDetailFields()
                                   : level == Subjects ? m_document->GetItemDetailFields()
                                                       : m_document->GetFamilyDetailFields();
    // A copy of the fields, not a pointer: refillVia needs the old names after the document's own
    // list has changed. No list at all counts as one without fields.
    state.fields = fields ? *fields : CDetailsFields();
    state.via->RemoveAllItems();
    // Value 0 means the name, and value i + 1 means field i. With two fields the values are 0, 1
    // and 2, and value 2 leads to GetAt(1).
    state.via->AddItem(MenuListInt(0), u"[name]");
    for (int i = 0; i < state.fields.GetCount(); ++i)
        state.via->AddItem(MenuListInt(i + 1), state.fields.GetAt(i).name.GetString());
}

// Keeps the chosen field through a change of the field list. It is matched by name, because the
// values shift: if "Room" had value 2 and the field before it is removed, "Room" is found at i = 0
// and selected as value 1.
void COrdersToolsDlg::refillVia(Level level)
{
    LevelState &state = m_levels[level];
    // The old selection and field name have to be read before loadFields replaces the entries and
    // the fields.
    const bool hadValue = state.via->HasSelection();
    const int value = hadValue ? state.via->GetSelectedInt() : -1;
    const bool hadField = value >= 1 && value <= state.fields.GetCount();
    const CString fieldName = hadField ? state.fields.GetAt(value - 1).name : CString();
    loadFields(level);
    if (value == 0) {
        state.via->SelectValue(MenuListInt(0));
        return;
    }
    if (hadField)
        for (int i = 0; i < state.fields.GetCount(); ++i)
            if (state.fields.GetAt(i).name == fieldName) {
                state.via->SelectValue(MenuListInt(i + 1));
                return;
            }
    // The chosen field is gone, so the search goes back to names, and the index built from that
    // field must be replaced.
    state.via->SelectValue(MenuListInt(0));
    viaChanged(level);
}

void COrdersToolsDlg::viaChanged(Level level)
{
    LevelState &state = m_levels[level];
    // With nothing chosen to search by, there is no index and nothing may be typed.
    if (!state.via->HasSelection()) {
        state.viaField.Empty();
        state.index.clear();
        GetDlgItem(state.boxId)->setEnabled(false);
        return;
    }
    state.stale = true;
    rebuildIndex(level);
    GetDlgItem(state.boxId)->setEnabled(true);
}

// Does nothing while the index is current, so it can be called before every search at no cost.
void COrdersToolsDlg::rebuildIndex(Level level)
{
    LevelState &state = m_levels[level];
    if (!state.stale || !m_document)
        return;
    const int value = state.via->HasSelection() ? state.via->GetSelectedInt() : 0;
    // An empty viaField stands for searching by name; matchText branches on it.
    state.viaField = value >= 1 && value <= state.fields.GetCount() ? state.fields.GetAt(value - 1).id : CString();
    state.index.clear();
    const IdList ids = level == Folders    ? m_document->GetFolders()
                       : level == Subjects ? m_document->GetItems()
                                           : m_document->GetFamilies();
    for (const CString &id : ids) {
        CString text;
        try {
            text = matchText(level, id);
        } catch (...) {
            continue; // an object that cannot be read is left out
        }
        // Objects without a text for the chosen field are left out, so they cannot be found
        // through that field.
        if (!text.IsEmpty())
            state.index.emplace(upper(text), id);
    }
    // Cleared only at the end: if reading the ids throws, the index stays stale and the next
    // search tries again.
    state.stale = false;
}

CString COrdersToolsDlg::matchText(Level level, const CString &id)
{
    const CString &field = m_levels[level].viaField;
    if (!field.IsEmpty()) {
        const Variant value = level == Folders    ? m_document->GetFolderDetailValue(id, field)
                              : level == Subjects ? m_document->GetItemDetailValue(id, field)
                                                  : m_document->GetFamilyDetailValue(id, field);
        return DetailValueToText(value);
    }
    if (level == Folders)
        return m_document->GetFolderName(id);
    if (level == Families)
        return m_document->GetFamilyName(id);
    // Last name first, so typing works as in a sorted name list: "smith j" finds last name "Smith"
    // with first name "John".
    return m_document->GetItemLastName(id) + CString(u" ") + m_document->GetItemFirstName(id) + CString(u" ") +
           m_document->GetItemMiddleName(id);
}

// The text shown in the list. It can differ from the text that matched: a subject found through a
// detail field still appears under its caption.
CString COrdersToolsDlg::caption(Level level, const CString &id)
{
    return level == Folders    ? m_document->GetFolderCaption(id)
           : level == Subjects ? m_document->GetItemCaption(id)
                               : m_document->GetFamilyCaption(id);
}

// ---- Searches and pick lists ----

void COrdersToolsDlg::search(Level level)
{
    const CString &typed = level == Folders ? m_folderText : level == Subjects ? m_subjectText : m_familyText;
    // The list is emptied as well as hidden, so that Enter on an empty box cannot pick a match of
    // the earlier text.
    if (typed.IsEmpty()) {
        hideList(level);
        if (m_lists[level])
            m_lists[level]->Clear();
        return;
    }
    const CString key = upper(typed);
    rebuildIndex(level);
    // Returns the list before it is filled. On a first search it is still hidden, as the timer
    // shows it only later.
    CObjectPickList &list = showList(level);
    list.EnableRedraw(false);
    list.Clear();
    const auto &index = m_levels[level].index;
    // In a sorted index all keys with the same beginning stand together. With BAKER, BELL, BERG
    // and COLE, typing "be" starts at BELL and stops at COLE.
    for (auto it = index.lower_bound(key); it != index.end() && it->first.qstring().startsWith(key.qstring()); ++it)
        list.Add(caption(level, it->second), it->second);
    // A single match is selected at once, so Enter picks it. With several, the user selects one
    // first, or Enter only beeps.
    if (list.GetCount() == 1)
        list.SetCurSel(0);
    list.EnableRedraw(true);
}

void COrdersToolsDlg::searchCustomers()
{
    if (m_customerText.IsEmpty()) {
        hideList(Customers);
        if (m_lists[Customers])
            m_lists[Customers]->Clear();
        return;
    }
    CObjectPickList &list = showList(Customers);
    list.EnableRedraw(false);
    list.Clear();
    // There is no index for customers: the document is asked again at each change, with the text
    // in upper case.
    for (const CString &id : m_document->FindCustomers(upper(m_customerText))) {
        const CCustomer customer = m_document->GetCustomer(id);
        list.Add(customer.CustomerKey + CString(u": ") + customer.Lastname + CString(u", ") + customer.Firstname, id);
    }
    if (list.GetCount() == 1)
        list.SetCurSel(0);
    list.EnableRedraw(true);
}

// Makes the list on its first use and starts the delay anew at each call, so the list comes up
// only after typing pauses. A list already visible stays up and is simply refilled.
COrdersToolsDlg::CObjectPickList &COrdersToolsDlg::showList(Level level)
{
    CObjectPickList *&list = m_lists[level];
    if (!list) {
        list = new CObjectPickList(this, level);
        const CRect size = ui::DialogUnits(font()).Map(0, 0, kListWidth, kListHeight);
        list->Create(0, WS_BORDER | PLS_SIZABLE, size, nullptr, UINT(list->GetNumber()));
        list->setFont(font());
    }
    KillTimer(UINT_PTR(list->GetNumber()));
    const QWidget *box = GetDlgItem(kBoxes[level]);
    // The point (0, height) of the box is its lower left corner. It is mapped to the screen each
    // time, since the bar may have moved.
    list->move(box->mapToGlobal(QPoint(0, box->height())));
    SetTimer(UINT_PTR(list->GetNumber()), kShowDelayMilliseconds);
    return *list;
}

void COrdersToolsDlg::hideList(Level level)
{
    CObjectPickList *list = m_lists[level];
    if (!list)
        return;
    // A pending timer would otherwise show the list again after it was hidden.
    KillTimer(UINT_PTR(list->GetNumber()));
    // The grab belongs to the bar and not to the list, so hiding the list would not end it.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    list->hide();
}

void COrdersToolsDlg::OnTimer(UINT_PTR id)
{
    for (CObjectPickList *list : m_lists)
        if (list && UINT_PTR(list->GetNumber()) == id) {
            // The timer would go on repeating, and one run is enough.
            KillTimer(id);
            list->show();
            // Qt lets only a visible widget grab the mouse. The grab brings clicks outside the
            // list to OnLButtonDown.
            if (isVisible())
                grabMouse();
            return;
        }
}

void COrdersToolsDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (QWidget::mouseGrabber() != this) {
        ui::DialogBar::OnLButtonDown(flags, point);
        return;
    }
    // During a grab the point is still relative to the bar and may lie outside it, for instance at
    // x = -20. Screen coordinates are needed to find the widget under it.
    clickOutside(mapToGlobal(QPoint(point.x, point.y)), QApplication::keyboardModifiers());
}

void COrdersToolsDlg::clickOutside(QPoint global, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::widgetAt(global);
    // Children count too, so a press on a widget inside a list is a press on the list.
    auto isList = [this](const QWidget *widget) {
        for (const CObjectPickList *list : m_lists)
            if (list && widget && (widget == list || list->isAncestorOf(widget)))
                return true;
        return false;
    };
    // A press on the focused box or inside a pick list hides nothing, so a row can still be
    // chosen.
    if (target != QApplication::focusWidget() && !isList(target)) {
        hideList(Folders);
        hideList(Subjects);
    }
    // Released before the press is sent on, so that the widget receiving it can take the mouse
    // itself.
    releaseMouse();
    if (!target || target == this)
        return;
    const QPoint local = target->mapFromGlobal(global);
    // The grab kept this press from the widget under the pointer, so it is repeated there in that
    // widget's own coordinates.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &press);
}

// Reports the selected row of an indexed level. Customers do not come here, which is why the last
// branch below can stand for folders. The event goes to the document first, and m_actions is asked
// afterwards.
void COrdersToolsDlg::pick(Level level)
{
    CObjectPickList *list = m_lists[level];
    const CString key = list ? list->GetSelectedKey() : CString();
    if (key.IsEmpty()) {
        ui::MessageBeep(MB_OK);
        return;
    }
    hideList(level);
    if (level == Subjects)
        m_document->RaiseEvent(SelectOrderItemEvent(key));
    else if (level == Families)
        m_document->RaiseEvent(SelectOrderFamilyEvent(key));
    else
        m_document->RaiseEvent(SelectOrderFolderEvent(key));
    if (m_actions && level == Subjects)
        m_actions->FindSubject(key);
    else if (m_actions && level == Families)
        m_actions->FindFamily(key);
    focusBox(kBoxes[level]);
    // Stopped once more at the end, so that a timer started while the event and the focus change
    // were handled cannot bring the list back.
    KillTimer(UINT_PTR(kFirstListNumber + level));
}

void COrdersToolsDlg::pickCustomer()
{
    CObjectPickList *list = m_lists[Customers];
    const CString id = list ? list->GetSelectedKey() : CString();
    if (id.IsEmpty()) {
        ui::MessageBeep(MB_OK);
        return;
    }
    hideList(Customers);
    // A customer is passed on through m_actions alone; no document event is raised.
    if (m_actions)
        m_actions->FindCustomer(id);
    focusBox(IDC_CUSTOMER);
    KillTimer(UINT_PTR(kFirstListNumber + Customers));
}

void COrdersToolsDlg::findOrder()
{
    // The order box has no change handler, so its text has to be read here.
    exchange(true);
    if (m_orderText.IsEmpty()) {
        ui::MessageBeep(MB_OK);
        return;
    }
    // The text is selected as the focus returns, so the next number typed replaces it.
    focusBox(IDC_ORDER);
    if (!m_actions || !m_actions->FindOrder(m_orderText))
        ui::MessageBeep(MB_OK);
}

void COrdersToolsDlg::focusBox(UINT boxId)
{
    if (auto *box = qobject_cast<QLineEdit *>(GetDlgItem(boxId))) {
        box->selectAll();
        box->setFocus();
    }
}

void COrdersToolsDlg::focusCommand(Level level)
{
    if (!IsActive() || !boxEnabled(kBoxes[level]))
        return;
    // The text is not selected here, unlike in focusBox, and the search runs at once, so matches
    // for text left in the box come up again.
    GetDlgItem(kBoxes[level])->setFocus();
    exchange(true);
    if (level == Customers)
        searchCustomers();
    else
        search(level);
}

// Takes Enter, Escape, Up and Down from the search boxes before the controls see them; true means
// the key is used up. Keys with Ctrl or Alt, and keys in other controls, go on to the base class.
bool COrdersToolsDlg::PreTranslateMessage(const ui::Msg &msg)
{
    if (msg.message != WM_KEYDOWN || !msg.event)
        return ui::DialogBar::PreTranslateMessage(msg);
    const auto *key = static_cast<const QKeyEvent *>(msg.event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return ui::DialogBar::PreTranslateMessage(msg);
    // The key goes to the focused control.
    const QWidget *focus = msg.hwnd;
    // Stays -1 when the focus is in none of the four list boxes. The order box is tested apart, as
    // it has no list.
    int level = -1;
    for (int i = 0; i < 4; ++i)
        if (focus && focus == GetDlgItem(kBoxes[i]))
            level = i;
    const bool inOrder = focus && focus == GetDlgItem(IDC_ORDER);
    switch (UINT(msg.wParam)) {
    case VK_RETURN:
        if (inOrder)
            findOrder();
        else if (level == Customers)
            pickCustomer();
        else if (level >= 0)
            pick(Level(level));
        else
            break;
        return true;
    case VK_ESCAPE:
        if (level < 0)
            break;
        // Hides the list only; the typed text and the matches remain.
        hideList(Level(level));
        return true;
    case VK_UP:
    case VK_DOWN:
        if (level < 0)
            break;
        // The arrows are used up even if no list has been made yet.
        if (CObjectPickList *list = m_lists[level]) {
            if (msg.wParam == VK_UP)
                list->SelectPrevious();
            else
                list->SelectNext();
        }
        return true;
    default:
        break;
    }
    return ui::DialogBar::PreTranslateMessage(msg);
}

// ---- Events ----

int COrdersToolsDlg::OnEvent(EventSource *, Event &event)
{
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        jobStart();
    } else if (EventAs<FileCloseEvent>(event)) {
        noJob();
    } else if (EventAs<DetailFoldersFieldsChangedEvent>(event)) {
        refillVia(Folders);
    } else if (EventAs<DetailItemsFieldsChangedEvent>(event)) {
        refillVia(Subjects);
    } else if (EventAs<DetailFamiliesFieldsChangedEvent>(event)) {
        refillVia(Families);
    } else if (EventAs<AddFolderEvent>(event) || EventAs<RemoveFolderEvent>(event) ||
               EventAs<RenameFolderEvent>(event)) {
        // Only a mark is set, so adding ten folders in a row costs one rebuild, at the next
        // search.
        m_levels[Folders].stale = true;
    } else if (EventAs<AddItemEvent>(event) || EventAs<RemoveItemEvent>(event) || EventAs<ChangeItemEvent>(event)) {
        m_levels[Subjects].stale = true;
    }
    return 0;
}
