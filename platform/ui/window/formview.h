#pragma once
// ui::FormView: a view whose controls come from a dialog template, as a frame's pane: the template's
// controls as its children, its notifications and data exchange as a dialog's, no scrolling. The
// view starts at the template's size; controls that follow later sizes are anchored once the form
// is built (Anchors()), or laid out by the view's own OnSize.
#include "platform/ui/dialogs/anchorlayout.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/window/view.h"

#include <QSize>

namespace ui {

class DataExchange;

class FormView : public View {
public:
    // `tpl` must outlive the view; `document` as View's.
    FormView(const DialogTemplate *tpl, CmdTarget *document, QWidget *parent = nullptr);

    // Makes the template's controls once (the view sized to the template), then runs
    // OnInitialUpdate; later calls do nothing.
    void EnsureBuilt();
    // Moves data through DoDataExchange: `save` true reads the controls. False when a field failed
    // (its message shown, the focus on it).
    bool UpdateData(bool save = true);

    const DialogTemplate *GetTemplate() const { return m_template; }
    // The template's size in pixels, as built.
    QSize GetTemplateSize() const { return m_templateSize; }
    QWidget *GetDlgItem(UINT id) const { return ui::GetDlgItem(this, id); }
    // Keeps anchored controls at their distances to the view's edges; made with the form.
    AnchorLayout &Anchors() { return *m_anchors; }

protected:
    virtual void DoDataExchange(DataExchange &) {}
    // After the controls are made; the default loads the members (UpdateData(false)).
    virtual void OnInitialUpdate();

private:
    const DialogTemplate *m_template;
    QSize m_templateSize;
    AnchorLayout *m_anchors = nullptr;
    bool m_built = false;
};

} // namespace ui
