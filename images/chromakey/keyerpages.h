#pragma once
// The three pages of the chroma-key bar, each a child dialog over the bar's "Placeholder", each
// reporting its values on the application channel: as a preview (apply 0) while they change and for
// writing to the selected images (apply 1) on "Apply".
// - AutoCompute (778): the background and foreground factors of the automatic key, in percent.
// - FineTune (779): three sliders that scale the selected image's profile around one sampled colour
//   (outer, middle and inner shell); the swatch shows that colour keyed over dark and light checks.
//   The sliders always express a change relative to the working profile and return to 0 when let go.
// - SpillSuppressColor (781): the solid colour that replaces spill, on hue, intensity and
//   saturation strips; "Apply" also keeps it as the last solid colour.
#include "controls/widgets/ownerctl.h"
#include "images/chromakey/imagekeyerdlg.h"
#include "images/chromakey/keyerobject.h"
#include "images/percentsliderbutton.h"

#include <QImage>

#include <string>

class QSlider;

class CImageKeyerDlg::AutoCompute : public ui::Dialog {
public:
    static constexpr UINT IDD = 778;
    static constexpr UINT IDC_BACKGROUND = 3821;
    static constexpr UINT IDC_FOREGROUND = 3822;
    static constexpr UINT IDC_APPLY = 3819;
    static constexpr int kFactorLimit = 50;
    using wcSliderButton_Percent = PercentSliderButton;

    AutoCompute();
    static const ui::DialogTemplate &Template();
    bool Create(QWidget *parent) override;

    // Both factors set to 0 and shown.
    void ClearFactors();
    // The factors in percent (empty text: 0).
    int GetBackground() const;
    int GetForeground() const;
    wcSliderButton_Percent &GetEdit(UINT id) const;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    bool PreTranslateMessage(const ui::Msg &msg) override;

private:
    void raise(BYTE apply);
    wcSliderButton_Percent *m_background = nullptr;
    wcSliderButton_Percent *m_foreground = nullptr;
};

class CImageKeyerDlg::FineTune : public ui::Dialog, public COwnerCtlOwner {
public:
    static constexpr UINT IDD = 779;
    static constexpr UINT IDC_OUTER = 3823;
    static constexpr UINT IDC_MIDDLE = 3824;
    static constexpr UINT IDC_INNER = 3825;
    static constexpr UINT IDC_SWATCH = 3826;
    static constexpr UINT IDC_APPLY = 3819;
    static constexpr UINT IDC_RESET = 3820;
    static constexpr int kSliderRange = 10000;
    static constexpr LONG kNoSample = -1;
    // Swatch cells across and down, and the grey the dark cells composite over.
    static constexpr int kSwatchCells = 5;
    static constexpr int kDarkBackdrop = 64;
    static constexpr int kLightBackdrop = 255;

    struct Swatch {
        bool Valid = false;
        COLORREF Colour = 0;
        float Alpha = 0;
    };

    FineTune();
    static const ui::DialogTemplate &Template();
    bool Create(QWidget *parent) override;

    // The swatch of the working profile moved by (outer, middle, inner) around the sample; with
    // `profile` also the moved profile.
    Swatch Query(double outer, double middle, double inner, std::string *profile = nullptr) const;
    void SetProfile(const std::string &profile);
    void SetSample(LONG colour);
    // Empty profile and no sample.
    void Clear();
    void SetSingle(bool single);
    void UpdateControls();
    // The slider moving (tracking) and let go, with the three positions.
    void Track();
    void EndMove();
    void Apply();
    void Reset();

    const std::string &GetBaseProfile() const { return m_baseProfile; }
    const std::string &GetWorkingProfile() const { return m_workingProfile; }
    LONG GetSample() const { return m_sample; }
    bool IsSingle() const { return m_single; }
    bool IsModified() const { return m_modified; }
    const Swatch &GetSwatch() const { return m_swatch; }
    QSlider &GetSlider(UINT id) const;
    COwnerCtl &GetSwatchCtl() const { return *m_swatchCtl; }

    // The colour of the swatch's cell (column, row): the dark composite when column + row is even.
    static COLORREF CellColour(const Swatch &swatch, int column, int row);
    void OwnerDraw(ownerctl::Core *ctl, CDC *dc, const CRect &client, const CRect &update) override;

protected:
    void OnOK() override {}
    void OnCancel() override { Reset(); }
    bool PreTranslateMessage(const ui::Msg &msg) override;

private:
    void requery();
    void positions(double &outer, double &middle, double &inner) const;

    std::map<UINT, QSlider *> m_sliders;
    COwnerCtl *m_swatchCtl = nullptr;
    // The keyer of the queries, made at the first and kept: it reads a profile text given again once.
    mutable ComPtr<IChromaKeyerTuning> m_keyer;
    std::string m_baseProfile;
    std::string m_workingProfile;
    LONG m_sample = kNoSample;
    Swatch m_swatch;
    bool m_single = false;
    bool m_modified = false;
    bool m_settingSliders = false;
};

class CImageKeyerDlg::SpillSuppressColor : public ui::Dialog {
public:
    static constexpr UINT IDD = 781;
    static constexpr UINT IDC_HUE = 3830;
    static constexpr UINT IDC_INTENSITY = 3831;
    static constexpr UINT IDC_SATURATION = 3832;
    static constexpr UINT IDC_APPLY = 3819;
    static constexpr int kHueMinimum = -20;
    static constexpr int kHueMaximum = 380;

    // A colour strip with a thumb: an owner-drawn control whose strip is cached until its page
    // changes.
    template <class T> class CSliderCtl : public COwnerCtl {
    public:
        CSliderCtl(SpillSuppressColor *page, T minimum, T maximum, T value)
            : Minimum(minimum), Maximum(maximum), Value(value), m_page(page)
        {
        }
        // Drops the cached strip, then repaints.
        void Invalidate();
        // The strip's colour at `value`.
        virtual COLORREF GetColourAt(T value) = 0;
        bool IsStripCached() const { return m_stripValid; }

        T Minimum;
        T Maximum;
        T Value;

    protected:
        SpillSuppressColor *Page() const { return m_page; }
        void DrawCtl(CDC *dc, const CRect &client, const CRect &update) override;
        void CtlLButtonDown(UINT flags, CPoint point) override;
        void CtlLButtonUp(UINT flags, CPoint point) override;
        void CtlMouseMove(UINT flags, CPoint point) override;

    private:
        void track(CPoint point);
        SpillSuppressColor *m_page;
        QImage m_strip;
        bool m_stripValid = false;
        bool m_captured = false;
    };
    class CHueCtl;
    class CIntensityCtl;
    class CSaturationCtl;

    SpillSuppressColor();
    ~SpillSuppressColor() override;
    static const ui::DialogTemplate &Template();
    bool Create(QWidget *parent) override;

    // (Hue, Saturation, Intensity) of `colour`, shown by the strips.
    void SetColour(COLORREF colour);
    // HsvToRgb of the page's values.
    COLORREF GetColour() const;
    // The page's values from the strips (hue = strip value + 360 mod 360).
    void ReadControls();
    // A strip's value changed: every strip redrawn, the preview raised.
    void OnSliderChange();
    void Apply();

    int GetHue() const { return m_hue; }
    float GetIntensity() const { return m_intensity; }
    float GetSaturation() const { return m_saturation; }
    CSliderCtl<int> &GetHueCtl() const;
    CSliderCtl<float> &GetIntensityCtl() const;
    CSliderCtl<float> &GetSaturationCtl() const;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    bool PreTranslateMessage(const ui::Msg &msg) override;

private:
    void showValues();
    int m_hue = 0;
    float m_intensity = 1.0f;
    float m_saturation = 1.0f;
    CHueCtl *m_hueCtl = nullptr;
    CIntensityCtl *m_intensityCtl = nullptr;
    CSaturationCtl *m_saturationCtl = nullptr;
};
