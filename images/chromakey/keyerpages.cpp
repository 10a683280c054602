// The chroma-key bar's pages: auto compute, fine tune and the spill colour.
#include "images/chromakey/keyerpages.h"

#include "controls/appchannel.h"
#include "controls/options/options.h"
#include "controls/widgets/colourstrip.h"
#include "foundation/events/events.h"
#include "images/chromakey/keyercolours.h"
#include "images/chromakey/keyerobject.h"
#include "images/percentbar.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

using K = ui::ControlKind;
constexpr UINT kTab = WS_TABSTOP;
// Shared by all the labels, so a label cannot be looked up by id; FineTune::UpdateControls finds
// its labels by position instead.
constexpr UINT kNoId = 0xFFFF;
const CString kTrackbarClass("msctls_trackbar32");
const CString kOwnerClass("hvzOwnerCtl");

// Takes a temporary, which lives until Broadcast returns, so callers can build the event in the
// call itself.
void raiseOnApp(Event &&event)
{
    AppChannel().Broadcast(event);
}

// The low word of the dialog base units is the horizontal one, in pixels. The colour strips take
// their side margins and thumb width from it, in drawing and in hit-testing alike.
int dialogBaseX()
{
    constexpr int kLowWord = 0xFFFF;
    return int(ui::GetDialogBaseUnits() & kLowWord);
}

} // namespace

// ---- Auto compute ----

CImageKeyerDlg::AutoCompute::AutoCompute() : ui::Dialog(&Template())
{
    // Each edit of a factor raises the values with apply 0, and the button raises the same values
    // with apply 1.
    OnEnChange(IDC_BACKGROUND, [this] { raise(0); });
    OnEnChange(IDC_FOREGROUND, [this] { raise(0); });
    OnBnClicked(IDC_APPLY, [this] { raise(1); });
}

const ui::DialogTemplate &CImageKeyerDlg::AutoCompute::Template()
{
    // As wide as its controls with the margin of its left edge: "Apply" ends at 182.
    static const ui::DialogTemplate tpl{IDD,
                                        CString(),
                                        184,
                                        22,
                                        CString("MS Shell Dlg 2"),
                                        8,
                                        true,
                                        false,
                                        {
                                            {kNoId, K::Static, CString("BG factor"), 2, 7, 34, 8, SS_LEFT},
                                            {IDC_BACKGROUND, K::Edit, CString(), 36, 5, 36, 12, kTab | ES_AUTOHSCROLL},
                                            {kNoId, K::Static, CString("FG factor"), 78, 7, 34, 8, SS_LEFT},
                                            {IDC_FOREGROUND, K::Edit, CString(), 112, 5, 36, 12, kTab | ES_AUTOHSCROLL},
                                            {IDC_APPLY, K::PushButton, CString("Apply"), 152, 5, 30, 12, kTab},
                                        }};
    return tpl;
}

bool CImageKeyerDlg::AutoCompute::Create(QWidget *parent)
{
    setParent(parent);
    // The controls have to be built before Subclass can put the percent edits in the place of the
    // template's plain ones.
    EnsureBuilt();
    m_background = new wcSliderButton_Percent;
    m_foreground = new wcSliderButton_Percent;
    ui::Subclass(this, IDC_BACKGROUND, m_background);
    ui::Subclass(this, IDC_FOREGROUND, m_foreground);
    for (wcSliderButton_Percent *edit : {m_background, m_foreground})
        edit->SetRange(-kFactorLimit, kFactorLimit, true);
    ClearFactors();
    return true;
}

// Needs the edits that Create makes; call it only after Create.
void CImageKeyerDlg::AutoCompute::ClearFactors()
{
    m_background->SetValue(0, true);
    m_foreground->SetValue(0, true);
}

// Parses the text now in the box, so an event raised while the user is typing carries what has
// been typed so far.
int CImageKeyerDlg::AutoCompute::GetBackground() const
{
    return m_background->ParseValue(m_background->GetWindowText());
}

int CImageKeyerDlg::AutoCompute::GetForeground() const
{
    return m_foreground->ParseValue(m_foreground->GetWindowText());
}

// Any id other than IDC_BACKGROUND yields the foreground edit.
CImageKeyerDlg::AutoCompute::wcSliderButton_Percent &CImageKeyerDlg::AutoCompute::GetEdit(UINT id) const
{
    return id == IDC_BACKGROUND ? *m_background : *m_foreground;
}

void CImageKeyerDlg::AutoCompute::raise(BYTE apply)
{
    // Change notifications can arrive before Create has assigned both edits; the getters below
    // would then dereference null.
    if (!m_background || !m_foreground)
        return;
    // The event takes the foreground factor first, the reverse of the order on the page. Both are
    // turned from percent into fractions.
    raiseOnApp(KeyerAutoComputeValues(float(GetForeground() / double(kPercent)),
                                      float(GetBackground() / double(kPercent)), apply));
}

bool CImageKeyerDlg::AutoCompute::PreTranslateMessage(const ui::Msg &msg)
{
    return PreTranslateForBar(this, msg) || ui::Dialog::PreTranslateMessage(msg);
}

// ---- Fine tune ----

CImageKeyerDlg::FineTune::FineTune() : ui::Dialog(&Template())
{
    OnBnClicked(IDC_APPLY, [this] { Apply(); });
    OnBnClicked(IDC_RESET, [this] { Reset(); });
}

const ui::DialogTemplate &CImageKeyerDlg::FineTune::Template()
{
    constexpr int kSliderW = 70;
    // Each label must stay directly before its slider in this list, because UpdateControls enables
    // or disables the child in front of a slider as its label.
    static const ui::DialogTemplate tpl{
        IDD,
        CString(),
        316,
        24,
        CString("MS Shell Dlg 2"),
        8,
        true,
        false,
        {
            {kNoId, K::Static, CString("Outer shell (spill)"), 2, 1, kSliderW, 8, SS_LEFT},
            {IDC_OUTER, K::Custom, CString(), 2, 10, kSliderW, 12, kTab, kTrackbarClass},
            {kNoId, K::Static, CString("Middle shell (trans)"), 76, 1, kSliderW, 8, SS_LEFT},
            {IDC_MIDDLE, K::Custom, CString(), 76, 10, kSliderW, 12, kTab, kTrackbarClass},
            {kNoId, K::Static, CString("Inner shell (detail)"), 150, 1, kSliderW, 8, SS_LEFT},
            {IDC_INNER, K::Custom, CString(), 150, 10, kSliderW, 12, kTab, kTrackbarClass},
            {IDC_SWATCH, K::Custom, CString(), 224, 2, 20, 20, 0, kOwnerClass},
            {IDC_APPLY, K::PushButton, CString("Apply"), 250, 5, 30, 12, kTab},
            {IDC_RESET, K::PushButton, CString("Reset"), 284, 5, 30, 12, kTab},
        }};
    return tpl;
}

bool CImageKeyerDlg::FineTune::Create(QWidget *parent)
{
    setParent(parent);
    // The template names this window class for the swatch, so it is registered before EnsureBuilt
    // creates the controls.
    RegisterOwnerCtlClass();
    EnsureBuilt();
    for (const UINT id : {IDC_OUTER, IDC_MIDDLE, IDC_INNER}) {
        auto *slider = new QSlider(Qt::Horizontal);
        ui::Subclass(this, id, slider);
        // Range and value are set before the signals are connected, so the set-up itself raises no
        // events.
        slider->setRange(-kSliderRange, kSliderRange);
        slider->setValue(0);
        m_sliders[id] = slider;
        // A drag previews on each move and commits once, on release.
        connect(slider, &QSlider::sliderMoved, this, [this] { Track(); });
        connect(slider, &QSlider::sliderReleased, this, [this] { EndMove(); });
        // Keys and clicks on the track move the slider in steps: each step ends the move at once.
        connect(slider, &QSlider::valueChanged, this, [this, slider] {
            // Skips the zeroing done by EndMove, which would otherwise start another commit from
            // within the first, and drags, which the two signals above already report.
            if (m_settingSliders || slider->isSliderDown())
                return;
            Track();
            EndMove();
        });
    }
    m_swatchCtl = new COwnerCtl(this);
    m_swatchCtl->SubclassOwnerCtl(IDC_SWATCH, this);
    requery();
    UpdateControls();
    return true;
}

// An id that is not one of the three sliders makes at() throw.
QSlider &CImageKeyerDlg::FineTune::GetSlider(UINT id) const
{
    return *m_sliders.at(id);
}

// Asks the keyer what the sample looks like when the working profile is tuned by the three
// offsets, without changing the working profile. With no sample, no keyer or a failed Tune the
// swatch comes back invalid and `profile` is left as it was.
CImageKeyerDlg::FineTune::Swatch CImageKeyerDlg::FineTune::Query(double outer, double middle, double inner,
                                                               std::string *profile) const
{
    Swatch swatch;
    if (m_sample == kNoSample)
        return swatch;
    // Made on first need and kept for later queries; if it cannot be had, the next query tries
    // again.
    if (!m_keyer)
        m_keyer = keyer::TryCreateKeyer();
    if (!m_keyer)
        return swatch;
    // Put in afresh for each query, because Tune alters the profile the keyer holds. Each step of
    // a drag is thus measured from the same working profile and the steps do not add up.
    keyer::PutProfile(m_keyer.get(), m_workingProfile);
    const Variant colour{int32_t(m_sample)};
    swatch.Valid = SUCCEEDED(m_keyer->Tune(colour, outer, middle, inner, &swatch.Colour, &swatch.Alpha));
    if (swatch.Valid && profile)
        *profile = keyer::TakeProfile(m_keyer.get());
    return swatch;
}

// Zero offsets show the sample under the working profile as it stands.
void CImageKeyerDlg::FineTune::requery()
{
    m_swatch = Query(0, 0, 0);
    if (m_swatchCtl)
        m_swatchCtl->RedrawCtl();
}

// Divides by the slider range, so each offset lies between -1 and 1, with 0 at the centre.
void CImageKeyerDlg::FineTune::positions(double &outer, double &middle, double &inner) const
{
    // The thumb's position: while it is dragged the value follows only after the move is reported.
    outer = GetSlider(IDC_OUTER).sliderPosition() / double(kSliderRange);
    middle = GetSlider(IDC_MIDDLE).sliderPosition() / double(kSliderRange);
    inner = GetSlider(IDC_INNER).sliderPosition() / double(kSliderRange);
}

// The base profile is what Reset goes back to; the working profile is what slider moves build on.
// Both start out equal here, and the sample is kept. Listeners are told with apply 0, so this is a
// preview and not a write.
void CImageKeyerDlg::FineTune::SetProfile(const std::string &profile)
{
    m_baseProfile = m_workingProfile = profile;
    m_modified = false;
    requery();
    UpdateControls();
    raiseOnApp(TmpKeyer(m_workingProfile, 0));
}

// A new sample discards any tuning not yet applied by going back to the base profile. SetProfile
// still queries with the old sample, so the swatch and the controls are brought up to date again
// once the new one is stored.
void CImageKeyerDlg::FineTune::SetSample(LONG colour)
{
    SetProfile(m_baseProfile);
    m_sample = colour;
    m_modified = false;
    requery();
    UpdateControls();
}

// The sample goes first, so that the query inside SetProfile finds none and leaves the swatch
// invalid and the sliders disabled.
void CImageKeyerDlg::FineTune::Clear()
{
    m_sample = kNoSample;
    SetProfile(std::string());
}

void CImageKeyerDlg::FineTune::SetSingle(bool single)
{
    if (single == m_single)
        return;
    m_single = single;
    UpdateControls();
}

// Sliders need a single selected image and a sample; Apply and Reset also need a finished move
// since the profile was last set.
void CImageKeyerDlg::FineTune::UpdateControls()
{
    const bool sliders = m_single && m_sample != kNoSample;
    for (const auto &entry : m_sliders) {
        entry.second->setEnabled(sliders);
        // The slider's label is the control before it.
        const QList<QWidget *> children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        // The index is -1 for a slider that is not a direct child and 0 for one with nothing
        // before it; neither has a label to change.
        const int at = children.indexOf(entry.second);
        if (at > 0)
            children[at - 1]->setEnabled(sliders);
    }
    GetDlgItem(IDC_APPLY)->setEnabled(sliders && m_modified);
    GetDlgItem(IDC_RESET)->setEnabled(sliders && m_modified);
}

// Preview during a move: the swatch and the event show the tuned result, while the working profile
// stays put until EndMove.
void CImageKeyerDlg::FineTune::Track()
{
    double outer, middle, inner;
    positions(outer, middle, inner);
    std::string moved;
    m_swatch = Query(outer, middle, inner, &moved);
    m_swatchCtl->RedrawCtl();
    raiseOnApp(TmpKeyer(moved, 0));
}

// Turns a move into the new starting point: the tuned profile becomes the working one and the
// sliders return to the centre, so the next move adds to this one. The positions must be read
// before the sliders are zeroed.
void CImageKeyerDlg::FineTune::EndMove()
{
    double outer, middle, inner;
    positions(outer, middle, inner);
    m_modified = true;
    std::string moved;
    Query(outer, middle, inner, &moved);
    m_workingProfile = moved;
    // setValue emits valueChanged; the flag keeps that handler from treating the return to the
    // centre as another move.
    m_settingSliders = true;
    for (const auto &entry : m_sliders)
        entry.second->setValue(0);
    m_settingSliders = false;
    requery();
    UpdateControls();
    raiseOnApp(TmpKeyer(m_workingProfile, 0));
}

// Sends the working profile with apply 1. The base profile and the modified flag stay as they are
// until SetProfile is called again.
void CImageKeyerDlg::FineTune::Apply()
{
    raiseOnApp(TmpKeyer(m_workingProfile, 1));
}

// Returns to the profile last given to SetProfile, dropping all moves since, however many there
// were.
void CImageKeyerDlg::FineTune::Reset()
{
    SetProfile(m_baseProfile);
    m_modified = false;
    UpdateControls();
    raiseOnApp(TmpKeyer(m_baseProfile, 0));
}

// Blends the colour over a two-tone checkerboard so that its transparency can be seen. Alpha 1
// gives the plain colour and alpha 0 the bare backdrop; a channel of 200 at alpha 0.25 over a
// backdrop of 100 would give 50 + 75 = 125.
COLORREF CImageKeyerDlg::FineTune::CellColour(const Swatch &swatch, int column, int row)
{
    const int backdrop = (column + row) % 2 == 0 ? kDarkBackdrop : kLightBackdrop;
    const float a = swatch.Alpha;
    const auto mix = [&](int channel) { return BYTE(int(channel * a + backdrop * (1 - a))); };
    return RGB(mix(GetRValue(swatch.Colour)), mix(GetGValue(swatch.Colour)), mix(GetBValue(swatch.Colour)));
}

void CImageKeyerDlg::FineTune::OwnerDraw(ownerctl::Core *, CDC *dc, const CRect &client, const CRect &)
{
    const CRect inner(client.left + 1, client.top + 1, client.right - 1, client.bottom - 1);
    if (!m_swatch.Valid) {
        dc->FillSolidRect(inner, GetSysColor(COLOR_BTNFACE));
    } else {
        const int w = client.Width();
        const int h = client.Height();
        for (int row = 0; row < kSwatchCells; ++row)
            for (int column = 0; column < kSwatchCells; ++column) {
                // A cell's right edge is computed just like the next cell's left edge, so rounding
                // leaves no gaps or overlaps. The first cell starts at 1 and the last ends at w -
                // 1, which leaves one pixel all round for the border.
                const int left = column * (w - 2) / kSwatchCells + 1;
                const int right = (column + 1) * (w - 2) / kSwatchCells + 1;
                const int top = row * (h - 2) / kSwatchCells + 1;
                const int bottom = (row + 1) * (h - 2) / kSwatchCells + 1;
                dc->FillSolidRect(CRect(client.left + left, client.top + top, client.left + right, client.top + bottom),
                                  CellColour(m_swatch, column, row));
            }
    }
    // Shadow at the top and left with highlight at the bottom and right makes the swatch look
    // sunken.
    dc->Draw3dRect(client, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

bool CImageKeyerDlg::FineTune::PreTranslateMessage(const ui::Msg &msg)
{
    return PreTranslateForBar(this, msg) || ui::Dialog::PreTranslateMessage(msg);
}

// ---- Spill colour strips ----

class CImageKeyerDlg::SpillSuppressColor::CHueCtl : public CSliderCtl<int> {
public:
    explicit CHueCtl(SpillSuppressColor *page) : CSliderCtl<int>(page, kHueMinimum, kHueMaximum, kHueMinimum) {}
    COLORREF GetColourAt(int hue) override
    {
        // Brings the page's colour up to date from the controls, since OnSliderChange asks for a
        // redraw before it calls ReadControls itself.
        Page()->ReadControls();
        const keyer::Hsv hsv = keyer::RgbToHsv(Page()->GetColour());
        return keyer::HsvToRgb(hue, hsv.Saturation, hsv.Value);
    }
};

class CImageKeyerDlg::SpillSuppressColor::CIntensityCtl : public CSliderCtl<float> {
public:
    explicit CIntensityCtl(SpillSuppressColor *page) : CSliderCtl<float>(page, 0, 1, 1) {}
    COLORREF GetColourAt(float value) override
    {
        // Hue and saturation come from the page's current colour, so the strip runs from black at
        // 0 to that colour at full intensity.
        const keyer::Hsv hsv = keyer::RgbToHsv(Page()->GetColour());
        return keyer::HsvToRgb(hsv.Hue, hsv.Saturation, value);
    }
};

class CImageKeyerDlg::SpillSuppressColor::CSaturationCtl : public CSliderCtl<float> {
public:
    explicit CSaturationCtl(SpillSuppressColor *page) : CSliderCtl<float>(page, 0, 1, 1) {}
    COLORREF GetColourAt(float value) override
    {
        const keyer::Hsv hsv = keyer::RgbToHsv(Page()->GetColour());
        // A grey has no hue, and RgbToHsv reports 0 for it, which would paint the strip in reds.
        // The whole strip shows the grey instead.
        if (hsv.Saturation == 0) {
            const BYTE grey = BYTE(int(hsv.Value * 255));
            return RGB(grey, grey, grey);
        }
        return keyer::HsvToRgb(hsv.Hue, value, hsv.Value);
    }
};

template <class T> void CImageKeyerDlg::SpillSuppressColor::CSliderCtl<T>::Invalidate()
{
    // A strip's colours depend on the other two values, so its cached image must be dropped when
    // any of them changes; RedrawCtl alone would paint the old image again.
    m_stripValid = false;
    RedrawCtl();
}

template <class T>
void CImageKeyerDlg::SpillSuppressColor::CSliderCtl<T>::DrawCtl(CDC *dc, const CRect &client, const CRect &)
{
    dc->FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    const int base = dialogBaseX();
    // Half a thumb's width is left free on each side, so the thumb can be centred on either end of
    // the strip. With a base of 8 the inset is 5 and, after the black frame, the strip starts 6
    // pixels in.
    const int insetX = base / 2 + 1;
    const CRect black(client.left + insetX, client.top + 1, client.right - insetX, client.bottom - 1);
    dc->FillSolidRect(black, 0);
    const CRect strip(black.left + 1, black.top + 1, black.right - 1, black.bottom - 1);
    const int w = strip.Width();
    const int h = strip.Height();
    if (w <= 0 || h <= 0)
        return;
    // The strip is recomputed only after Invalidate or a change of size. Colour varies along x
    // alone, so GetColourAt is called once per column.
    if (!m_stripValid || m_strip.width() != w || m_strip.height() != h) {
        QImage drawn(w, h, QImage::Format_RGB32);
        for (int x = 0; x < w; ++x) {
            const COLORREF c = GetColourAt(T(Minimum + (Maximum - Minimum) * x / w));
            const QRgb rgb = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
            for (int y = 0; y < h; ++y)
                drawn.setPixel(x, y, rgb);
        }
        m_strip = drawn;
        m_stripValid = true;
    }
    const int thumbWidth = base;
    // The inverse of the mapping in track: on a strip 100 pixels wide, a value of 0.5 in a 0 to 1
    // range centres the thumb 50 pixels from its left end.
    const int left = int((Value - Minimum) * w / (Maximum - Minimum)) + strip.left - thumbWidth / 2;
    DrawColourStrip(*dc, m_strip, strip, left, thumbWidth);
}

template <class T> void CImageKeyerDlg::SpillSuppressColor::CSliderCtl<T>::track(CPoint point)
{
    const CRect client = GetClientRect();
    // Must match the strip's position in DrawCtl: half the base, one pixel of inset and one of
    // frame. If the two differ, the thumb no longer sits under the pointer.
    const int left = client.left + dialogBaseX() / 2 + 2;
    const int width = client.Width() - 2 * (dialogBaseX() / 2 + 2);
    if (width <= 0)
        return;
    // Clamping lets a drag run past the ends. With left 6 and width 100 in a 0 to 1 range, x = 56
    // gives 0.5 and x = 0 gives -0.06, held at 0.
    const T value = std::clamp(T(Minimum + (point.x - left) * (Maximum - Minimum) / width), Minimum, Maximum);
    if (value == Value)
        return;
    // Stored before the page is told, because OnSliderChange reads the value back from the
    // control.
    Value = value;
    m_page->OnSliderChange();
}

template <class T> void CImageKeyerDlg::SpillSuppressColor::CSliderCtl<T>::CtlLButtonDown(UINT, CPoint point)
{
    // Moves count only between a press and its release; the press itself already sets the value.
    m_captured = true;
    track(point);
}

template <class T> void CImageKeyerDlg::SpillSuppressColor::CSliderCtl<T>::CtlMouseMove(UINT, CPoint point)
{
    if (m_captured)
        track(point);
}

template <class T> void CImageKeyerDlg::SpillSuppressColor::CSliderCtl<T>::CtlLButtonUp(UINT, CPoint point)
{
    if (!m_captured)
        return;
    // The release point still counts as a last move, while a release without a press was turned
    // away above.
    m_captured = false;
    track(point);
}

// ---- Spill colour page ----

CImageKeyerDlg::SpillSuppressColor::SpillSuppressColor() : ui::Dialog(&Template())
{
    OnBnClicked(IDC_APPLY, [this] { Apply(); });
}

CImageKeyerDlg::SpillSuppressColor::~SpillSuppressColor() = default;

const ui::DialogTemplate &CImageKeyerDlg::SpillSuppressColor::Template()
{
    constexpr int kStripW = 70;
    // The strips have no tab stop, as they respond to the mouse; Tab reaches only Apply.
    static const ui::DialogTemplate tpl{IDD,
                                        CString(),
                                        260,
                                        24,
                                        CString("MS Shell Dlg 2"),
                                        8,
                                        true,
                                        false,
                                        {
                                            {kNoId, K::Static, CString("Hue"), 2, 1, kStripW, 8, SS_LEFT},
                                            {IDC_HUE, K::Custom, CString(), 2, 10, kStripW, 12, 0, kOwnerClass},
                                            {kNoId, K::Static, CString("Intensity"), 76, 1, kStripW, 8, SS_LEFT},
                                            {IDC_INTENSITY, K::Custom, CString(), 76, 10, kStripW, 12, 0, kOwnerClass},
                                            {kNoId, K::Static, CString("Saturation"), 150, 1, kStripW, 8, SS_LEFT},
                                            {IDC_SATURATION, K::Custom, CString(), 150, 10, kStripW, 12, 0, kOwnerClass},
                                            {IDC_APPLY, K::PushButton, CString("Apply"), 226, 7, 30, 12, kTab},
                                        }};
    return tpl;
}

bool CImageKeyerDlg::SpillSuppressColor::Create(QWidget *parent)
{
    setParent(parent);
    RegisterOwnerCtlClass();
    EnsureBuilt();
    m_hueCtl = new CHueCtl(this);
    m_intensityCtl = new CIntensityCtl(this);
    m_saturationCtl = new CSaturationCtl(this);
    // The strip objects attach to controls built by EnsureBuilt. The getters and SetColour
    // dereference them, so Create has to come first.
    m_hueCtl->SubclassOwnerCtl(IDC_HUE, this);
    m_intensityCtl->SubclassOwnerCtl(IDC_INTENSITY, this);
    m_saturationCtl->SubclassOwnerCtl(IDC_SATURATION, this);
    return true;
}

CImageKeyerDlg::SpillSuppressColor::CSliderCtl<int> &CImageKeyerDlg::SpillSuppressColor::GetHueCtl() const
{
    return *m_hueCtl;
}

CImageKeyerDlg::SpillSuppressColor::CSliderCtl<float> &CImageKeyerDlg::SpillSuppressColor::GetIntensityCtl() const
{
    return *m_intensityCtl;
}

CImageKeyerDlg::SpillSuppressColor::CSliderCtl<float> &CImageKeyerDlg::SpillSuppressColor::GetSaturationCtl() const
{
    return *m_saturationCtl;
}

// Built from the page's stored values, not the controls, so it is current only after ReadControls
// or SetColour.
COLORREF CImageKeyerDlg::SpillSuppressColor::GetColour() const
{
    return keyer::HsvToRgb(m_hue, m_saturation, m_intensity);
}

void CImageKeyerDlg::SpillSuppressColor::ReadControls()
{
    constexpr int kDegrees = 360;
    // Brings the control's hue into 0 to 359: -30 becomes 330 and 360 becomes 0.
    m_hue = (m_hueCtl->Value + kDegrees) % kDegrees;
    m_intensity = m_intensityCtl->Value;
    m_saturation = m_saturationCtl->Value;
}

// Shows a colour without raising an event, since the values are set directly and not through
// track. A grey sets the hue to 0.
void CImageKeyerDlg::SpillSuppressColor::SetColour(COLORREF colour)
{
    const keyer::Hsv hsv = keyer::RgbToHsv(colour);
    m_hue = hsv.Hue;
    m_saturation = float(hsv.Saturation);
    m_intensity = float(hsv.Value);
    showValues();
}

void CImageKeyerDlg::SpillSuppressColor::showValues()
{
    // All three values are written before the first Invalidate. Painting the hue strip reads every
    // control back into the page, so a redraw halfway through would mix old and new values.
    m_hueCtl->Value = m_hue;
    m_intensityCtl->Value = m_intensity;
    m_saturationCtl->Value = m_saturation;
    m_hueCtl->Invalidate();
    m_intensityCtl->Invalidate();
    m_saturationCtl->Invalidate();
}

// One moved slider recolours all three strips, because each is drawn from the page's colour. The
// event carries apply 0, a preview.
void CImageKeyerDlg::SpillSuppressColor::OnSliderChange()
{
    m_hueCtl->Invalidate();
    m_intensityCtl->Invalidate();
    m_saturationCtl->Invalidate();
    ReadControls();
    raiseOnApp(KeyerSpillSuppressColorValues(GetColour(), 0));
}

void CImageKeyerDlg::SpillSuppressColor::Apply()
{
    const COLORREF colour = GetColour();
    raiseOnApp(KeyerSpillSuppressColorValues(colour, 1));
    // The colour is remembered in the options only when applied; previews leave the stored one
    // alone.
    GetOptions().KeyerSpillSuppressColor = colour;
}

bool CImageKeyerDlg::SpillSuppressColor::PreTranslateMessage(const ui::Msg &msg)
{
    return PreTranslateForBar(this, msg) || ui::Dialog::PreTranslateMessage(msg);
}
