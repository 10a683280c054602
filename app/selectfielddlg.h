#pragma once
// CSelectFieldDlg: the "Select field" dialog, with which the user picks one text detail field from
// the definitions the caller gives. A menu list offers "[undefined]" and every field by name; the
// type of the chosen field shows beside it, and OK is possible only on a text field. After OK the
// field name member holds the chosen field's name in upper case.
#include "controls/widgets/menulist.h"
#include "model/details/detailsfields.h"
#include "platform/text/cstring.h"
#include "platform/ui/dialogs/dialog.h"

// Dialog 775 and its controls.
constexpr UINT IDD_SELECT_FIELD = 775;
constexpr UINT IDC_FIELD_LIST = 3390;
constexpr UINT IDC_FIELD_GROUP = 3391;
constexpr UINT IDC_FIELD_TYPE = 3392;

// Fills `list` with "[undefined]" (value 0) and then each field by name (value = position + 1); a
// field named `preselect` without regard to case is chosen, else "[undefined]".
void FillFieldList(CMenuList &list, const CDetailsFields &fields, const CString &preselect);
// The field of the list's current entry; null for "[undefined]" or a value out of range.
const CDetailsField *SelectedListField(const CMenuList &list, const CDetailsFields &fields);

class CSelectFieldDlg : public ui::Dialog {
public:
    // `caption` and `label` replace the dialog's caption and the group box's text when not empty;
    // `fieldName` is preselected (names compare without regard to case). The dialog keeps its own
    // reference to `fields`.
    CSelectFieldDlg(const CDetailsFields &fields, const CString &caption, const CString &label,
                    const CString &fieldName, QWidget *parent = nullptr);

    // In: the preselected field; out, after OK: the chosen field's name in upper case.
    CString m_strFieldName;

    // The name of a detail value type ("text", "integer no." ...); empty for another number.
    static CString TypeText(int type);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    // Closes only on a text field.
    void OnOK() override;

private:
    // Shows the selected field's type and enables OK only for a text field.
    void onSelectionChange();

    CDetailsFields m_fields;
    CString m_caption;
    CString m_label;
    CMenuList m_list;
};
