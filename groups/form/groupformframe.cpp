/*
 * Builds a two-pane frame and runs its three commands. The list reports its selection through
 * SetSelection, which keeps it for the commands and passes it on to the previews. Setting details
 * and adding a version merge the selected values, show the version dialog and write to the
 * document only after OK; removing asks for confirmation first. RegisterGroupFormFrame supplies
 * the menu, shortcuts, toolbar and texts the frame refers to by id, so it belongs before the first
 * frame is made.
 */
#include "groups/form/groupformframe.h"

#include "app/appmenus.h"
#include "controls/widgets/mysplitterwnd.h"
#include "document/document.h"
#include "groups/form/groupformviews.h"
#include "groups/groupsstrings.h"
#include "groups/form/groupversiondlg.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"

#include <QToolBar>

namespace {

constexpr int kFormMode = 5;
constexpr UINT IDS_CONTROL_BAR = 529;
constexpr UINT IDS_REMOVE_VERSIONS = 1941;
constexpr UINT kSplitterId = 0xE900;
const char16_t *const kSplitSection = u"Group Form Frame2\\Split";
const char16_t *const kBarsSection = u"Group Form Frame2\\Bars";
// The list pane's share of the width, and its minimum in horizontal dialog units.
constexpr int kListShareTenths = 3;
constexpr int kListMinimumDlu = 50;
constexpr int kToolbarImageSize = 16;
constexpr UINT ID_FILE_PRINT = 32822;

} // namespace

CGroupFormFrame::CGroupFormFrame(CTheDocument *document, QWidget *parent) : CChildFrame(document, parent)
{
    if (QToolBar *bar = CreateModeToolBar(IDR_GROUP_FORM_TOOLBAR))
        bar->setWindowTitle(GroupsString(IDS_CONTROL_BAR).qstring());
    // Comes after the toolbar is created, so that the stored state has a bar to apply to.
    LoadBarStateSafe(CString(kBarsSection));

    m_splitter = new CMySplitterWnd;
    m_splitter->CreateStatic(this, 1, 2, kSplitterId);
    m_listView = new CGroupFormListView(*this, document);
    m_imagesView = new CGroupFormImagesView(document);
    m_splitter->SetPane(0, 0, m_listView);
    m_splitter->SetPane(0, 1, m_imagesView);
    setCentralWidget(m_splitter);
    // When no positions were stored, the default split is only noted here, because the frame has
    // no useful width yet; OnSize carries it out.
    m_defaultSplit = !m_splitter->LoadPositions(CString(kSplitSection));
    m_splitter->RecalcLayout();

    OnCommand(ID_SET_DETAILS, [this] { OnSetDetails(); });
    OnCommand(ID_NEW_VERSION, [this] { OnNewVersion(); });
    OnCommand(ID_REMOVE_VERSIONS, [this] { OnRemoveVersions(); });
    // The three commands share one condition: something must be selected. The handlers test it
    // again, as they are public and can be called directly.
    for (UINT id : {ID_SET_DETAILS, ID_NEW_VERSION, ID_REMOVE_VERSIONS})
        OnUpdate(id, [this](ui::CmdUI &ui) { ui.Enable(!m_selection.empty()); });
}

CGroupFormFrame::~CGroupFormFrame()
{
    // The splitter still exists at this point: Qt deletes child widgets in the base class
    // destructor, after this body.
    m_splitter->SavePositions(CString(kSplitSection));
    SaveBarState(CString(kBarsSection));
}

void CGroupFormFrame::OnSize(UINT type, int cx, int cy)
{
    CChildFrame::OnSize(type, cx, cy);
    // Until the frame shows it has no real width, and 3/10 of it would leave the list a sliver.
    if (!m_defaultSplit || cx <= 0 || !isVisible())
        return;
    // Cleared before the split is made, so the default applies once and later resizes do not
    // override a split the user has dragged.
    m_defaultSplit = false;
    const int minimum = ui::DialogUnits::Standard().X(kListMinimumDlu);
    // Multiplying first keeps the integer division accurate: a width of 1005 gives 3015 / 10 =
    // 301, while dividing first would give 300.
    m_splitter->SetColumnInfo(0, cx * kListShareTenths / 10, minimum);
    m_splitter->SetColumnInfo(1, 0, 0);
    m_splitter->RecalcLayout();
}

void CGroupFormFrame::OnActivateMode()
{
    // A size that arrived while the frame was hidden was passed over by OnSize, so the pending
    // split is tried again with the present size.
    if (m_defaultSplit)
        OnSize(SIZE_RESTORED, width(), height());
    CTheDocument *document = GetDocument();
    const CString title = document && document->IsOpen() ? document->GetJobTitle() : CString();
    ui::SetWindowTitleSuffix(dynamic_cast<ui::FrameWnd *>(ui::AfxGetMainWnd()), title);
    m_listView->List().Grid().setFocus();
}

bool CGroupFormFrame::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    // The first to handle the command ends the search. The list view also asks the document, so
    // the document's handlers come before those of the images view and the frame.
    return m_listView->OnCmdMsg(id, call) || m_imagesView->OnCmdMsg(id, call) || CChildFrame::OnCmdMsg(id, call);
}

void CGroupFormFrame::SetSelection(const GroupVersionIDs &selection)
{
    m_selection = selection;
    m_imagesView->SetSelection(selection);
}

int CGroupFormFrame::RunVersionDialog(CGroupVersionDlg &dialog)
{
    // Both dialog commands come through here, so an override can supply the answer without a modal
    // loop.
    return dialog.DoModal();
}

void CGroupFormFrame::OnSetDetails()
{
    CTheDocument *document = GetDocument();
    if (!document || m_selection.empty())
        return;
    // The selection may change while the dialog runs: the items are those it was opened for.
    const GroupVersionIDs items = m_selection;
    const GroupFormValues merged = MergeSelectionValues(*document, items);
    CGroupVersionDlg dialog(*document, merged.version, merged.group, SetDetailsMode(items), this);
    if (RunVersionDialog(dialog) != IDOK)
        return;
    // The change flags go along with the values because a text that differed among the items was
    // shown blank; only touched fields are written.
    ApplySetDetails(*document, items, {dialog.GetVersion(), dialog.GetGroupValues()}, dialog.GetChangeFlags());
}

void CGroupFormFrame::OnNewVersion()
{
    CTheDocument *document = GetDocument();
    if (!document || m_selection.empty())
        return;
    const GroupVersionIDs items = m_selection;
    // The new version starts with the template, names format and exclusion the selection has in
    // common. Code and description are blanked because they belong to one version, and the group
    // values play no part in adding.
    GroupFormValues merged = MergeSelectionValues(*document, items);
    merged.version.Code.Empty();
    merged.version.Description.Empty();
    merged.group = DescriptionPair();
    CGroupVersionDlg dialog(*document, merged.version, merged.group, CGroupVersionDlg::NewVersion, this);
    if (RunVersionDialog(dialog) != IDOK)
        return;
    AddVersionToGroups(*document, items, dialog.GetVersion());
}

void CGroupFormFrame::OnRemoveVersions()
{
    CTheDocument *document = GetDocument();
    if (!document || m_selection.empty())
        return;
    // Any answer other than Yes leaves the document as it is.
    if (ui::AfxMessageBox(GroupsString(IDS_REMOVE_VERSIONS), MB_YESNO) != IDYES)
        return;
    RemoveSelectedVersions(*document, m_selection);
}

void RegisterGroupFormFrame()
{
    using ui::Item;
    using ui::Popup;
    using ui::Separator;
    // Qt resources linked in from a static library do not register themselves; this call makes
    // them available by name.
    Q_INIT_RESOURCE(groups);
    // The key names after the tabs are only menu text. The accelerator table below makes the keys
    // work, so the two have to be changed together.
    ui::RegisterMenu(CGroupFormFrame::IDR_GROUP_FORM,
                     {Popup("&File", JobFilePopup()),
                      Popup("&Edit", {Item(CGroupFormFrame::ID_SET_DETAILS, "Set &details ...\tCtrl+D"), Separator(),
                                      Item(CGroupFormFrame::ID_NEW_VERSION, "&New version ...\tShift+Ctrl+V"),
                                      Item(CGroupFormFrame::ID_REMOVE_VERSIONS, "&Remove version\tCtrl+Alt+V")})});
    ui::RegisterAccelerators(CGroupFormFrame::IDR_GROUP_FORM,
                             ModeAccelerators({
                                 {QKeySequence(Qt::CTRL + Qt::Key_D), CGroupFormFrame::ID_SET_DETAILS},
                                 {QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_V), CGroupFormFrame::ID_NEW_VERSION},
                                 {QKeySequence(Qt::CTRL + Qt::ALT + Qt::Key_V), CGroupFormFrame::ID_REMOVE_VERSIONS},
                             }));
    // Removing versions has no button here; it is reached by menu or shortcut.
    RegisterModeToolBar(CGroupFormFrame::IDR_GROUP_FORM_TOOLBAR, kToolbarImageSize, kToolbarImageSize,
                        {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, CGroupFormFrame::ID_SET_DETAILS,
                         CGroupFormFrame::ID_NEW_VERSION, 0, ID_FILE_PRINT});
    RegisterGroupsStrings();
    RegisterModeFrame(kFormMode, [](CTheDocument *document, QWidget *parent) -> CChildFrame * {
        return new CGroupFormFrame(document, parent);
    });
}
