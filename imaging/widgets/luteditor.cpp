/*
 * Passes the control's COM calls on to one shared LutEdit, which the window also edits. A table
 * can therefore be set or fetched before the window exists and after it is gone.
 */
#include "imaging/widgets/luteditor.h"

#include "imaging/widgets/luteditorwidget.h"
#include "platform/com/comclasses.h"

namespace imaging {

HRESULT LutEditor::CreateWidget(QWidget *parent, QWidget **widget)
{
    return guarded<IQtControl>([&] {
        requirePointer(widget);
        *widget = nullptr;
        // m_widget turns null when the window is destroyed, after which a new window may be made.
        if (m_widget)
            fail(E_UNEXPECTED, QStringLiteral("The look-up table editor already has its window."));
        m_widget = new LutEditorWidget(m_edit, parent);
        *widget = m_widget;
        return S_OK;
    });
}

HRESULT LutEditor::SetLut(ILut *lut)
{
    return guarded<ILutEditor>([&] {
        m_edit->setLut(lut);
        return S_OK;
    });
}

HRESULT LutEditor::GetLut(ILut **lut)
{
    return guarded<ILutEditor>([&] {
        // detach hands the reference to the caller, who must release it. With no table given and
        // no edits the result is null.
        requirePointer(lut);
        *lut = m_edit->lut().detach();
        return S_OK;
    });
}

} // namespace imaging

void RegisterImagingWidgetClasses()
{
    RegisterComClass(CLSID_LutEditor, &imaging::LutEditor::make);
}
