#pragma once
// ui::View: a frame's view, the window that shows the document's data. Its command route is its own
// map, then the document's (any command target: the document lives above this layer), so the job
// commands work from every view.
#include "platform/ui/window/wnd.h"

namespace ui {

class View : public Wnd {
public:
    // `document` may be null (commands then stop at the view's own map); the view never deletes it.
    explicit View(CmdTarget *document, QWidget *parent = nullptr) : Wnd(parent), m_document(document) {}

    CmdTarget *GetDocumentTarget() const { return m_document; }

    // Own map, then the document.
    bool OnCmdMsg(UINT id, CmdCall &call) override;
    using Wnd::OnCmdMsg;

private:
    CmdTarget *m_document;
};

} // namespace ui
