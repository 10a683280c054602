/*
 * Runs the import panel: its check boxes and radios edit the shared import options and placement
 * values directly, with no copy kept in the dialog. OnInitDialog fills the controls from those
 * values, and a click writes them back and ends in UpdateControls, which decides what may be
 * changed now. Pausing also fixes the insertion index and then raises ImageImportGoEvent. Document
 * events come back through OnEvent, which refreshes the controls for a new job state, selection or
 * pause state.
 */
#include "images/hotsource/imagesimportpaneldlg.h"

#include "document/document.h"
#include "document/importexport/importplacement.h"
#include "foundation/events/events.h"
#include "images/imagesstrings.h"
#include "images/importsettings.h"

#include <QAbstractButton>
#include <QMainWindow>

const ui::DialogTemplate &CImagesImportPanelDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    static const ui::DialogTemplate tpl{
        IDD,
        CString(),
        236,
        86,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {IDC_PAUSE, K::CheckBox, CString("&Pause importing"), 7, 7, 100, 10, tab | WS_GROUP},
            {IDC_FOLLOW, K::CheckBox, CString("&Follow imported images"), 112, 7, 117, 10, tab},
            {IDC_INCOMING, K::GroupBox, CString("Incoming images (for files with sequentially numbered images)"), 7, 22,
             222, 56, 0},
            {IDC_REVERSE, K::CheckBox, CString("Re&verse order"), 14, 35, 100, 10, tab | WS_GROUP},
            {IDC_TO_END, K::Radio, CString("To &end"), 14, 55, 60, 10, tab | WS_GROUP},
            {IDC_INSERT, K::Radio, CString("&Insert"), 84, 55, 60, 10, 0},
            {IDC_REPLACE, K::Radio, CString("&Replace"), 154, 55, 60, 10, 0},
        }};
    return tpl;
}

CImagesImportPanelDlg::CImagesImportPanelDlg(CTheDocument *document)
    : ui::DialogBar(Template()), CTheDocumentUser(document)
{
    OnBnClicked(IDC_PAUSE, [this] { OnPause(); });
    // Follow is stored alone and does not go through placementChanged, so it can be switched while
    // importing runs.
    OnBnClicked(IDC_FOLLOW, [this] {
        GetImportPlacement().ImportFollowImages = isChecked(IDC_FOLLOW);
        UpdateControls();
    });
    for (const UINT id : {IDC_REVERSE, IDC_TO_END, IDC_INSERT, IDC_REPLACE})
        OnBnClicked(id, [this] { placementChanged(); });
}

bool CImagesImportPanelDlg::Create(QMainWindow *frame)
{
    return CreateDocked(frame, IDD, ImagesString(kImportPanelTitle), Qt::NoDockWidgetArea);
}

bool CImagesImportPanelDlg::OnInitDialog()
{
    const ImportPlacement &placement = GetImportPlacement();
    setChecked(IDC_PAUSE, !GetImagesImportOptions().ImportEnabled);
    setChecked(IDC_FOLLOW, placement.ImportFollowImages);
    setChecked(IDC_REVERSE, placement.ImportReverseOrder);
    const int mode = placement.ImportIncomingMode;
    // A stored mode other than Insert or Replace shows as "To end", the same fallback chosenMode
    // uses when reading the radios.
    setChecked(mode == ImportPlacement::Insert    ? IDC_INSERT
               : mode == ImportPlacement::Replace ? IDC_REPLACE
                                                  : IDC_TO_END,
               true);
    UpdateControls();
    return true;
}

bool CImagesImportPanelDlg::isChecked(UINT id) const
{
    // A missing control, or one that is not a button, gives null here and reads as unchecked.
    auto *box = qobject_cast<QAbstractButton *>(GetDlgItem(id));
    return box && box->isChecked();
}

void CImagesImportPanelDlg::setChecked(UINT id, bool on)
{
    if (auto *box = qobject_cast<QAbstractButton *>(GetDlgItem(id)))
        box->setChecked(on);
}

int CImagesImportPanelDlg::chosenMode() const
{
    if (isChecked(IDC_INSERT))
        return ImportPlacement::Insert;
    if (isChecked(IDC_REPLACE))
        return ImportPlacement::Replace;
    return ImportPlacement::ToEnd;
}

void CImagesImportPanelDlg::placementChanged()
{
    ImportPlacement &placement = GetImportPlacement();
    placement.ImportReverseOrder = isChecked(IDC_REVERSE);
    placement.ImportIncomingMode = chosenMode();
    UpdateControls();
}

void CImagesImportPanelDlg::OnPause()
{
    ImagesImportOptions &options = GetImagesImportOptions();
    ImportPlacement &placement = GetImportPlacement();
    // The stored option is flipped rather than read from the box; the box shows the opposite,
    // since ticked means ImportEnabled is false.
    options.ImportEnabled = !options.ImportEnabled;
    placement.ImportReverseOrder = isChecked(IDC_REVERSE);
    placement.ImportIncomingMode = chosenMode();
    CTheDocument *doc = GetDocument();
    // Appending needs no index. For the other modes the one selected image gives it, counted from
    // zero: image number 5 gives index 4. With none or several selected, the earlier index stays.
    if (doc && placement.ImportIncomingMode != ImportPlacement::ToEnd) {
        ImageSelectionRequestEvent request;
        doc->Broadcast(request);
        if (request.answered && request.answer == 1)
            placement.ImportInsertIndex = doc->GetImageNumber(request.id) - 1;
    }
    UpdateControls();
    // Raised last because OnEvent, on ImageImportGoEvent, reads ImportEnabled from the options and
    // not from the event.
    if (doc)
        doc->RaiseEvent(ImageImportGoEvent(options.ImportEnabled));
}

void CImagesImportPanelDlg::UpdateControls()
{
    CTheDocument *doc = GetDocument();
    const bool writable = doc && doc->IsOpen() && !doc->IsReadOnly();
    // Placement can change only while importing is paused and a writable job is open; with no
    // document, both flags are false and the controls go grey.
    const bool placing = writable && !GetImagesImportOptions().ImportEnabled;
    bool oneSelected = false;
    if (placing) {
        ImageSelectionRequestEvent request;
        doc->Broadcast(request);
        oneSelected = request.answered && request.answer == 1;
    }
    const auto enable = [this](UINT id, bool on) {
        if (QWidget *control = GetDlgItem(id))
            control->setEnabled(on);
    };
    for (const UINT id : {IDC_INCOMING, IDC_REVERSE, IDC_TO_END})
        enable(id, placing);
    // Insert and Replace need a position, so they also require exactly one selected image.
    enable(IDC_INSERT, placing && oneSelected);
    enable(IDC_REPLACE, placing && oneSelected);
}

int CImagesImportPanelDlg::OnEvent(EventSource *, Event &event)
{
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event) || EventAs<FileCloseEvent>(event) ||
        EventAs<PropertiesChangeEvent>(event)) {
        UpdateControls();
    } else if (EventAs<ImageSelectionChangeEvent>(event)) {
        // While importing runs the placement controls are disabled whatever is selected, so the
        // selection request can be skipped.
        if (!GetImagesImportOptions().ImportEnabled)
            UpdateControls();
    } else if (EventAs<ImageImportGoEvent>(event)) {
        setChecked(IDC_PAUSE, !GetImagesImportOptions().ImportEnabled);
        UpdateControls();
    }
    return 0;
}
