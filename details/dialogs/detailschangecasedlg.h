#pragma once
// CDetailsChangeCaseDlg (dialog 771, "Change field case"): which text field of a details page's
// level is to have its letter case changed, and to what. It changes no data: OK sets the two
// program-wide remembered values, which also preset the dialog the next time it opens.
#include "controls/widgets/menulist.h"
#include "details/data/detailslevel.h"
#include "platform/ui/dialogs/dialog.h"

#include <functional>

class CTheDocument;

// The remembered choice, for the run of the program.
struct ChangeCaseChoice {
    enum Mode { Upper = 0, Lower = 1, Name = 2 };
    CString LastChangeCaseField; // upper-cased; empty at start
    int LastChangeCaseMode = Upper;
};
ChangeCaseChoice &GetChangeCaseChoice();

// Runs the dialog for `level` over `parent`; true after OK, the remembered choice then holding the
// field and the case.
bool RunChangeCaseDialog(CTheDocument &document, DetailsLevel level, QWidget *parent);
// What RunChangeCaseDialog runs; tests put a double in. Installs `runner` (empty: the real dialog)
// and answers the one it replaces.
using ChangeCaseRunner = std::function<bool(CTheDocument &document, DetailsLevel level, QWidget *parent)>;
ChangeCaseRunner SetChangeCaseRunner(ChangeCaseRunner runner);

class CDetailsChangeCaseDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 771;
    static constexpr UINT IDC_FIELD = 3803;
    static constexpr UINT IDC_TYPE = 3804;
    static constexpr UINT IDC_UPPER = 3805;
    static constexpr UINT IDC_LOWER = 3806;
    static constexpr UINT IDC_NAME = 3807;

    CDetailsChangeCaseDlg(CTheDocument &document, DetailsLevel level, QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // The type word beside the list; OK only on a text field.
    void refresh();

    CDetailsFields m_fields;
    int m_mode = 0;
    CMenuList m_list;
};
