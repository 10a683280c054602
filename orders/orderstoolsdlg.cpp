#include "orders/orderstoolsdlg.h"

const ui::DialogTemplate &COrdersToolsDlg::Template()
{
    static const ui::DialogTemplate tpl{IDD, CString(), 110, 280, CString("MS Shell Dlg 2"), 8, true, false, {}};
    return tpl;
}

COrdersToolsDlg::COrdersToolsDlg(CTheDocument *document) : ui::DialogBar(Template()), m_document(document) {}
