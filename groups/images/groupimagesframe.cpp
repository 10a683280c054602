/*
 * Builds the window of the images mode, with the folder tree on the left of a splitter, the images
 * view on the right, a docked correction dialog and an import panel. Choices in the tree come back
 * through the owner callbacks, which switch the images view to a mode, a group or nothing.
 * Commands from the menu, keys and toolbar are offered to the frame first and then to its panes.
 * Layout is read in the constructor and written in the destructor. The registration function at
 * the end supplies the menu, keys, toolbar and the factory that makes the frame for its mode.
 */
#include "groups/images/groupimagesframe.h"

#include "app/appmenus.h"
#include "controls/widgets/mysplitterwnd.h"
#include "controls/widgets/mytreectrl.h"
#include "app/mainwindowstate.h"
#include "document/commands/documentcommands.h"
#include "document/document.h"
#include "groups/images/groupimagesfoldersview.h"
#include "groups/images/groupimagesview.h"
#include "groups/images/groupimportdialogs.h"
#include "groups/groupsstrings.h"
#include "images/chromakey/keyermenus.h"
#include "images/hotsource/imagesfromhotdlg.h"
#include "images/hotsource/imagesimportpaneldlg.h"
#include "images/imagecorrectdlg.h"
#include "images/imagesstrings.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/winapp.h"

#include <QDockWidget>
#include <QToolBar>

namespace {

constexpr int kImagesMode = 3;
constexpr UINT IDS_CONTROL_BAR = 529;
constexpr UINT kSplitterId = 0xE900;
// The constructor reads and the destructor writes under these two names, so changing one drops the
// layouts users have already stored.
const char16_t *const kSplitSection = u"Images Frame\\Split";
const char16_t *const kBarsSection = u"Images Frame\\Bars";
// The tree's share of the width, and both panes' minimum in horizontal dialog units.
constexpr int kTreeShareDivisor = 3;
constexpr int kPaneMinimumDlu = 50;
// Where the floated panel's top left lies from the main window's bottom right, in dialog units.
constexpr int kPanelLeftDlu = 140;
constexpr int kPanelUpDlu = 50;
constexpr int kToolbarImageSize = 16;

// Commands of the images view and of the tree that the menu and the toolbar show.
enum : UINT {
    // OnCmdMsg passes commands on by number, so a value changed here alone would no longer match
    // the handler registered for it in a pane.
    ID_EDIT_IMAGE = 33003,
    ID_NO_TOOL = 33004,
    ID_CROP_TOOL = 33005,
    ID_CHROMA_KEY_TOOL = 33025,
    ID_SHOW_FILENAMES = 33011,
    ID_SELECT_ALL = 57642,
    ID_ROTATE_RIGHT = 35253,
    ID_ROTATE_LEFT = 35252,
    ID_ROTATE_180 = 35254,
    ID_ROTATE_SLIGHTLY_RIGHT = 35305,
    ID_ROTATE_SLIGHTLY_LEFT = 35306,
    ID_REFRESH = 35251,
    ID_RENAMED_REFRESH = 35425,
    ID_BACKGROUND_ON = 35318,
    ID_BACKGROUND_OFF = 35319,
    ID_BACKGROUND_SET = 35317,
    ID_BACKGROUND_FIELD = 35320,
    ID_MASK_ON = 35313,
    ID_MASK_OFF = 35314,
    ID_MASK_SET = 35315,
    ID_MASK_FIELD = 35321,
};

// Shows a hidden window and hides a shown one.
void toggle(QWidget *window)
{
    // isHidden tells whether the widget itself is hidden, whereas isVisible also needs its
    // ancestors to be shown. The second test therefore raises the window only when it is really on
    // screen.
    window->setVisible(window->isHidden());
    if (window->isVisible())
        window->raise();
}

} // namespace

CGroupImagesFrame::CGroupImagesFrame(CTheDocument *document, QWidget *parent)
    : CChildFrame(document, parent)
{
    if (QToolBar *bar = CreateModeToolBar(IDR_IMAGES_TOOLBAR))
        bar->setWindowTitle(GroupsString(IDS_CONTROL_BAR).qstring());

    m_correction = new CImageCorrectDlg(document);
    m_correction->CreateDocked(this, CImageCorrectDlg::IDD, ImagesString(kImageCorrectionsTitle),
                               Qt::LeftDockWidgetArea, Qt::LeftDockWidgetArea);
    m_panel = new CImagesImportPanelDlg(document);
    m_panel->Create(this);
    // The default place is set before the stored bar state is loaded further down, so that loading
    // can still override it.
    placePanel();

    m_splitter = new CMySplitterWnd;
    m_splitter->CreateStatic(this, 1, 2, kSplitterId);
    // The frame passes itself as owner. Its callbacks use m_images, which is assigned only on the
    // next line, so the tree must not report a choice while it is being constructed.
    m_folders = new CGroupImagesFoldersView(document, this);
    m_images = new CGroupImagesView(document);
    m_images->Create(nullptr, CRect(), 0);
    m_splitter->SetPane(0, 0, m_folders);
    m_splitter->SetPane(0, 1, m_images);
    setCentralWidget(m_splitter);
    // True when no stored positions were loaded. The first OnSize with a real width then divides
    // the panes once.
    m_defaultSplit = !m_splitter->LoadPositions(CString(kSplitSection));
    m_splitter->RecalcLayout();

    // Loaded after the toolbar and both panels have been created, so that the bars the stored
    // state describes already exist.
    LoadBarStateSafe(CString(kBarsSection));
    m_hot = new CImagesFromHotDlg(document, this);

    OnCommand(ID_IMPORT_FROM_DISK, [this] { OnImportFromDisk(); });
    // A dialog that has not been made yet counts as not shown, so the null test comes first and
    // leaves the item unchecked.
    OnUpdate(ID_IMPORT_FROM_DISK, [this](ui::CmdUI &cmd) { cmd.SetCheck(m_disk && m_disk->isVisible()); });
    OnCommand(ID_IMPORT_FROM_HOT, [this] { OnImportFromHot(); });
    OnUpdate(ID_IMPORT_FROM_HOT, [this](ui::CmdUI &cmd) { cmd.SetCheck(m_hot && m_hot->isVisible()); });
    OnCommand(ID_IMPORT_OPTIONS_PANEL, [this] { OnImportOptionsPanel(); });

    // A frame made while a job is open starts with it.
    if (document && document->IsOpen()) {
        // Rebuild leaves no item current, so no choice in the tree can be relied on to fill the
        // images view; it is told of the job directly.
        m_folders->Rebuild();
        m_images->OnJobOpened();
    }
}

CGroupImagesFrame::~CGroupImagesFrame()
{
    // Saving happens in the destructor body because Qt deletes the child widgets later, in the
    // base class destructor. Here the splitter and the bars still exist.
    m_splitter->SavePositions(CString(kSplitSection));
    SaveBarState(CString(kBarsSection));
    // The cast gives both list entries the same pointer type, which the braced list needs. Either
    // dialog may be missing or already destroyed, hence both tests.
    for (ui::Dialog *dialog : {m_disk.data(), static_cast<ui::Dialog *>(m_hot.data())})
        if (dialog && !dialog->IsDestroyed())
            dialog->DestroyWindow();
}

ui::Dialog *CGroupImagesFrame::DiskDialog() const
{
    return m_disk;
}

CImagesFromHotDlg *CGroupImagesFrame::HotDialog() const
{
    return m_hot;
}

void CGroupImagesFrame::placePanel()
{
    QDockWidget *dock = m_panel->GetDock();
    if (!dock)
        return;
    // The panel starts hidden and OnImportOptionsPanel shows it on demand.
    dock->hide();
    const WINDOWPLACEMENT &placement = GetMainWindowState().placement;
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    // Dialog units are turned into pixels first. If 140 units across made 210 pixels and 50 down
    // made 80, a main window ending at (1200, 800) would put the panel at (990, 720).
    dock->move(placement.right - units.X(kPanelLeftDlu), placement.bottom - units.Y(kPanelUpDlu));
}

void CGroupImagesFrame::OnSize(UINT type, int cx, int cy)
{
    CChildFrame::OnSize(type, cx, cy);
    // Until the frame shows it has no real width to divide.
    if (!m_defaultSplit || cx <= 0 || !isVisible())
        return;
    // Cleared so that the default split is applied once; later size changes then leave the user's
    // own division alone.
    m_defaultSplit = false;
    const int minimum = ui::DialogUnits::Standard().X(kPaneMinimumDlu);
    // A splitter 1200 pixels wide asks for 400 for the tree. Both columns get the same minimum, so
    // neither pane can be given less by this setup.
    m_splitter->SetColumnInfo(0, m_splitter->width() / kTreeShareDivisor, minimum);
    m_splitter->SetColumnInfo(1, 0, minimum);
    m_splitter->RecalcLayout();
}

void CGroupImagesFrame::OnActivateMode()
{
    // A size that arrived while the frame was hidden was skipped by OnSize and left the flag set,
    // so the current size is sent again here. If the frame is still not visible, the split stays
    // pending.
    if (m_defaultSplit)
        OnSize(SIZE_RESTORED, width(), height());
    CTheDocument *document = GetDocument();
    // Without an open job the suffix is empty.
    const CString title = document && document->IsOpen() ? document->GetJobTitle() : CString();
    ui::SetWindowTitleSuffix(dynamic_cast<ui::FrameWnd *>(ui::AfxGetMainWnd()), title);
    m_images->SetActive(true);
    m_images->setFocus();
}

void CGroupImagesFrame::OnDeactivateMode()
{
    m_images->SetActive(false);
}

bool CGroupImagesFrame::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    // The first receiver that returns true ends the chain. An id handled by both the tree and the
    // images view therefore reaches only the tree, and reordering the calls changes who wins.
    return ui::FrameWnd::OnCmdMsg(id, call) || m_folders->OnCmdMsg(id, call) || m_images->OnCmdMsg(id, call) ||
           m_correction->OnCmdMsg(id, call) || m_panel->OnCmdMsg(id, call);
}

void CGroupImagesFrame::OnAllImages()
{
    // The mode is set before the refresh, so that the list is rebuilt for the new choice and not
    // the previous one.
    m_images->SetMode(CGroupImagesView::ModeAll);
    m_images->RefreshList();
}

void CGroupImagesFrame::OnUnallocatedImages()
{
    m_images->SetMode(CGroupImagesView::ModeUnallocated);
    m_images->RefreshList();
}

void CGroupImagesFrame::OnFoldersRoot()
{
    m_images->ShowNothing();
}

void CGroupImagesFrame::OnFolder(const CString &folderId)
{
    CTheDocument *document = GetDocument();
    // The images view shows a folder's group page, not the folder itself. The check comes before
    // the lookup, so a folder without a group gives an empty view. A document must be present when
    // this is called.
    if (document->FolderHasGroupPage(folderId))
        m_images->ShowGroup(document->GetFolderGroupPage(folderId));
    else
        m_images->ShowNothing();
}

void CGroupImagesFrame::OnImportFromDisk()
{
    // Made on first use. Toggling only hides it, so later calls show the same dialog again.
    if (!m_disk)
        m_disk = MakeImagesFromDiskDialog(GetDocument(), this);
    toggle(m_disk);
}

void CGroupImagesFrame::OnImportFromHot()
{
    if (!m_hot)
        m_hot = new CImagesFromHotDlg(GetDocument(), this);
    toggle(m_hot);
}

void CGroupImagesFrame::OnImportOptionsPanel()
{
    // The dock around the panel is toggled, not the dialog inside it, since placePanel hid the
    // dock.
    if (QDockWidget *dock = m_panel->GetDock())
        toggle(dock);
}

void RegisterGroupImagesFrame()
{
    using F = CGroupImagesFrame;
    using T = CGroupImagesFoldersView;
    using ui::Item;
    using ui::Popup;
    using ui::Separator;
    // The text after a tab only displays a key; the binding itself comes from the shortcuts table
    // below. Changing "Ctrl+E" here, for instance, also needs its ID_EDIT_IMAGE entry there
    // changed. A doubled ampersand shows as one, and a single one marks the access letter.
    ui::RegisterMenu(
        F::IDR_IMAGES,
        {Popup("&File", JobFilePopup()),
         Popup("&Edit", {Item(T::ID_NEW_FOLDER, "Create new &folder\tCtrl+F"), Item(T::ID_RENAME, "&Rename"),
                         Item(T::ID_DELETE, "&Delete\tDel"), Separator(), Item(ID_SELECT_ALL, "Select &all\tCtrl+A")}),
         Popup("&Images",
               {Item(F::ID_IMPORT_FROM_DISK, "Import from &disk ...\tF3"),
                Item(F::ID_IMPORT_FROM_HOT, "Import from hot source ..."),
                Item(doccmd::kExportImages, "E&xport ..."),
                Separator(),
                Item(ID_EDIT_IMAGE, "&Edit image ...\tCtrl+E"),
                Separator(),
                Item(ID_ROTATE_RIGHT, "90° &right (CW)\tShift+Ctrl+R"),
                Item(ID_ROTATE_LEFT, "90° &left (CCW)\tShift+Ctrl+L"),
                Item(ID_ROTATE_180, "&180°\tShift+Ctrl+U"),
                Item(ID_ROTATE_SLIGHTLY_RIGHT, "Slightly right (CW)\tShift+Ctrl+Right"),
                Item(ID_ROTATE_SLIGHTLY_LEFT, "Slightly left (CCW)\tShift+Ctrl+Left"),
                Separator(),
                Item(ID_REFRESH, "&Refresh\tCtrl+F3"),
                Item(ID_RENAMED_REFRESH, "Re&named refresh\tShift+Ctrl+F3"),
                Separator(),
                Popup("&Background",
                      {Item(ID_BACKGROUND_ON, "&On\tShift+Ctrl+K"), Item(ID_BACKGROUND_OFF, "O&ff\tShift+Alt+K"),
                       Item(ID_BACKGROUND_SET, "&Set ...\tCtrl+K"),
                       Item(ID_BACKGROUND_FIELD, "S&et from field ...\tCtrl+Alt+K")}),
                Popup("&Mask",
                      {Item(ID_MASK_ON, "&On\tShift+Ctrl+M"), Item(ID_MASK_OFF, "O&ff\tShift+Alt+M"),
                       Item(ID_MASK_SET, "&Set ...\tCtrl+M"), Item(ID_MASK_FIELD, "S&et from field ...\tCtrl+Alt+M")}),
                Separator(),
                Item(ID_NO_TOOL, "&No image tool"),
                Item(ID_CROP_TOOL, "Select crop && &scale image tool"),
                Item(ID_CHROMA_KEY_TOOL, "Select c&hroma key tool"),
                Item(ID_SHOW_FILENAMES, "Show &filenames\tAlt+Shift+F"),
                Separator(),
                Item(CGroupImagesView::ID_MAKE_PRIMARY, "Make the selected image &primary")}),
         Popup("Ad&just", CImageCorrectDlg::AdjustPopup())});
    // Qt keeps modifiers and key codes in separate bits, so their sum is one unambiguous number
    // that QKeySequence can take.
    const std::pair<int, UINT> shortcuts[] = {
        {Qt::CTRL + Qt::Key_F, T::ID_NEW_FOLDER},
        {Qt::Key_Delete, T::ID_DELETE},
        {Qt::CTRL + Qt::Key_A, ID_SELECT_ALL},
        {Qt::Key_F3, F::ID_IMPORT_FROM_DISK},
        {Qt::CTRL + Qt::Key_E, ID_EDIT_IMAGE},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_R, ID_ROTATE_RIGHT},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_L, ID_ROTATE_LEFT},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_U, ID_ROTATE_180},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_Right, ID_ROTATE_SLIGHTLY_RIGHT},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_Left, ID_ROTATE_SLIGHTLY_LEFT},
        {Qt::CTRL + Qt::Key_F3, ID_REFRESH},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_F3, ID_RENAMED_REFRESH},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_K, ID_BACKGROUND_ON},
        {Qt::ALT + Qt::SHIFT + Qt::Key_K, ID_BACKGROUND_OFF},
        {Qt::CTRL + Qt::Key_K, ID_BACKGROUND_SET},
        {Qt::CTRL + Qt::ALT + Qt::Key_K, ID_BACKGROUND_FIELD},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_M, ID_MASK_ON},
        {Qt::ALT + Qt::SHIFT + Qt::Key_M, ID_MASK_OFF},
        {Qt::CTRL + Qt::Key_M, ID_MASK_SET},
        {Qt::CTRL + Qt::ALT + Qt::Key_M, ID_MASK_FIELD},
        {Qt::ALT + Qt::SHIFT + Qt::Key_F, ID_SHOW_FILENAMES},
    };
    ui::AcceleratorTable keys;
    for (const auto &[key, id] : shortcuts)
        keys.push_back({QKeySequence(key), id});
    // The correction and keyer tables are appended to the mode's own keys, because a single table
    // is registered for the mode. The braced list keeps both returned tables alive for the whole
    // loop.
    for (const ui::AcceleratorTable &more : {CImageCorrectDlg::AdjustAccelerators(), keyer::KeyerAccelerators()})
        keys.insert(keys.end(), more.begin(), more.end());
    ui::RegisterAccelerators(F::IDR_IMAGES, ModeAccelerators(keys));
    // The zeros separate groups of buttons and are not commands. Buttons reuse the menu's ids, so
    // both lead to the same handlers.
    RegisterModeToolBar(F::IDR_IMAGES_TOOLBAR, kToolbarImageSize, kToolbarImageSize,
                        {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, T::ID_NEW_FOLDER, 0, F::ID_IMPORT_FROM_DISK, 0,
                         ID_EDIT_IMAGE, 0, ID_NO_TOOL, ID_CROP_TOOL, ID_CHROMA_KEY_TOOL});
    RegisterGroupsStrings();
    RegisterImagesStrings();
    // Each call makes a new frame and hands it to the caller, with the given parent passed to its
    // constructor.
    RegisterModeFrame(kImagesMode, [](CTheDocument *document, QWidget *parent) -> CChildFrame * {
        return new CGroupImagesFrame(document, parent);
    });
}
