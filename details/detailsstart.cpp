#include "details/detailsstart.h"

#include "app/childframe.h"
#include "details/dialogs/detailsfieldsdlg.h"
#include "details/detailsframe.h"
#include "details/detailsstrings.h"
#include "document/detailfieldseditor.h"

namespace {
// Details mode's number in the main frame's mode order.
constexpr int kDetailsMode = 1;
constexpr int kButtonSize = 16;
} // namespace

void StartDetails()
{
    // Every registry below keeps one entry per key: starting again (as tests do) replaces the same.
    Q_INIT_RESOURCE(details);
    RegisterDetailsStrings();
    RegisterModeToolBar(CDetailsFrame::IDR_TOOLBAR, kButtonSize, kButtonSize, DetailsToolBarCommands());
    ui::RegisterMenu(CDetailsFrame::IDR_MENU, DetailsMenu());
    ui::RegisterAccelerators(CDetailsFrame::IDR_MENU, DetailsAccelerators());
    RegisterModeFrame(kDetailsMode, [](CTheDocument *document, QWidget *parent) -> CChildFrame * {
        return CDetailsFrame::Make(document, parent);
    });
    RegisterDetailFieldsEditor(EditDetailFieldsInSheet);
}
