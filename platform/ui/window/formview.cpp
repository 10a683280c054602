/*
 * Builds a form's controls from its template on the first EnsureBuilt and moves data between
 * controls and members through DoDataExchange.
 */
#include "platform/ui/window/formview.h"

#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/window/guard.h"

namespace ui {

FormView::FormView(const DialogTemplate *tpl, CmdTarget *document, QWidget *parent)
    : View(document, parent), m_template(tpl)
{
}

void FormView::EnsureBuilt()
{
    if (m_built)
        return;
    // Set before building, so a nested call from OnInitialUpdate returns at once; a throw there is
    // reported and not retried.
    m_built = true;
    if (m_template)
        TemplateBuilder::Build(*m_template, this);
    // A pane, never a window of its own, whatever the template says.
    setWindowFlags(Qt::Widget);
    m_templateSize = size();
    m_anchors = new AnchorLayout(this);
    Guard([this] { OnInitialUpdate(); });
}

bool FormView::UpdateData(bool save)
{
    DataExchange dx(this, save);
    try {
        DoDataExchange(dx);
    } catch (const DataExchangeFailure &) {
        return false;
    }
    return true;
}

void FormView::OnInitialUpdate()
{
    UpdateData(false);
}

} // namespace ui
