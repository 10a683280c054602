#include "app/childframe.h"

#include "app/appmenus.h"
#include "controls/widgets/alphatoolbar.h"
#include "document/document.h"
#include "platform/settings/profile.h"
#include "platform/ui/window/cmdrouter.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>
#include <map>

namespace {

// Built on first use, so a subsystem may register its maker during start-up in whatever order the
// modules come.
std::map<int, ModeFrameMaker> &makers()
{
    static std::map<int, ModeFrameMaker> table;
    return table;
}

// The stand-in's view: a plain area whose commands go to the document.
class StubView : public ui::Wnd {
public:
    StubView(CTheDocument *document, QWidget *parent) : ui::Wnd(parent), m_document(document) {}
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override
    {
        // The view's own handlers come first; what they leave goes to the document, if there is
        // one.
        if (ui::Wnd::OnCmdMsg(id, call))
            return true;
        return m_document && m_document->OnCmdMsg(id, call);
    }

private:
    CTheDocument *m_document;
};

class StubModeFrame : public CChildFrame {
public:
    StubModeFrame(int mode, CTheDocument *document, QWidget *parent) : CChildFrame(document, parent), m_mode(mode)
    {
        // Gives a null toolbar unless the job-file toolbar has been registered, which StartApp
        // does.
        CreateModeToolBar(IDR_JOB_FILE_TOOLBAR);
        auto *view = new StubView(document, this);
        auto *layout = new QVBoxLayout(view);
        auto *label = new QLabel(ModeName(mode), view);
        QFont font = label->font();
        font.setPointSize(font.pointSize() * 3);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        setCentralWidget(view);
        SetActiveView(view);
        // The call reaches this class's GetMenuId even inside the constructor, and m_mode is
        // already set by then.
        const UINT menu = GetMenuId();
        if (!ui::FindMenu(menu))
            ui::RegisterMenu(menu, {ui::Popup("&File", JobFilePopup())});
        if (!ui::FindAccelerators(menu))
            ui::RegisterAccelerators(menu, CommonAccelerators());
    }
    // Modes count from 1 and the table from 0: mode 1 gives 510 and mode 6 gives 512. Other modes
    // would read outside the table.
    UINT GetMenuId() const override { return kModeMenus[m_mode - 1]; }

private:
    int m_mode;
};

} // namespace

CChildFrame::CChildFrame(CTheDocument *document, QWidget *parent) : ui::FrameWnd(parent), m_document(document)
{
    // QMainWindow always makes itself a top-level window; a mode frame is a child.
    setWindowFlags(Qt::Widget);
    hide();
}

void CChildFrame::ActivateMode()
{
    if (m_active)
        return;
    // The flag is set before the hook runs, so a nested call from OnActivateMode returns at once.
    // The frame is already visible when the hook starts.
    m_active = true;
    show();
    OnActivateMode();
}

void CChildFrame::DeactivateMode()
{
    if (!m_active)
        return;
    m_active = false;
    // Hidden first, so whatever the subclass takes down in its hook is not seen by the user.
    hide();
    OnDeactivateMode();
}

bool CChildFrame::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    if (m_activeView && m_activeView->OnCmdMsg(id, call))
        return true;
    return ui::FrameWnd::OnCmdMsg(id, call);
}

namespace {
constexpr const char16_t *kBarStateEntry = u"State";
// Written with the state and asked for again on loading; Qt refuses a state saved under another
// number. Raise it when the set of bars changes so that old layouts no longer fit.
constexpr int kBarStateVersion = 1;
} // namespace

bool CChildFrame::LoadBarStateSafe(const CString &section)
{
    BYTE *data = nullptr;
    UINT bytes = 0;
    if (!GetProfileBinary(section, kBarStateEntry, &data, &bytes) || !data)
        return false;
    // QByteArray takes its own copy, so the buffer, which belongs to this method after the read,
    // can be freed before the state is used.
    const QByteArray state(reinterpret_cast<const char *>(data), int(bytes));
    delete[] data;
    return restoreState(state, kBarStateVersion);
}

void CChildFrame::SaveBarState(const CString &section)
{
    const QByteArray state = saveState(kBarStateVersion);
    WriteProfileBinary(section, kBarStateEntry, reinterpret_cast<const BYTE *>(state.constData()), UINT(state.size()));
}

QToolBar *CChildFrame::CreateModeToolBar(UINT id)
{
    // The click is sent through this frame, so the active view gets the first chance at the
    // command.
    m_toolBar = MakeToolBar(id, this, [this](UINT command) { ui::ExecuteCommand(*this, command); });
    if (m_toolBar)
        addToolBar(Qt::TopToolBarArea, m_toolBar);
    return m_toolBar;
}

ModeFrameMaker RegisterModeFrame(int mode, ModeFrameMaker maker)
{
    ModeFrameMaker old = makers()[mode];
    makers()[mode] = std::move(maker);
    return old;
}

CChildFrame *MakeModeFrame(int mode, CTheDocument *document, QWidget *parent)
{
    auto it = makers().find(mode);
    // An entry may exist and still be empty, so both are tested before the call.
    if (it != makers().end() && it->second)
        return it->second(document, parent);
    return new StubModeFrame(mode, document, parent);
}

QString ModeName(int mode)
{
    static const char *const names[] = {"Details", "Orders", "Images", "Names", "Form pages", "Template designer"};
    return mode >= 1 && mode <= 6 ? QString::fromLatin1(names[mode - 1]) : QString();
}

void RegisterModeToolBar(UINT id, int width, int height, std::vector<UINT> commands)
{
    toolbar::ToolbarResource resource;
    resource.id = id;
    resource.width = width;
    resource.height = height;
    resource.commands = std::move(commands);
    toolbar::RegisterToolbarResource(resource);
}

QToolBar *MakeToolBar(UINT id, QWidget *parent, std::function<void(UINT)> execute)
{
    auto *bar = new CAlphaToolBar(parent);
    if (!bar->LoadTrueColorToolBar(id)) {
        // The bar already hangs on its parent; deleting it here removes it from there, so a failed
        // load leaves no empty bar behind.
        delete bar;
        return nullptr;
    }
    bar->setMovable(true);
    for (QAction *action : bar->actions()) {
        const UINT command = action->data().toUInt();
        if (command == 0)
            continue;
        action->setToolTip(ui::CommandTip(command).qstring());
        action->setStatusTip(ui::CommandPrompt(command).qstring());
    }
    // The lambda keeps its own copy of `execute`, and the connection ends with the bar. Whatever
    // `execute` refers to must live at least as long as the bar does.
    QObject::connect(bar, &QToolBar::actionTriggered, bar, [execute](QAction *action) {
        if (const UINT command = action->data().toUInt())
            execute(command);
    });
    return bar;
}
