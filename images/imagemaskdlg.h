#pragma once
// CImageMaskDlg (dialog 642, "Set Mask"): prepares a mask picture, a grey-level picture whose
// lightness says how opaque each part of the masked picture is. The user loads it from a picture
// file or makes a uniform one of a percentage, inverts, turns or flips it, or removes it. The
// dialog works on a copy, so the caller's mask changes only when it takes GetMask after OK.
#include "controls/widgets/ownerctl.h"
#include "imaging/include/hvz/bitmap.h"
#include "platform/com/unknown.h"
#include "platform/ui/dialogs/dialog.h"

#include <functional>

class CImageMaskDlg : public ui::Dialog, public COwnerCtlOwner {
public:
    static constexpr UINT IDD = 642;
    static constexpr UINT IDC_PREVIEW = 3242;
    static constexpr UINT IDC_LOAD = 3243;
    static constexpr UINT IDC_PERCENT = 3453;
    static constexpr UINT IDC_MAKE = 3454;
    static constexpr UINT IDC_NONE = 3248;
    static constexpr UINT IDC_INVERT = 3455;
    static constexpr UINT IDC_ROTATE_CW = 3244;
    static constexpr UINT IDC_ROTATE_CCW = 3245;
    static constexpr UINT IDC_FLIP_X = 3246;
    static constexpr UINT IDC_FLIP_Y = 3247;

    // A copy of `mask` (null: no mask) becomes the dialog's mask.
    explicit CImageMaskDlg(IBitmap *mask, QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

    // The dialog's mask; null for none. What the caller takes after OK.
    IBitmap *GetMask() const { return m_mask.get(); }
    COwnerCtl &GetPreview() const { return *m_preview; }

    void OwnerDraw(ownerctl::Core *ctl, CDC *dc, const CRect &client, const CRect &update) override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    // Ends without reading the controls again.
    void OnOK() override;

private:
    void load();
    void make();
    void none();
    void invert();
    void turn(double turns);
    void flip(bool across);
    // Runs `step`, reporting what it throws; then repaints and updates the buttons.
    void reported(const std::function<void()> &step);
    void changed();
    void updateControls();

    COwnerCtl *m_preview;
    int m_percent;
    ComPtr<IBitmap> m_mask;
};
