// CImageKeyerDlg: the chroma-key bar of the images view.
#include "images/chromakey/imagekeyerdlg.h"

#include "controls/appchannel.h"
#include "controls/widgets/flatbutton.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "images/chromakey/keyerbitmaps.h"
#include "images/chromakey/keyercolours.h"
#include "images/chromakey/keyermenus.h"
#include "images/chromakey/keyerobject.h"
#include "images/chromakey/keyerpages.h"
#include "images/chromakey/keyertool.h"
#include "model/images/newimagesettings.h"
#include "platform/ui/messagebox.h"

#include <QMenu>
#include <QScopedValueRollback>

#include <array>

namespace {

using K = ui::ControlKind;
// Request kinds of ImageSetRequestEvent.
constexpr int kSetAll = 0;
constexpr int kSetRest = 1;
constexpr int kSetNext = 3;
// ImageSelectEvent: select one image, the bar as the reason.
constexpr int kSelectOne = 0;
constexpr int kSelectFromBar = 2;

// An entry with operation 0 and view mode -1 checks nothing, and Create makes its button a plain
// push button.
struct ButtonSpec {
    UINT id;
    const char *tip;
    int operation;  // the tool it checks, 0 for none
    int viewMode;   // the view mode it checks, -1 for none
};

// The bar's buttons in their order across.
constexpr std::array<ButtonSpec, 24> kButtons{{
    {CImageKeyerDlg::ID_VIEW_UNKEYED, "View Unkeyed Image", 0, keyer::ViewUnkeyed},
    {CImageKeyerDlg::ID_VIEW_MATTE, "View Matte", 0, keyer::ViewMatte},
    {CImageKeyerDlg::ID_VIEW_KEYED, "View Keyed Image", 0, keyer::ViewKeyed},
    {CImageKeyerDlg::ID_VIEW_BACKGROUND, "View Keyed Image on Background", 0, keyer::ViewOnBackground},
    {35326, "Auto Compute", keyer::OpAutoCompute, -1},
    {35327, "Select Background Color", keyer::OpSelectBackground, -1},
    {35328, "Clean Background", keyer::OpCleanBackground, -1},
    {35329, "Clean Foreground", keyer::OpCleanForeground, -1},
    {35330, "Spill Sponge", keyer::OpSpillSponge, -1},
    {35331, "Matte Sponge", keyer::OpMatteSponge, -1},
    {35332, "Make FG Transparent", keyer::OpMakeForegroundTransparent, -1},
    {35333, "Restore Detail", keyer::OpRestoreDetail, -1},
    {35334, "Fine Tune", keyer::OpFineTune, -1},
    {35338, "More Spill", keyer::OpSpillPlus, -1},
    {35337, "Less Spill", keyer::OpSpillMinus, -1},
    {35340, "More Matte", keyer::OpMattePlus, -1},
    {35339, "Less Matte", keyer::OpMatteMinus, -1},
    {35342, "More Detail", keyer::OpDetailPlus, -1},
    {35341, "Less Detail", keyer::OpDetailMinus, -1},
    {35336, "Protect area", keyer::OpOpaqueArea, -1},
    {35363, "Garbage area", keyer::OpGarbageArea, -1},
    {CImageKeyerDlg::IDC_SPILL_REPLACE, "Spill Replace", 0, -1},
    {CImageKeyerDlg::IDC_APPLY_MENU, "", 0, -1},
    {CImageKeyerDlg::IDC_RESET, "", 0, -1},
}};

// Button geometry in dialog units: size, the gaps after the view buttons and after the tools.
constexpr int kButtonSize = 14;
constexpr int kButtonTop = 5;
constexpr int kGap = 4;
// These counts follow the order of kButtons: 4 view buttons and 18 tools, then the apply and reset
// buttons. Adding or moving an entry means changing them too, or the gaps fall in the wrong place.
constexpr int kViewButtons = 4;
constexpr int kToolButtons = 18; // through the spill-replacement button
constexpr int kBarHeight = 24;

// The spill-replacement menu's commands with the spill mode each stands for (-1: none).
constexpr std::pair<UINT, int> kSpillItems[] = {
    {CImageKeyerDlg::ID_SPILL_PICK, -1},         {CImageKeyerDlg::ID_SPILL_LAST, -1},
    {CImageKeyerDlg::ID_SPILL_SOLID, CHROMA_SPILL_SOLID}, {CImageKeyerDlg::ID_SPILL_COMPLEMENT, CHROMA_SPILL_COMPLEMENT},
    {CImageKeyerDlg::ID_SPILL_DEFOCUS, CHROMA_SPILL_DEFOCUS}};

// Lays the controls out from left to right and returns the bar's width through `width`. The 24
// buttons and two gaps run from 2 to 346, the separator stands at 350 and the placeholder at 354,
// which makes the width 674.
std::vector<ui::ControlRow> barControls(int &width)
{
    std::vector<ui::ControlRow> rows;
    int x = 2;
    for (size_t i = 0; i < kButtons.size(); ++i) {
        rows.push_back({kButtons[i].id, K::PushButton, CString(), x, kButtonTop, kButtonSize, kButtonSize, WS_TABSTOP});
        x += kButtonSize;
        if (i + 1 == kViewButtons || i + 1 == kViewButtons + kToolButtons)
            x += kGap;
    }
    x += kGap;
    rows.push_back({CImageKeyerDlg::IDC_SEPARATOR, K::Static, CString(), x, 2, 2, kBarHeight - 4, SS_ETCHEDFRAME});
    x += kGap;
    // Hidden; Create reads its position to place the tool pages.
    rows.push_back({CImageKeyerDlg::IDC_PLACEHOLDER, K::Static, CString("Placeholder"), x, 0, 320, kBarHeight,
                    SS_LEFT | ui::TS_HIDDEN});
    width = x + 320;
    return rows;
}

// The image's profile when its key is an active profile key; empty otherwise.
bool activeProfile(const ChromaKeyParameters &key)
{
    return key.IsOn && key.Method == ChromaKeyParameters::ProfileKey;
}

} // namespace

const ui::DialogTemplate &CImageKeyerDlg::Template()
{
    // Built on first use and kept for the life of the program, because the constructor hands its
    // address to the base dialog.
    static const ui::DialogTemplate tpl = [] {
        int width = 0;
        std::vector<ui::ControlRow> rows = barControls(width);
        return ui::DialogTemplate{IDD, CString(), width, kBarHeight, CString("MS Shell Dlg 2"), 8, true, false, rows};
    }();
    return tpl;
}

UINT CImageKeyerDlg::ToolButton(int operation)
{
    // Operation 0 means no tool and is shared by several entries, so it must not match the first
    // of them.
    for (const ButtonSpec &spec : kButtons)
        if (spec.operation != 0 && spec.operation == operation)
            return spec.id;
    return 0;
}

// Only the apply commands and the reset are handled by the bar itself. The other buttons' commands
// go on to the parent view in OnCmdMsg.
CImageKeyerDlg::CImageKeyerDlg(CTheDocument *document) : ui::Dialog(&Template()), m_document(document)
{
    OnCommand(ID_APPLY_NEXT, [this] { applyToSet(kSetNext); });
    OnCommand(ID_APPLY_REST, [this] { applyToSet(kSetRest); });
    OnCommand(ID_APPLY_ALL, [this] { applyToSet(kSetAll); });
    OnCommand(ID_APPLY_NEW, [this] { applyToNew(); });
    OnBnClicked(IDC_RESET, [this] { reset(); });
}

CImageKeyerDlg::~CImageKeyerDlg() = default;

bool CImageKeyerDlg::Create(QWidget *parent)
{
    keyer::RegisterKeyerResources();
    setParent(parent);
    EnsureBuilt();
    if (!GetDlgItem(IDC_PLACEHOLDER))
        return false;
    for (const ButtonSpec &spec : kButtons) {
        auto *button = new FlatButton;
        ui::Subclass(this, spec.id, button);
        const QImage picture = keyer::ButtonImage(spec.id);
        button->SetImages(picture, picture, FlatButton::GreyCopy(picture));
        if (*spec.tip)
            button->SetTooltipText(CString(spec.tip));
        // Only buttons that show a tool or a view mode keep a checked state; UpdateControls sets
        // it.
        button->setCheckable(spec.operation != 0 || spec.viewMode != -1);
        m_buttons[spec.id] = button;
    }
    m_spillMenu = new QMenu(QStringLiteral("Spill replacement"));
    // Each action carries its command id as data, which UpdateControls compares with kSpillItems
    // to set the check marks.
    for (const ui::MenuItem &item : ui::FindMenu(keyer::IDR_SPILL_MENU)->front().popup) {
        QAction *action = m_spillMenu->addAction(item.text.qstring());
        action->setData(item.id);
        action->setCheckable(true);
    }
    FlatButton *spill = m_buttons[IDC_SPILL_REPLACE];
    spill->SetOwner(parent);
    spill->SetMenu(m_spillMenu);
    auto *applyMenu = new QMenu(QStringLiteral("Chroma Key"));
    for (const ui::MenuItem &item : ui::FindMenu(keyer::IDR_APPLY_MENU)->front().popup)
        applyMenu->addAction(item.text.qstring())->setData(item.id);
    m_buttons[IDC_APPLY_MENU]->SetMenu(applyMenu);

    const QPoint at = GetDlgItem(IDC_PLACEHOLDER)->pos();
    m_autoCompute = new AutoCompute;
    m_fineTune = new FineTune;
    m_spillPage = new SpillSuppressColor;
    // The three pages lie on the same spot; UpdateControls shows the one that belongs to the
    // current tool and hides the others.
    for (ui::Dialog *page : std::initializer_list<ui::Dialog *>{m_autoCompute, m_fineTune, m_spillPage}) {
        if (!page->Create(this))
            return false;
        page->move(at);
        page->hide();
    }
    // Attached only once the pages and menus exist, since OnEvent and UpdateControls use them
    // without testing for null.
    if (m_document)
        m_document->Attach(this);
    AppChannel().Attach(this);
    // With nothing selected the spill mode is worked out without touching the document, which may
    // be null here.
    SelectNone();
    UpdateControls();
    hide();
    return true;
}

// Ends both attachments made in Create, so that no event is sent to a destroyed bar.
void CImageKeyerDlg::OnDestroy()
{
    AppChannel().Detach(this);
    if (m_document)
        m_document->Detach(this);
}

FlatButton *CImageKeyerDlg::GetButton(UINT id) const
{
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

bool CImageKeyerDlg::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    if (ui::Dialog::OnCmdMsg(id, call))
        return true;
    // Only a real command of one of the bar's buttons goes on to the view; queries, other
    // notifications and unknown ids are left unhandled.
    if (call.code != ui::CN_COMMAND || call.query || !GetButton(id))
        return false;
    ui::WndCore *view = ui::WndCore::FromWidget(parentWidget());
    const bool done = view && view->OnCmdMsg(id, call);
    // A push-like button that the view did not change back shows the view's state again.
    UpdateControls();
    return done;
}

// Offers the message to each window above the dialog, up to and including the top-level one, until
// one takes it. A bar on the way is passed over: its PreTranslateMessage calls this function and
// would walk the same parents again.
bool CImageKeyerDlg::PreTranslateForBar(QWidget *dialog, const ui::Msg &msg)
{
    for (QWidget *w = dialog->parentWidget(); w; w = w->parentWidget()) {
        ui::WndCore *window = ui::WndCore::FromWidget(w);
        if (window && !dynamic_cast<CImageKeyerDlg *>(window) && window->PreTranslateMessage(msg))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

bool CImageKeyerDlg::PreTranslateMessage(const ui::Msg &msg)
{
    return PreTranslateForBar(this, msg) || ui::Dialog::PreTranslateMessage(msg);
}

// ---- Selection ----

void CImageKeyerDlg::onSelectionChange()
{
    ImageSelectionRequestEvent request;
    // std::move is only a cast here: the listeners write their answer into `request`, which is
    // read below, so RaiseEvent has to take the event by reference.
    m_document->RaiseEvent(std::move(request));
    // Answer 1 is one image and 2 several; anything else counts as no selection, and so does a
    // single image that is missing.
    if (request.answer == 1) {
        if (m_document->IsImageMissing(request.id)) {
            SelectNone();
            return;
        }
        m_selection = 1;
        m_selectedId = request.id;
        m_selectedIds.clear();
        showOneProfile(request.id);
    } else if (request.answer == 2) {
        // Several images have no one profile to show, so the fine-tune page is cleared and only
        // the ids are kept.
        m_selection = 2;
        m_selectedId.Empty();
        m_selectedIds = request.ids;
        m_fineTune->Clear();
    } else {
        SelectNone();
        return;
    }
    RefreshSpillMode();
    UpdateControls();
}

// Only a key that is on and of the profile kind fills the fine-tune page; any other clears it, so
// that no earlier image's profile stays on show.
void CImageKeyerDlg::showOneProfile(const CString &imageId)
{
    const ChromaKeyParameters key = m_document->GetImageChromaKey(imageId);
    if (activeProfile(key))
        m_fineTune->SetProfile(key.Profile);
    else
        m_fineTune->Clear();
}

void CImageKeyerDlg::SelectNone()
{
    m_selection = 0;
    m_selectedId.Empty();
    m_selectedIds.clear();
    m_fineTune->Clear();
    RefreshSpillMode();
    UpdateControls();
}

// Leaves in m_spillMode the mode that all present images of the selection share, or -1 when they
// differ or have none. Without a keyer the previous value stays.
void CImageKeyerDlg::RefreshSpillMode()
{
    const ComPtr<IChromaKeyerTuning> keyer = keyer::TryCreateKeyer();
    if (!keyer)
        return;
    // The mode is not read from the key directly: the profile is loaded into the keyer, which is
    // then asked for it. Another kind of key, a profile that does not load or a failed query gives
    // -1. Only the method is tested, so a key that is switched off still reports its mode.
    const auto spillOf = [&](const CString &id) {
        LONG mode = -1;
        const ChromaKeyParameters key = m_document->GetImageChromaKey(id);
        if (key.Method == ChromaKeyParameters::ProfileKey && SUCCEEDED(keyer::PutProfile(keyer.get(), key.Profile)) &&
            FAILED(keyer->GetSpillReplacement(&mode)))
            mode = -1;
        return int(mode);
    };
    m_spillMode = -1;
    if (m_selection == 1) {
        if (!m_document->IsImageMissing(m_selectedId))
            m_spillMode = spillOf(m_selectedId);
    } else if (m_selection == 2) {
        // A flag marks the first image because -1 is itself a possible mode. For the modes -1 and
        // 2 the result is -1; taking -1 to mean "not set yet" would wrongly give 2.
        bool first = true;
        for (const CString &id : m_selectedIds) {
            // Missing images do not count, so the first one present sets the mode the rest are
            // compared with.
            if (m_document->IsImageMissing(id))
                continue;
            const int mode = spillOf(id);
            if (first) {
                m_spillMode = mode;
                first = false;
            } else if (mode != m_spillMode) {
                m_spillMode = -1;
                break;
            }
        }
    }
}

// Brings the whole bar in line with the shared tool state, the selection and m_spillMode. It
// changes none of these, so it can be repeated after any of them changes.
void CImageKeyerDlg::UpdateControls()
{
    const keyer::ToolState &state = keyer::GetToolState();
    GetDlgItem(IDC_RESET)->setEnabled(true);
    GetDlgItem(IDC_APPLY_MENU)->setEnabled(true);
    for (const ButtonSpec &spec : kButtons) {
        FlatButton *button = m_buttons[spec.id];
        if (spec.viewMode != -1)
            button->setChecked(state.ViewMode == spec.viewMode);
        else if (spec.operation != 0)
            button->setChecked(state.Operation == spec.operation);
    }
    // The spill-replacement button has no operation in kButtons, so its tool shows as another
    // picture instead of a check.
    const bool spillTool = state.Operation == keyer::OpPickSpill;
    const QImage spill = keyer::ButtonImage(IDC_SPILL_REPLACE, spillTool);
    m_buttons[IDC_SPILL_REPLACE]->SetImages(spill, spill, FlatButton::GreyCopy(spill));
    // The separator appears only with one of the three pages beside it.
    const bool paged = state.Operation == keyer::OpAutoCompute || state.Operation == keyer::OpFineTune || spillTool;
    GetDlgItem(IDC_SEPARATOR)->setVisible(paged);
    m_fineTune->SetSingle(m_selection == 1);
    m_autoCompute->setVisible(state.Operation == keyer::OpAutoCompute);
    m_fineTune->setVisible(state.Operation == keyer::OpFineTune);
    m_spillPage->setVisible(spillTool);
    // The pick and last commands have mode -1 and stay unchecked. Without the test for -1, both
    // would be checked whenever the selection has no common mode.
    for (QAction *action : m_spillMenu->actions())
        for (const auto &[command, mode] : kSpillItems)
            if (action->data().toUInt() == command)
                action->setChecked(mode != -1 && mode == m_spillMode);
}

// ---- Applying and reset ----

void CImageKeyerDlg::ApplyToImages(const EventKeys &ids)
{
    // The selected image is the source of the key, so with none or several selected there is
    // nothing to copy.
    if (m_selection != 1)
        return;
    const ChromaKeyParameters key = m_document->GetImageChromaKey(m_selectedId);
    // While this is set OnEvent ignores key changes, so writing many images does not refresh the
    // bar for each. The rollback restores the old value on every way out.
    const QScopedValueRollback<bool> applying(m_applying, true);
    for (const CString &id : ids)
        if (!m_document->IsImageMissing(id))
            m_document->SetImageChromaKey(id, key);
    // Closed once after the loop and not for each image, so the whole set is not split into a step
    // per image.
    m_document->CloseUndoStep();
}

// Asks through an event which images the set holds, copies the selected image's key to them, and
// then moves on or refreshes as the kind requires.
void CImageKeyerDlg::applyToSet(int kind)
{
    ImageSetRequestEvent request(kind);
    m_document->RaiseEvent(std::move(request));
    // Without a listener that answers, the ids mean nothing and no image is changed.
    if (!request.answered)
        return;
    // At the end of the images there is no next one; returning here also keeps ids.front() below
    // from reading an empty list.
    if (kind == kSetNext && request.ids.empty())
        return;
    const EventKeys ids = request.ids;
    ApplyToImages(ids);
    if (kind == kSetRest)
        return;
    // The image that has just been given the key is asked to become the selection, so that the
    // command can be repeated from image to image.
    if (kind == kSetNext)
        m_document->RaiseEvent(ImageSelectEvent(kSelectOne, ids.front(), EventKeys(), kSelectFromBar));
    RefreshSpillMode();
    UpdateControls();
}

// Needs exactly one selected image; otherwise the settings for new images stay as they are.
void CImageKeyerDlg::applyToNew()
{
    if (m_selection == 1)
        GetNewImageSettings().ChromaKey = m_document->GetImageChromaKey(m_selectedId);
}

void CImageKeyerDlg::reset()
{
    // A single image is reset without asking, several only after a yes. With no selection nothing
    // is reset and the bar is just refreshed.
    if (m_selection == 1 ||
        (m_selection == 2 && ui::AfxMessageBox(keyer::KeyerString(keyer::kResetQuestion), MB_YESNO | MB_ICONQUESTION) ==
                                 IDYES))
        ResetSelected();
    RefreshSpillMode();
    UpdateControls();
}

void CImageKeyerDlg::ResetSelected()
{
    // Silences the bar's own handler as in ApplyToImages; reset() refreshes the controls once
    // afterwards.
    const QScopedValueRollback<bool> applying(m_applying, true);
    if (m_selection == 1) {
        m_document->SetImageChromaKey(m_selectedId, ChromaKeyParameters());
    } else {
        // Default parameters replace the key of each image, and images that are missing are passed
        // over.
        for (const CString &id : m_selectedIds)
            if (!m_document->IsImageMissing(id))
                m_document->SetImageChromaKey(id, ChromaKeyParameters());
    }
    m_document->CloseUndoStep();
}

// ---- Events ----

void CImageKeyerDlg::onSample(const VARIANT &sample)
{
    const LONG colour = keyer::SampleColour(sample);
    const int operation = keyer::GetToolState().Operation;
    // A sampled colour matters only to the fine-tune and spill tools; under any other tool it is
    // dropped.
    if (operation == keyer::OpFineTune) {
        m_fineTune->SetSample(colour);
    } else if (operation == keyer::OpPickSpill) {
        // The colour is set before the page is told of a slider change, so that the change is
        // handled with the sampled colour.
        m_spillPage->SetColour(COLORREF(colour));
        m_spillPage->OnSliderChange();
    }
}

// Receives the events of both the document and the application channel, and returns 0 for each,
// handled or not.
int CImageKeyerDlg::OnEvent(EventSource *, Event &event)
{
    // The ids held belong to the job that was open, so they are dropped when a file is made,
    // opened or closed.
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event) || EventAs<FileCloseEvent>(event)) {
        SelectNone();
    } else if (EventAs<ImageSelectionChangeEvent>(event)) {
        onSelectionChange();
    } else if (EventAs<KeyerViewChange>(event)) {
        UpdateControls();
    } else if (EventAs<KeyerOpChange>(event)) {
        // The page of the newly chosen tool is set to its starting state before UpdateControls
        // shows it, so it does not appear with the values of its last use.
        switch (keyer::GetToolState().Operation) {
        case keyer::OpAutoCompute:
            m_autoCompute->ClearFactors();
            break;
        case keyer::OpFineTune:
            m_fineTune->SetSample(FineTune::kNoSample);
            break;
        case keyer::OpPickSpill:
            m_spillPage->SetColour(GetOptions().KeyerSpillSuppressColor);
            break;
        default:
            break;
        }
        UpdateControls();
    } else if (auto *sample = EventAs<KeyerSendSample>(event)) {
        // The event may carry no sample, so the pointer is tested before it is read.
        if (sample->sample)
            onSample(*sample->sample);
    } else if (auto *changed = EventAs<ImageChromaKeyChangeEvent>(event)) {
        // The change comes from the bar's own loop in ApplyToImages or ResetSelected.
        if (m_applying)
            return 0;
        // The fine-tune page reloads only for the one selected image, while the spill mode below
        // is worked out for any change, since the image may be one of several selected.
        if (m_selection == 1 && changed->id == m_selectedId)
            showOneProfile(m_selectedId);
        RefreshSpillMode();
        UpdateControls();
    }
    return 0;
}
