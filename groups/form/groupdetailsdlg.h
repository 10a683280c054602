#pragma once
// CGroupDetailsDlg (dialog 834, "Group details"): a group's description (empty: the group is named
// after its folder) and subtype.
#include "document/storagetypes.h"
#include "platform/ui/dialogs/dialog.h"

class CGroupDetailsDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 834;
    static constexpr UINT IDC_DESCRIPTION = 4187;
    static constexpr UINT IDC_SUBTYPE = 4188;

    CGroupDetailsDlg(const DescriptionPair &description, QWidget *parent = nullptr);

    // After OK the edits' texts; else as given.
    const DescriptionPair &GetDescription() const { return m_description; }

    static const ui::DialogTemplate &Template();

protected:
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    DescriptionPair m_description;
    CString m_descriptionText;
    CString m_subTypeText;
};
