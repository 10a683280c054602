#pragma once
// CGroupCopiesDlg (dialog 694, "Group copies"): the rule of how many copies of a group page print -
// one per subject in the photograph, in the folder or by the subject's order, or an explicit count -
// plus extra copies. "Save as Default" makes the shown rule the one new groups get, at once.
#include "model/groups/group.h"
#include "platform/ui/dialogs/dialog.h"

class CGroupCopiesDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 694;
    static constexpr UINT IDC_PHOTO = 3529;    // choice 0
    static constexpr UINT IDC_FOLDER = 3530;   // choice 1
    static constexpr UINT IDC_ORDER = 3531;    // choice 2
    static constexpr UINT IDC_EXPLICIT = 3532; // choice 3
    static constexpr UINT IDC_COPIES = 3533;
    static constexpr UINT IDC_EXTRA = 3545;
    static constexpr UINT IDC_DEFAULT = 3264;
    static constexpr int kExplicitChoice = 3;
    // The counts the record keeps in 16 bits; others are refused with the range message.
    static constexpr int kMaxCopies = 32767;

    CGroupCopiesDlg(const CGroupCopies &copies, QWidget *parent = nullptr);

    // After OK: the choice (-1 when none is chosen), count and extra; the reserved value as given.
    const CGroupCopies &GetCopies() const { return m_copies; }

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // Reads the controls; the count edit is enabled only for the explicit choice.
    void choiceClicked();
    void saveAsDefault();
    // The controls' values as a rule with the given reserved value.
    CGroupCopies shown(LONG reserved) const;

    CGroupCopies m_copies;
    int m_choice = -1;
    int m_count = 0;
    int m_extra = 0;
};
