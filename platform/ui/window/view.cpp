/*
 * Passes a command to the document only when the view's own map leaves it unhandled.
 */
#include "platform/ui/window/view.h"

namespace ui {

bool View::OnCmdMsg(UINT id, CmdCall &call)
{
    if (Wnd::OnCmdMsg(id, call))
        return true;
    return m_document && m_document->OnCmdMsg(id, call);
}

} // namespace ui
