/*
 * Builds two choice dialogs on one base class. Each derived class supplies a question and four
 * actions, from which the base lays out a template that is kept in a static. The constructor
 * copies the import options into the check box members and attaches the button handlers, and
 * OnInitDialog then enables controls by the two flags. Pressing an action other than a setup
 * button closes the dialog with that button's id, and the import itself is left to whoever reads
 * the id.
 */
#include "document/importexport/importgqvdlgs.h"

#include "document/dialogs/filemergesetupdlg.h"
#include "document/importexport/importoptions.h"
#include "platform/ui/dialogs/dataexchange.h"

#include <utility>

namespace {

// Shared by the static texts, which no code here looks up.
constexpr UINT IDC_UNNAMED = 0xFFFF;

// Kept inside a function so that it is constructed on first use, even when another file registers
// its dialog during static initialisation.
OfferSetupDialog &offerSetup()
{
    static OfferSetupDialog dialog;
    return dialog;
}

// The check boxes and the option each one writes.
struct Box {
    UINT id;
    int CImportGQVDlg::*member;
    bool ImportOptions::*option;
};
const Box kBoxes[] = {
    {CImportGQVDlg::IDC_IMPORT_OFFER, &CImportGQVDlg::m_importOffer, &ImportOptions::importOffer},
    {CImportGQVDlg::IDC_IMPORT_ASPECT_RATIOS, &CImportGQVDlg::m_importAspectRatios, &ImportOptions::importAspectRatios},
    {CImportGQVDlg::IDC_MATCH_IMAGE_KEYS, &CImportGQVDlg::m_matchImageKeys, &ImportOptions::matchImageKeys},
};

} // namespace

OfferSetupDialog RegisterOfferSetupDialog(OfferSetupDialog dialog)
{
    // The former function goes back to the caller, who can register it again later; an empty one
    // unregisters.
    return std::exchange(offerSetup(), std::move(dialog));
}

ui::DialogTemplate CImportGQVDlg::MakeTemplate(UINT id, const char *question, const Action (&actions)[4])
{
    using K = ui::ControlKind;
    ui::DialogTemplate tpl{id, CString("Import GQV File"), 300, 200, CString("MS Shell Dlg 2"), 8, false, true, {}};
    tpl.controls.push_back({IDC_UNNAMED, K::Static, CString(question), 7, 7, 286, 26, SS_LEFT});
    int y = 38;
    for (const Action &action : actions) {
        tpl.controls.push_back({action.id, K::PushButton, CString(action.text), 7, y, 100, 14, WS_TABSTOP});
        // A description starts 2 below its button and is 24 high, so such an action takes 28
        // units, while a bare button of 14 takes 20.
        if (action.description) {
            tpl.controls.push_back({IDC_UNNAMED, K::Static, CString(action.description), 113, y + 2, 180, 24, SS_LEFT});
            y += 28;
        } else {
            y += 20;
        }
    }
    y += 4;
    tpl.controls.push_back({IDC_IMPORT_OFFER, K::CheckBox, CString("Import the &offer from the GQV file"), 7, y, 200,
                            10, WS_TABSTOP | WS_GROUP});
    tpl.controls.push_back({IDC_OFFER_SETUP, K::PushButton, CString("Setup"), 243, y - 2, 50, 14, WS_TABSTOP});
    tpl.controls.push_back({IDC_IMPORT_ASPECT_RATIOS, K::CheckBox,
                            CString("Import the &aspect ratios from the GQV file"), 7, y + 14, 200, 10, WS_TABSTOP});
    tpl.controls.push_back(
        {IDC_MATCH_IMAGE_KEYS, K::CheckBox, CString("Match &image keys"), 7, y + 28, 200, 10, WS_TABSTOP});
    tpl.controls.push_back({IDCANCEL, K::PushButton, CString("Cancel"), 243, y + 40, 50, 14, WS_TABSTOP});
    // Replaces the provisional height of 200. Three described actions and one bare one move y from
    // 38 to 142, the gap makes it 146, and the height becomes 207. Cancel then ends at 200, which
    // leaves a margin of 7.
    tpl.cy = y + 61;
    return tpl;
}

// The template is passed on by address; both derived classes give one that lives until the program
// ends.
CImportGQVDlg::CImportGQVDlg(const ui::DialogTemplate &tpl, bool mergeAllowed, bool offerAllowed, QWidget *parent)
    : ui::Dialog(&tpl, parent), m_importOffer(GetImportOptions().importOffer),
      m_importAspectRatios(GetImportOptions().importAspectRatios), m_matchImageKeys(GetImportOptions().matchImageKeys),
      m_mergeAllowed(mergeAllowed), m_offerAllowed(offerAllowed)
{
    for (const Box &box : kBoxes)
        OnBnClicked(box.id, [this, box] {
            // Brings the boxes' states into the members first, as the member would otherwise still
            // hold the state before the click. Only the clicked box's option is then written.
            UpdateData(true);
            GetImportOptions().*box.option = this->*box.member != 0;
        });
    // The setup buttons open a dialog over this one and do not end it, so the choice is still to
    // be made afterwards.
    OnBnClicked(IDC_MERGE_SETUP, [this] { CFileMergeSetupDlg(this).DoModal(); });
    OnBnClicked(IDC_OFFER_SETUP, [this] {
        // Calling an empty std::function would throw, so the test is needed while none is
        // registered.
        if (offerSetup())
            offerSetup()(this);
    });
    // The list covers both dialogs, and each template holds three of these ids. The id is captured
    // by value because the handler runs long after the loop.
    for (UINT action :
         {IDC_MERGE_ASSOCIATED, IDC_MERGE_CURRENT, IDC_NEW_JOB, IDC_NEW_JOB_KEEP_KEYS, IDC_NEW_JOB_NEW_KEYS})
        OnBnClicked(action, [this, action] { EndDialog(int(action)); });
}

bool CImportGQVDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    GetDlgItem(IDC_MERGE_CURRENT)->setEnabled(m_mergeAllowed);
    // Disabling does not clear the box: it still shows the stored choice, and the option keeps its
    // value since the box cannot be clicked.
    GetDlgItem(IDC_IMPORT_OFFER)->setEnabled(m_offerAllowed);
    return true;
}

void CImportGQVDlg::DoDataExchange(ui::DataExchange &dx)
{
    // The same loop serves both directions, from members to boxes and back; dx decides which.
    for (const Box &box : kBoxes)
        ui::DDX_Check(dx, box.id, this->*box.member);
}

const ui::DialogTemplate &CImportGQVExistsDlg::Template()
{
    static const Action actions[4] = {
        {IDC_MERGE_ASSOCIATED, "&Merge - associated job", "Merge data into the existing associated job."},
        {IDC_MERGE_SETUP, "Merge &Setup", nullptr},
        {IDC_MERGE_CURRENT, "Merge - &current job",
         "Merge data into the currently open job. (Note that this will allocate new keys to subjects, folders etc.)"},
        {IDC_NEW_JOB, "&New Job",
         "Create a new independent job. (Note that this will allocate new keys to subjects, folders etc.)"},
    };
    // Built on the first call and shared by later dialogs of this class.
    static const ui::DialogTemplate tpl = MakeTemplate(
        IDD, "This GQV file is associated with an existing SQL job in the database.\n\nWhat would you like to do?",
        actions);
    return tpl;
}

CImportGQVExistsDlg::CImportGQVExistsDlg(bool mergeAllowed, bool offerAllowed, QWidget *parent)
    : CImportGQVDlg(Template(), mergeAllowed, offerAllowed, parent)
{
}

const ui::DialogTemplate &CImportGQVNotExistsDlg::Template()
{
    static const Action actions[4] = {
        {IDC_MERGE_CURRENT, "&Merge", "Merge data into the current job."},
        {IDC_MERGE_SETUP, "&Setup", nullptr},
        {IDC_NEW_JOB_KEEP_KEYS, "New Job - &Preserve keys",
         "Create an independent job and preserve the keys from the incoming job."},
        {IDC_NEW_JOB_NEW_KEYS, "New Job - &Reallocate keys", "Create an independent job and allocate all new keys."},
    };
    static const ui::DialogTemplate tpl = MakeTemplate(
        IDD,
        "What would you like to do with the GQV and incoming keys (for subjects, folders etc.) from this GQV file?",
        actions);
    return tpl;
}

CImportGQVNotExistsDlg::CImportGQVNotExistsDlg(bool mergeAllowed, bool offerAllowed, QWidget *parent)
    : CImportGQVDlg(Template(), mergeAllowed, offerAllowed, parent)
{
}

bool CImportGQVNotExistsDlg::OnInitDialog()
{
    CImportGQVDlg::OnInitDialog();
    // The base class leaves this button enabled, which suits the other dialog, where merging into
    // the associated job is offered whatever the flag says. Here 901 is the only merge, so its
    // setup follows the same flag.
    GetDlgItem(IDC_MERGE_SETUP)->setEnabled(MergeAllowed());
    return true;
}
