#pragma once
// The two choice dialogs of importing a job file into the database: CImportGQVExistsDlg (815) when
// the file belongs to a database job, CImportGQVNotExistsDlg (816) when it does not. Both end with
// the number of the action button pressed (900 merge into the associated job, 901 merge into the
// open job, 902 new job; 903 new job keeping the incoming keys, 904 new job with new keys) or
// IDCANCEL, and carry the three import options as check boxes that write their option at once,
// also when the dialog is then cancelled. "Setup" buttons run the merge setup dialog (1508) and
// the offer setup dialog that the database store registers (1510).
#include "platform/ui/dialogs/dialog.h"

#include <functional>

class QWidget;

// Runs the offer setup dialog over `parent`. Answers the one it replaces; with none registered
// the "Setup" button of the offer does nothing.
using OfferSetupDialog = std::function<void(QWidget *parent)>;
OfferSetupDialog RegisterOfferSetupDialog(OfferSetupDialog dialog);

class CImportGQVDlg : public ui::Dialog {
public:
    static constexpr UINT IDC_MERGE_ASSOCIATED = 900;
    static constexpr UINT IDC_MERGE_CURRENT = 901;
    static constexpr UINT IDC_NEW_JOB = 902;
    static constexpr UINT IDC_NEW_JOB_KEEP_KEYS = 903;
    static constexpr UINT IDC_NEW_JOB_NEW_KEYS = 904;
    static constexpr UINT IDC_MERGE_SETUP = 1508;
    static constexpr UINT IDC_IMPORT_OFFER = 1509;
    static constexpr UINT IDC_OFFER_SETUP = 1510;
    static constexpr UINT IDC_IMPORT_ASPECT_RATIOS = 1511;
    static constexpr UINT IDC_MATCH_IMAGE_KEYS = 1512;

    // The check boxes' states, loaded from the import options.
    int m_importOffer;
    int m_importAspectRatios;
    int m_matchImageKeys;

protected:
    // `mergeAllowed`: merging into the open job is possible (enables 901); `offerAllowed`: the file
    // has an offer (enables 1509).
    CImportGQVDlg(const ui::DialogTemplate &tpl, bool mergeAllowed, bool offerAllowed, QWidget *parent);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    bool MergeAllowed() const { return m_mergeAllowed; }

    // The template of a choice dialog: the question, then four action buttons in order (one of
    // them the merge setup, without a description), the check boxes, the offer setup and Cancel.
    struct Action {
        UINT id;
        const char *text;
        const char *description; // null: none
    };
    static ui::DialogTemplate MakeTemplate(UINT id, const char *question, const Action (&actions)[4]);

private:
    bool m_mergeAllowed;
    bool m_offerAllowed;
};

class CImportGQVExistsDlg : public CImportGQVDlg {
public:
    static constexpr UINT IDD = 815;
    CImportGQVExistsDlg(bool mergeAllowed, bool offerAllowed, QWidget *parent);
    static const ui::DialogTemplate &Template();
};

class CImportGQVNotExistsDlg : public CImportGQVDlg {
public:
    static constexpr UINT IDD = 816;
    CImportGQVNotExistsDlg(bool mergeAllowed, bool offerAllowed, QWidget *parent);
    static const ui::DialogTemplate &Template();

protected:
    // The merge setup belongs to merging here: 1508 follows 901.
    bool OnInitDialog() override;
};
