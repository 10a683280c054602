/*
 * Lays out the Names mode as two nested splitters holding the group list, the photograph and the
 * name rows, and connects the mode's commands to them. The chosen group's id is held in the frame;
 * SelectGroup and OnSelectGroup change it and pass it on to the views, and the other group
 * commands act on it. Commands are offered to the views before the frame's own handlers. Splitter
 * positions and bar state are loaded in the constructor and stored in the destructor.
 * RegisterGroupNamesFrame supplies the menu, keys, toolbar and factory.
 */
#include "groups/names/groupnamesframe.h"

#include "app/appmenus.h"
#include "controls/widgets/mysplitterwnd.h"
#include "document/commands/documentcommands.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "groups/form/groupcopiesdlg.h"
#include "groups/form/groupdetailsdlg.h"
#include "groups/images/groupimageselectdlg.h"
#include "groups/names/groupnamesdataview.h"
#include "groups/names/groupnamesfaceswizard.h"
#include "groups/names/groupnamesrownames.h"
#include "groups/names/groupnamesrownamesdlg.h"
#include "groups/names/groupnamesviews.h"
#include "groups/groupsstrings.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/winapp.h"

#include <QToolBar>

namespace {

constexpr int kNamesMode = 4;
constexpr UINT IDS_CONTROL_BAR = 529;
constexpr UINT kOuterSplitterId = 0xE900;
constexpr UINT kInnerSplitterId = 0xE901;
// The constructor loads from these sections and the destructor saves to them; a renamed section
// would no longer find the layout stored under the old name.
const char16_t *const kOuterSection = u"Group Names Frame\\SplitList";
const char16_t *const kInnerSection = u"Group Names Frame\\Split";
const char16_t *const kBarsSection = u"Group Names Frame\\Bars";
// The list's share of the width and the photograph's of the height, with the panes' minimums.
constexpr int kListShareDivisor = 6;
// The numerator of two thirds; OnSize divides by 3.
constexpr int kImageShareThirds = 2;
// In dialog units, so OnSize converts it to pixels, separately for width and height.
constexpr int kPaneMinimumDlu = 50;
constexpr int kToolbarImageSize = 16;

} // namespace

CGroupNamesFrame::CGroupNamesFrame(CTheDocument *document, QWidget *parent)
    : CChildFrame(document, parent), CTheDocumentUser(document)
{
    if (QToolBar *bar = CreateModeToolBar(IDR_GROUP_NAMES_TOOLBAR))
        bar->setWindowTitle(GroupsString(IDS_CONTROL_BAR).qstring());
    // Comes after the toolbar is made, so that there is a bar for the stored state to apply to.
    LoadBarStateSafe(CString(kBarsSection));

    m_outer = new CMySplitterWnd;
    m_outer->CreateStatic(this, 1, 2, kOuterSplitterId);
    m_inner = new CMySplitterWnd;
    // Made without a parent: the outer splitter takes it as its pane.
    m_inner->CreateStatic(nullptr, 2, 1, kInnerSplitterId);
    m_listView = new CGroupNamesListView(*this, document);
    m_imageView = new CGroupNamesImageView(document);
    m_dataView = new CGroupNamesDataView(document);
    m_outer->SetPane(0, 0, m_listView);
    m_outer->SetPane(0, 1, m_inner);
    m_inner->SetPane(0, 0, m_imageView);
    m_inner->SetPane(1, 0, m_dataView);
    setCentralWidget(m_outer);
    // Each result gets its own variable because a load written inside the || could be skipped. If
    // either splitter has no stored positions, OnSize divides both afresh.
    const bool outerLoaded = m_outer->LoadPositions(CString(kOuterSection));
    const bool innerLoaded = m_inner->LoadPositions(CString(kInnerSection));
    m_defaultSplit = !outerLoaded || !innerLoaded;
    m_outer->RecalcLayout();
    m_inner->RecalcLayout();

    // Asked anew at each update, so the commands follow a job being opened or closed without the
    // frame keeping a flag of its own.
    const auto open = [this] {
        CTheDocument *doc = GetDocument();
        return doc && doc->IsOpen();
    };
    // Holds a copy of the open test, not a reference, because the handlers run long after the
    // constructor's locals are gone.
    const auto chosen = [this, open] { return open() && !m_groupId.IsEmpty(); };
    OnCommand(ID_SELECT_GROUP, [this] { OnSelectGroup(); });
    OnUpdate(ID_SELECT_GROUP, [open](ui::CmdUI &ui) { ui.Enable(open()); });
    OnCommand(ID_GROUP_COPIES, [this] { OnGroupCopies(); });
    OnCommand(ID_PAGE_DETAILS, [this] { OnPageDetails(); });
    OnCommand(ID_DETECT_FACES, [this] { OnDetectFaces(); });
    OnCommand(ID_APPLY_ROW_NAMES, [this] { OnApplyRowNames(); });
    for (UINT id : {ID_GROUP_COPIES, ID_PAGE_DETAILS, ID_APPLY_ROW_NAMES})
        OnUpdate(id, [chosen](ui::CmdUI &ui) { ui.Enable(chosen()); });
    // The factory is looked up at each update, so a wizard registered after this frame was made
    // still enables the command.
    OnUpdate(ID_DETECT_FACES, [chosen](ui::CmdUI &ui) { ui.Enable(chosen() && HasGroupNamesFacesWizard()); });
    OnCommand(ID_ROW_NAMES_SETUP, [this] {
        GroupNamesRowNamesDlg dialog(this);
        dialog.Run();
    });
    OnUpdate(ID_ROW_NAMES_SETUP, [](ui::CmdUI &ui) { ui.Enable(true); });
}

CGroupNamesFrame::~CGroupNamesFrame()
{
    // The splitters are child widgets, which Qt deletes only in the base class destructor, so they
    // can still be read here.
    m_inner->SavePositions(CString(kInnerSection));
    m_outer->SavePositions(CString(kOuterSection));
    SaveBarState(CString(kBarsSection));
}

// Divides the panes once, at the first real size, and only when stored positions were not loaded.
// The flag stays false until the constructor has made both splitters, so an earlier call returns
// before it touches them.
void CGroupNamesFrame::OnSize(UINT type, int cx, int cy)
{
    CChildFrame::OnSize(type, cx, cy);
    // Until the frame shows it has no real size to divide.
    if (!m_defaultSplit || cx <= 0 || cy <= 0 || !isVisible())
        return;
    // Cleared before the layout work, so later resizes do not undo what the user has dragged.
    m_defaultSplit = false;
    // The client area: the frame less its toolbar.
    const QSize client = m_outer->size();
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    // A client area of 1200 by 900 gives the list 1200 / 6 = 200 pixels of width.
    m_outer->SetColumnInfo(0, client.width() / kListShareDivisor, units.X(kPaneMinimumDlu));
    m_outer->SetColumnInfo(1, 0, units.X(kPaneMinimumDlu));
    // Multiplies before dividing, since 2 / 3 alone is 0 in whole numbers: a height of 900 gives
    // 1800 / 3 = 600 for the photograph.
    m_inner->SetRowInfo(0, client.height() * kImageShareThirds / 3, units.Y(kPaneMinimumDlu));
    m_inner->SetRowInfo(1, 0, units.Y(kPaneMinimumDlu));
    m_outer->RecalcLayout();
    m_inner->RecalcLayout();
}

void CGroupNamesFrame::OnActivateMode()
{
    // The frame may have got its size while hidden, when OnSize does nothing, so the current size
    // is handed over again here. If the frame is still not visible the flag stays set for a later
    // size.
    if (m_defaultSplit)
        OnSize(SIZE_RESTORED, width(), height());
    CTheDocument *document = GetDocument();
    // Without an open job the title is empty.
    const CString title = document && document->IsOpen() ? document->GetJobTitle() : CString();
    ui::SetWindowTitleSuffix(dynamic_cast<ui::FrameWnd *>(ui::AfxGetMainWnd()), title);
    m_dataView->setFocus();
    m_dataView->SetActive(true);
}

void CGroupNamesFrame::OnDeactivateMode()
{
    // Pending edits are written first, before the pane is made inactive.
    m_dataView->CommitChanges();
    m_dataView->SetActive(false);
}

bool CGroupNamesFrame::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    // The first to answer true ends the chain, so a view that handles an id hides a frame handler
    // for the same id.
    return m_listView->OnCmdMsg(id, call) || m_imageView->OnCmdMsg(id, call) || m_dataView->OnCmdMsg(id, call) ||
           CChildFrame::OnCmdMsg(id, call);
}

int CGroupNamesFrame::OnEvent(EventSource *, Event &event)
{
    // Ids of the former job mean nothing in a new or opened one, so the choice is dropped.
    // Removing a group drops it only when it is the chosen one. An empty id disables the commands
    // that need a group.
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event))
        m_groupId = CString();
    else if (auto *removed = EventAs<RemoveGroupEvent>(event); removed && removed->id == m_groupId)
        m_groupId = CString();
    return 0;
}

void CGroupNamesFrame::SelectGroup(const CString &groupId)
{
    // Leaves the list's selection alone, unlike OnSelectGroup, which moves it as well.
    m_groupId = groupId;
    m_dataView->SetGroup(groupId);
    m_imageView->SetGroup(groupId);
}

int CGroupNamesFrame::RunDialog(ui::Dialog &dialog)
{
    return dialog.DoModal();
}

void CGroupNamesFrame::OnSelectGroup()
{
    CTheDocument *document = GetDocument();
    // The handler is public and can be called without the menu's enabled state, so it checks for
    // itself.
    if (!document || !document->IsOpen())
        return;
    CGroupImageSelectDlg dialog(*document, m_groupId, this);
    if (RunDialog(dialog) != IDOK)
        return;
    // Set before the views are told, so a view that asks the frame for its group gets the new one.
    m_groupId = dialog.GetGroupId();
    m_listView->List().SelectGroup(m_groupId);
    m_dataView->SetGroup(m_groupId);
    // Comes last, so the image picked in the dialog stands even if an earlier step has shown
    // another one.
    m_imageView->SetGroup(m_groupId, dialog.GetImageIndex());
}

void CGroupNamesFrame::OnGroupCopies()
{
    CTheDocument *document = GetDocument();
    if (!document || m_groupId.IsEmpty())
        return;
    // The dialog runs its own event loop, in which OnEvent may clear m_groupId. The copy makes
    // sure the answer goes to the group the dialog was opened for.
    const CString group = m_groupId;
    CGroupCopiesDlg dialog(document->GetGroupPageCopies(group), this);
    // The document is written only on IDOK; a cancelled dialog leaves the copies as they were.
    if (RunDialog(dialog) == IDOK)
        document->SetGroupPageCopies(group, dialog.GetCopies());
}

void CGroupNamesFrame::OnPageDetails()
{
    CTheDocument *document = GetDocument();
    if (!document || m_groupId.IsEmpty())
        return;
    // Copied for the same reason as in OnGroupCopies.
    const CString group = m_groupId;
    CGroupDetailsDlg dialog(document->GetGroupPageDescription(group), this);
    if (RunDialog(dialog) == IDOK)
        document->SetGroupPageDescription(group, dialog.GetDescription());
}

void CGroupNamesFrame::OnDetectFaces()
{
    CTheDocument *document = GetDocument();
    // The answer is not needed: a cancelled wizard or a lack of factory leaves the rows as they
    // were. The image on show is passed along, so the wizard works from the photograph the user is
    // looking at.
    if (document && !m_groupId.IsEmpty())
        NameRowsFromFaces(*document, m_groupId, m_imageView->GetCurrentImage(), ui::AfxGetMainWnd());
}

void CGroupNamesFrame::OnApplyRowNames()
{
    CTheDocument *document = GetDocument();
    if (!document || m_groupId.IsEmpty())
        return;
    // Made for each run, so the frame holds no rules that could go stale between two uses.
    GroupNamesRowNames rules;
    ApplyRowNames(*document, m_groupId, rules);
}

// Must run before a frame of this mode is made: the constructor asks for the toolbar and its title
// text, and GetMenuId answers the id under which the menu and keys are registered here.
void RegisterGroupNamesFrame()
{
    using F = CGroupNamesFrame;
    using V = CGroupNamesDataView;
    using I = CGroupNamesImageView;
    using ui::Item;
    using ui::Popup;
    using ui::Separator;
    // The key names after the tabs are only text; the keys themselves come from the shortcuts
    // table below, so a change to one needs the same change in the other. ID_SELECT_GROUP is not
    // in this menu but on the toolbar.
    ui::RegisterMenu(F::IDR_GROUP_NAMES,
                     {Popup("&File", JobFilePopup()),
                      Popup("&Names", {Item(V::ID_INSERT_POSITION, "&Insert position for name\tCtrl+I"),
                                       Item(V::ID_DELETE_POSITIONS, "&Delete name position\tCtrl+D"),
                                       Item(V::ID_EMPTY_POSITIONS, "&Empty name position\tCtrl+E"),
                                       Item(V::ID_FILL_WITH_MISSING, "Fill row &with missing subjects\tCtrl+M"),
                                       Separator(),
                                       Item(V::ID_MOVE_NAME_UP, "Move name &up\tShift+Ctrl+Up"),
                                       Item(V::ID_MOVE_NAME_DOWN, "&Move name down\tShift+Ctrl+Down"),
                                       Item(V::ID_MOVE_ROW_UP, "Move row up\tShift+Ctrl+Left"),
                                       Item(V::ID_MOVE_ROW_DOWN, "Move row down\tShift+Ctrl+Right"),
                                       Item(V::ID_REMOVE_ROW, "&Remove row"),
                                       Separator(),
                                       Item(I::ID_NEXT_IMAGE, "&Next group image\tCtrl+PgDn"),
                                       Item(I::ID_PREVIOUS_IMAGE, "&Previous group image\tCtrl+PgUp"),
                                       Separator(),
                                       Item(F::ID_GROUP_COPIES, "Set &copies to print ...\tShift+Ctrl+C"),
                                       Item(F::ID_PAGE_DETAILS, "Set &page details ...\tShift+Ctrl+P"),
                                       Separator(),
                                       Item(F::ID_APPLY_ROW_NAMES, "Apply row &names"),
                                       Item(F::ID_ROW_NAMES_SETUP, "Row names &setup ..."),
                                       Item(F::ID_DETECT_FACES, "Detect and &recognize faces ..."),
                                       Separator(),
                                       Item(doccmd::kImportGroupNames, "&Import row/positions ..."),
                                       Item(doccmd::kExportGroupNames, "&Export ...")})});
    ui::AcceleratorTable keys;
    // Commands left out here, such as removing a row or applying row names, have no key in this
    // table, and their menu texts show none.
    const std::pair<int, UINT> shortcuts[] = {
        {Qt::CTRL + Qt::Key_I, V::ID_INSERT_POSITION},
        {Qt::CTRL + Qt::Key_D, V::ID_DELETE_POSITIONS},
        {Qt::CTRL + Qt::Key_E, V::ID_EMPTY_POSITIONS},
        {Qt::CTRL + Qt::Key_M, V::ID_FILL_WITH_MISSING},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_Up, V::ID_MOVE_NAME_UP},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_Down, V::ID_MOVE_NAME_DOWN},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_Left, V::ID_MOVE_ROW_UP},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_Right, V::ID_MOVE_ROW_DOWN},
        {Qt::CTRL + Qt::Key_PageDown, I::ID_NEXT_IMAGE},
        {Qt::CTRL + Qt::Key_PageUp, I::ID_PREVIOUS_IMAGE},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_C, F::ID_GROUP_COPIES},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_P, F::ID_PAGE_DETAILS},
    };
    for (const auto &[key, id] : shortcuts)
        keys.push_back({QKeySequence(key), id});
    ui::RegisterAccelerators(F::IDR_GROUP_NAMES, ModeAccelerators(keys));
    // The zeros are not commands; they part the file, group and position buttons.
    RegisterModeToolBar(F::IDR_GROUP_NAMES_TOOLBAR, kToolbarImageSize, kToolbarImageSize,
                        {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, F::ID_SELECT_GROUP, F::ID_APPLY_ROW_NAMES,
                         F::ID_DETECT_FACES, 0, V::ID_INSERT_POSITION, V::ID_DELETE_POSITIONS, V::ID_EMPTY_POSITIONS});
    RegisterGroupsStrings();
    // Registers only the means to make the frame; no frame is built during registration.
    RegisterModeFrame(kNamesMode, [](CTheDocument *document, QWidget *parent) -> CChildFrame * {
        return new CGroupNamesFrame(document, parent);
    });
}
