#pragma once
// CDetailsFieldsDlg (caption "Detail Fields"): the sheet on which the user defines the detail fields
// of each level, one CDetailsFieldsPpg per level in the order subjects, families, folders, file.
// It edits its own field set: the caller puts one in, runs the sheet and after OK reads it back.
// A page stores into the set only on OK and only when it was shown; the images level passes
// through untouched.
#include "controls/options/propertiesdlg.h"
#include "model/details/details.h"
#include "platform/ui/dialogs/propertysheet.h"

class CDetailsFieldsPpg;

class CDetailsFieldsDlg : private detail::OwnedPages, public ui::PropertySheet {
public:
    // A page of this sheet: it reaches the field set through the sheet.
    class CMyPropertyPage : public ui::PropertyPage {
    public:
        CMyPropertyPage(const ui::DialogTemplate *tpl, CDetailsFieldsDlg &sheet) : ui::PropertyPage(tpl), m_sheet(sheet)
        {
        }

    protected:
        CDetailsFieldsDlg &m_sheet;
    };

    // Page positions.
    static constexpr int kSubjectsPage = 0;
    static constexpr int kFamiliesPage = 1;
    static constexpr int kFoldersPage = 2;
    static constexpr int kFilePage = 3;

    explicit CDetailsFieldsDlg(QWidget *parent = nullptr);

    CDetailsFieldsPpg &FieldsPage(int index) const;

    // The field set edited.
    DetailLevels m_levels;
};

// Runs the sheet over `levels`, which hold the result after OK; false (Cancel) leaves them. The
// editor that details mode registers with the document.
bool EditDetailFieldsInSheet(QWidget *parent, DetailLevels &levels);
