/*
 * Hosts the details mode: two nested splitters hold the folder tree above the other-details view
 * on the left and the data view on the right. The On...Selected methods turn a choice in the tree
 * into matching calls on the other two views. Scans and outside selections arrive in OnEvent() and
 * end in SelectObject(), which moves the tree first and the data row second; a selection that
 * comes while the mode is inactive waits in m_pendingSubject for OnActivateMode(). Pane sizes and
 * bar state are read in create() and written in OnDestroy(). The free functions at the end supply
 * toolbar, menu and keys.
 */
#include "details/detailsframe.h"

#include "app/appmenus.h"
#include "controls/appchannel.h"
#include "controls/widgets/mysplitterwnd.h"
#include "details/data/detailsdataview.h"
#include "details/detailsstrings.h"
#include "details/data/detailsunits.h"
#include "details/data/otherdetailsview.h"
#include "foundation/events/events.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"

#include <QByteArray>
#include <QLayout>
#include <QToolBar>

namespace {

constexpr UINT IDS_CONTROL_BAR = 529;
// The framework's id of a frame's first pane, and the nested splitter's (the main one's pane 0,0).
constexpr UINT kMainSplitterId = 0xE900;
constexpr UINT kNestedSplitterId = 0xE900;
const char16_t *const kMainSection = u"Details Frame\\Split 1\\";
const char16_t *const kNestedSection = u"Details Frame\\Split 2\\";
const char16_t *const kBarsSection = u"Details Frame\\Bars\\";
const char16_t *const kBarsEntry = u"State";
// The left column's share of the width, the top row's of the height, and the panes' minimum.
constexpr int kLeftShareDivisor = 3;
constexpr int kTopShareThirds = 2;
constexpr double kPaneMinimumDlu = 50;

} // namespace

CDetailsFrame::CDetailsFrame(CTheDocument *document, QWidget *parent)
    : CChildFrame(document, parent), CTheDocumentUser(document)
{
    AppChannel().Attach(this);
    registerCommands();
}

CDetailsFrame::~CDetailsFrame()
{
    AppChannel().Detach(this);
}

CDetailsFrame *CDetailsFrame::Make(CTheDocument *document, QWidget *parent)
{
    // Two steps, because a constructor cannot return a failure: when create() fails, the
    // half-built frame is deleted and the caller gets null.
    auto *frame = new CDetailsFrame(document, parent);
    if (frame->create())
        return frame;
    delete frame;
    return nullptr;
}

bool CDetailsFrame::create()
{
    QToolBar *toolBar = CreateModeToolBar(IDR_TOOLBAR);
    if (!toolBar)
        return false;
    toolBar->setWindowTitle(DetailsString(IDS_CONTROL_BAR).qstring());
    toolBar->setMovable(false);
    // A bar state that cannot be restored is ignored.
    BYTE *state = nullptr;
    UINT bytes = 0;
    if (GetProfileBinary(kBarsSection, kBarsEntry, &state, &bytes) && state) {
        // QByteArray copies the bytes, so the buffer, which is this method's to free, can go right
        // after.
        restoreState(QByteArray(reinterpret_cast<const char *>(state), int(bytes)));
        delete[] state;
    }

    CTheDocument *document = GetDocument();
    m_main = new CMySplitterWnd;
    if (!m_main->CreateStatic(this, 1, 2, kMainSplitterId))
        return false;
    m_nested = new CMySplitterWnd;
    // Made without a parent: the main splitter takes it as its pane.
    if (!m_nested->CreateStatic(nullptr, 2, 1, kNestedSplitterId))
        return false;
    m_folders = new CDetailsFoldersView(document, this);
    m_other = new COtherDetailsView(document);
    m_data = new CDetailsDataView(document);
    m_nested->SetPane(0, 0, m_folders);
    m_nested->SetPane(1, 0, m_other);
    m_main->SetPane(0, 0, m_nested);
    m_main->SetPane(0, 1, m_data);
    setCentralWidget(m_main);
    const bool mainLoaded = m_main->LoadPositions(CString(kMainSection));
    const bool nestedLoaded = m_nested->LoadPositions(CString(kNestedSection));
    // One missing set of positions is enough to have both splitters divided anew by the first
    // OnSize() with the frame visible.
    m_defaultSplit = !mainLoaded || !nestedLoaded;
    m_main->RecalcLayout();
    m_nested->RecalcLayout();

    return true;
}

void CDetailsFrame::registerCommands()
{
    // No undo in this mode: the keys are answered here, disabled, while the mode shows.
    for (UINT id : {ID_EDIT_UNDO, ID_EDIT_REDO}) {
        OnCommandEx(id, [this](UINT) { return IsActiveMode(); });
        OnUpdate(id, [this](ui::CmdUI &cmd) {
            if (IsActiveMode())
                cmd.Enable(false);
            else
                cmd.ContinueRouting();
        });
    }
}

void CDetailsFrame::OnDestroy()
{
    // Saved before the base class runs, while the splitters and bars still stand. The null tests
    // cover a create() that gave up early.
    if (m_main)
        m_main->SavePositions(CString(kMainSection));
    if (m_nested)
        m_nested->SavePositions(CString(kNestedSection));
    const QByteArray state = saveState();
    WriteProfileBinary(kBarsSection, kBarsEntry, reinterpret_cast<const BYTE *>(state.constData()), UINT(state.size()));
    CChildFrame::OnDestroy();
}

void CDetailsFrame::OnSize(UINT type, int cx, int cy)
{
    CChildFrame::OnSize(type, cx, cy);
    // Until the frame shows it has no real size to divide.
    if (!m_defaultSplit || !m_main || cx <= 0 || cy <= 0 || !isVisible())
        return;
    // Cleared before the panes are sized, so a resize caused by this division cannot start
    // another, and later sizes leave the user's split alone.
    m_defaultSplit = false;
    // The last pane takes the rest (a QSplitter pane given 0 would be collapsed).
    const QSize client = m_main->size();
    // The remainder goes to the last pane, so rounding loses no pixel: 1000 by 700 gives columns
    // of 333 and 667 and rows of 466 and 234.
    const int left = client.width() / kLeftShareDivisor;
    const int top = client.height() * kTopShareThirds / 3;
    m_main->SetColumnInfo(0, left, DialogUnitsToPixelsX(kPaneMinimumDlu));
    m_main->SetColumnInfo(1, client.width() - left, 0);
    m_nested->SetRowInfo(0, top, DialogUnitsToPixelsY(kPaneMinimumDlu));
    m_nested->SetRowInfo(1, client.height() - top, 0);
    m_main->RecalcLayout();
    m_nested->RecalcLayout();
}

bool CDetailsFrame::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    ui::CmdTarget *panes[] = {m_folders, m_other, m_data};
    // Other commands stop at the first pane that answers, in the order tree, other details, data,
    // and then fall to the frame. These three are put to every pane, since the focus and not this
    // order decides which one acts.
    if (id != ID_DELETE && id != ID_RENAME && id != ID_DELETE_WITH_IMAGES) {
        for (ui::CmdTarget *pane : panes)
            if (pane && pane->OnCmdMsg(id, call))
                return true;
        return ui::FrameWnd::OnCmdMsg(id, call);
    }
    // Carrying out the command: each pane decides for itself whether to act, and the answer is
    // true whatever they do, so the command goes no further.
    if (call.code != ui::CN_UPDATE_COMMAND_UI || !call.ui) {
        for (ui::CmdTarget *pane : panes)
            if (pane)
                pane->OnCmdMsg(id, call);
        return true;
    }
    // A pane answers only while it holds the focus (the tree, a page's grid): with the focus
    // elsewhere, say on a button of the customer group, nobody answers and the command is grey.
    bool answered = false;
    for (ui::CmdTarget *pane : panes) {
        // Each pane fills a probe of its own, so one that does not answer leaves the real item
        // untouched; the state is copied over only from a pane that answered.
        ui::CmdUI probe(id);
        ui::CmdCall probeCall{ui::CN_UPDATE_COMMAND_UI, &probe};
        if (pane && pane->OnCmdMsg(id, probeCall)) {
            answered = true;
            call.ui->Enable(probe.enabled);
        }
    }
    if (!answered)
        call.ui->Enable(false);
    return true;
}

void CDetailsFrame::OnActivateMode()
{
    if (m_defaultSplit) {
        // The layouts place the frame and its panes now, so that the first division sees their sizes.
        if (QWidget *parent = parentWidget(); parent && parent->layout())
            parent->layout()->activate();
        if (layout())
            layout()->activate();
        // Called by hand because the sizes may already be final, in which case no resize would
        // come to trigger the division.
        OnSize(SIZE_RESTORED, width(), height());
    }
    CTheDocument *document = GetDocument();
    const CString title = document && document->IsOpen() ? document->GetJobTitle() : CString();
    if (auto *main = dynamic_cast<ui::FrameWnd *>(window()))
        ui::SetWindowTitleSuffix(main, title);
    m_data->SetActive(true);
    if (!m_pendingSubject.IsEmpty()) {
        // Emptied before the selection runs, so the request is served once; the copy keeps the id
        // alive for the call.
        const CString subject = m_pendingSubject;
        m_pendingSubject = CString();
        SelectObject(subject);
    }
}

void CDetailsFrame::OnDeactivateMode()
{
    m_data->SetActive(false);
}

void CDetailsFrame::SelectObject(const CString &subjectId)
{
    const CString home = GetDocument()->GetItemHomeFolder(subjectId);
    // The tree moves first because that changes what the data view lists, and only a listed
    // subject has a row to select. If the root of all subjects is chosen the tree stays there; a
    // subject without a home folder goes to that root too.
    if (m_folders->IsAllRootSelected() || home.IsEmpty())
        m_folders->SelectAllRoot();
    else
        m_folders->SelectFolder(home);
    m_data->SelectObject(subjectId);
}

void CDetailsFrame::OnAllSelected()
{
    m_data->ShowAll();
    m_other->ShowJob();
}

void CDetailsFrame::OnUnallocatedSelected()
{
    m_data->ShowUnallocated();
    m_other->Clear();
}

void CDetailsFrame::OnFoldersRootSelected()
{
    m_data->ShowNothing();
    m_other->Clear();
}

void CDetailsFrame::OnFolderSelected(const CString &folderId)
{
    m_data->ShowFolder(folderId);
    m_other->ShowFolder(folderId);
}

void CDetailsFrame::OnFamilySetSelected(const CString &)
{
    m_data->ShowNothing();
    m_other->Clear();
}

void CDetailsFrame::OnFamilySelected(const CString &familyId)
{
    m_data->ShowFamily(familyId);
    m_other->ShowFamily(familyId);
}

void CDetailsFrame::selectScanned(const CString &subjectId)
{
    SelectObject(subjectId);
    if (!subjectId.IsEmpty())
        GetDocument()->RaiseEvent(ItemSelectEvent(0, subjectId, EventKeys(), kBarcodeOrigin));
}

void CDetailsFrame::onScannedSubjects(const IdList &subjects)
{
    // A code must name exactly one subject. None or several give a delayed beep, and the selection
    // stays as it was.
    if (subjects.size() != 1) {
        ui::BeepAfter(kBeepDelayMilliseconds);
        return;
    }
    selectScanned(subjects.front());
}

int CDetailsFrame::OnEvent(EventSource *, Event &event)
{
    CTheDocument *document = GetDocument();
    // A waiting subject belongs to the closing job and would mean nothing in the next one.
    if (EventAs<FileClosingEvent>(event)) {
        m_pendingSubject = CString();
    } else if (auto *code = EventAs<BCSubjectEvent>(event)) {
        if (IsActiveMode() && document && document->IsOpen())
            onScannedSubjects(document->GetItemJob(code->code));
    } else if (auto *key = EventAs<BCKeyEvent>(event)) {
        if (IsActiveMode() && document && document->IsOpen()) {
            const CString subject = document->FindItemByKey(key->code);
            if (subject.IsEmpty())
                ui::BeepAfter(kBeepDelayMilliseconds);
            else
                selectScanned(subject);
        }
    } else if (auto *select = EventAs<ItemSelectEvent>(event)) {
        // Selections marked as coming from inside a page are left alone, and so are kinds other
        // than 0, the kind selectScanned() uses for subjects.
        if (select->flags == kInsidePageOrigin || select->kind != 0)
            return 0;
        // While the mode is inactive only the latest selection is kept; an earlier one is
        // overwritten.
        if (IsActiveMode())
            SelectObject(select->id);
        else
            m_pendingSubject = select->id;
    } else if (auto *removed = EventAs<RemoveItemEvent>(event)) {
        // Otherwise OnActivateMode() would look for a subject that is gone.
        if (removed->id == m_pendingSubject)
            m_pendingSubject = CString();
    }
    return 0;
}

// ---- The mode's toolbar, menu and keys ----

std::vector<UINT> DetailsToolBarCommands()
{
    using F = CDetailsFoldersView;
    // The menu and key tables below spell these two ids as plain numbers, 34003 and 34002, so a
    // change has to be made in each.
    constexpr UINT ID_SET_HOME_FOLDER = 34003;
    constexpr UINT ID_IMPORT_SUBJECTS = 34002;
    return {ID_FILE_NEW,       ID_FILE_OPEN, ID_FILE_SAVE,          0, CDetailsFrame::ID_DELETE, 0, F::ID_NEW_FOLDER,
            F::ID_NEW_ROOT_FOLDER, ID_SET_HOME_FOLDER, F::ID_NEW_FAMILY, 0, ID_IMPORT_SUBJECTS};
}

ui::MenuItems DetailsMenu()
{
    using ui::Item;
    using ui::Popup;
    using ui::Separator;
    // The text after a tab only shows the key; DetailsAccelerators() binds it under the same id,
    // as with Ctrl+H and 34003. Changing such a key takes an edit in both.
    return {Popup("&File", JobFilePopup()),
            Popup("&Edit", {Item(57635, "Cut\tCtrl+X"), Item(57634, "Copy\tCtrl+C"), Item(57637, "Paste\tCtrl+V"),
                            Separator(), Item(57642, "Select &all\tCtrl+A"), Separator(),
                            Item(34922, "Copy &Key\tCtrl+K"), Item(32815, "Re&name"), Item(32811, "&Delete\tDel"),
                            Item(34008, "D&uplicate ...\tCtrl+D")}),
            Popup("&Subjects",
                  {Item(34921, "New root &folder\tShift+Ctrl+F"), Item(33504, "New famil&y\tCtrl+G"),
                   Item(33507, "New family set"), Separator(), Item(32812, "Fields ..."), Item(32818, "Columns ..."),
                   Item(34401, "Packages ..."), Separator(), Item(35304, "&Populate field ..."),
                   Item(35316, "Change field &case ..."), Separator(), Item(34003, "Set &home folder\tCtrl+H"),
                   Item(34010, "Set &responsible for family\tCtrl+M"), Separator(),
                   Item(34002, "&Import text file ...\tCtrl+I")})};
}

ui::AcceleratorTable DetailsAccelerators()
{
    // Two keys may share an id: Alt+Backspace and Ctrl+Z both reach the undo that
    // registerCommands() disables. Some keys, such as F5, have no menu item.
    const std::pair<int, UINT> keys[] = {
        {Qt::CTRL + Qt::Key_A, 57642},
        {Qt::CTRL + Qt::Key_D, 34008},
        {Qt::CTRL + Qt::Key_F, 33501},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_F, 34921},
        {Qt::CTRL + Qt::Key_G, 33504},
        {Qt::CTRL + Qt::Key_H, 34003},
        {Qt::CTRL + Qt::Key_I, 34002},
        {Qt::CTRL + Qt::Key_K, 34922},
        {Qt::CTRL + Qt::Key_M, 34010},
        {Qt::CTRL + Qt::Key_N, ID_FILE_NEW},
        {Qt::CTRL + Qt::Key_O, ID_FILE_OPEN},
        {Qt::CTRL + Qt::Key_P, 32822},
        {Qt::CTRL + Qt::Key_S, ID_FILE_SAVE},
        {Qt::ALT + Qt::Key_Backspace, CDetailsFrame::ID_EDIT_UNDO},
        {Qt::CTRL + Qt::Key_Z, CDetailsFrame::ID_EDIT_UNDO},
        {Qt::Key_F10, 33201},
        {Qt::Key_F4, 33202},
        {Qt::SHIFT + Qt::Key_F4, 35212},
        {Qt::Key_F5, 33203},
        {Qt::Key_F6, 33208},
        {Qt::Key_F7, 33209},
    };
    ui::AcceleratorTable table;
    for (const auto &[key, id] : keys)
        table.push_back({QKeySequence(key), id});
    return table;
}
