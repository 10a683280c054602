#pragma once
// The look-up table editor control (CLSID_LutEditor, library imaging_widgets): a window showing the
// master, red, green and blue curves of a table on a 256 x 256 grid for the user to draw. A dialog
// places it with IQtControl and hands it tables with ILutEditor.
#include "imaging/include/hvz/lut.h"

class QWidget;

// A control of the component that lives in a Qt window.
struct IQtControl : IUnknown {
    static const IID &iid() { return IID_IQtControl; }

    // Makes the control's window as a child of `parent` and returns it in *widget; the parent owns
    // it. A control has one window at a time: a second call answers E_UNEXPECTED while the first
    // window lives.
    virtual HRESULT CreateWidget(QWidget *parent, QWidget **widget) = 0;
};

struct ILutEditor : IUnknown {
    static const IID &iid() { return IID_ILutEditor; }

    // Shows the table's curves (a table kept in a foreign form shows the identity) for editing on a
    // private copy: the table itself is never changed. Null shows a new table's identity curves.
    virtual HRESULT SetLut(ILut *lut) = 0;
    // The table as edited: the one SetLut was given while its curves are as it gave them (edits
    // undone count as none), otherwise a new table of the same kind with the edited curves, which
    // GetLut goes on answering until the next change. *lut is null when SetLut was given null and
    // nothing has changed.
    virtual HRESULT GetLut(ILut **lut) = 0;
};

// Registers CLSID_LutEditor (after RegisterImagingClasses, whose tables it makes).
void RegisterImagingWidgetClasses();
