#pragma once
// CImageCorrectDlg (dialog bar 162, "Image Corrections"): edits the crop/scale (of the view set
// chosen in its "View" list), the fine rotation and the colour correction of the images selected in
// the images view. One image: the bar shows and sets its values. Several: the bar starts from zero
// and applies its values relative to what each image had when the selection was made. Every edit is
// written at once through the document; the bar learns the selection and the image sets to apply to
// through request events on the document's channel, which the images view answers.
#include "foundation/events/eventsource.h"
#include "model/images/colourcorrection.h"
#include "model/images/cropscale.h"
#include "platform/ui/dialogs/dialogbar.h"
#include "platform/ui/window/menus.h"

#include <array>
#include <map>
#include <vector>

class CMenuList;
class CTheDocument;
class FlatButton;
class wcSliderButton;

class CImageCorrectDlg : public ui::DialogBar, public EventSink {
public:
    static constexpr UINT IDD = 162;
    // Controls.
    static constexpr UINT IDC_VIEW_LIST = 1634;
    static constexpr UINT IDC_VIEW_MENU = 1635;
    static constexpr UINT IDC_SIZE = 1603;
    static constexpr UINT IDC_X_OFFSET = 1605;
    static constexpr UINT IDC_Y_OFFSET = 1607;
    static constexpr UINT IDC_CROP_RESET = 1602;
    static constexpr UINT IDC_CROP_MENU = 1628;
    static constexpr UINT IDC_ROTATION = 1630;
    static constexpr UINT IDC_ROTATION_RESET = 1632;
    static constexpr UINT IDC_ROTATION_MENU = 1633;
    static constexpr UINT IDC_INTENSITY = 1609;
    static constexpr UINT IDC_CONTRAST = 1611;
    static constexpr UINT IDC_SATURATION = 1626;
    static constexpr UINT IDC_RED = 1613;
    static constexpr UINT IDC_GREEN = 1615;
    static constexpr UINT IDC_BLUE = 1617;
    static constexpr UINT IDC_COLOUR_RESET = 1601;
    static constexpr UINT IDC_COLOUR_MENU = 1629;
    // Commands of the bar's menus.
    static constexpr UINT ID_VIEW_ADD = 33028;
    static constexpr UINT ID_VIEW_REMOVE = 33029;
    static constexpr UINT ID_VIEW_RENAME = 33030;
    static constexpr UINT ID_CROP_NEXT = 35441;
    static constexpr UINT ID_CROP_REST = 35272;
    static constexpr UINT ID_CROP_ALL = 35273;
    static constexpr UINT ID_CROP_NEW = 35274;
    static constexpr UINT ID_ROTATION_NEXT = 35426;
    static constexpr UINT ID_ROTATION_REST = 35427;
    static constexpr UINT ID_ROTATION_ALL = 35428;
    static constexpr UINT ID_COLOUR_NEXT = 35442;
    static constexpr UINT ID_COLOUR_REST = 35276;
    static constexpr UINT ID_COLOUR_ALL = 35277;
    static constexpr UINT ID_COLOUR_NEW = 35278;

    // The values of one image when a multiple selection was made.
    struct ORIGINAL {
        CImageCropScale crop;
        ColourCorrection correction;
        int rotation = 0; // tenths of a degree
    };

    explicit CImageCorrectDlg(CTheDocument *document);
    ~CImageCorrectDlg() override;

    static const ui::DialogTemplate &Template();
    // The frame's "Adjust" popup and its keys: each puts the focus into one of the bar's edits.
    static ui::MenuItems AdjustPopup();
    static ui::AcceleratorTable AdjustAccelerators();

    // 0 nothing selected, 1 one image, 2 several.
    int GetSelectionMode() const { return m_selectionMode; }
    const CString &GetCurrentImage() const { return m_currentImage; }
    const CString &GetViewSetId() const { return m_viewSetId; }
    bool IsValuesEnabled() const { return m_enabled; }
    bool IsViewMenuEnabled() const { return m_viewMenuEnabled; }
    const ORIGINAL *GetOriginal(const CString &imageId) const;
    wcSliderButton &GetEdit(UINT id) const;
    CMenuList &GetViewList() const { return *m_viewList; }

    int OnEvent(EventSource *source, Event &event) override;
    // Key-downs in the bar: offered as MessageEvent first, then the letter keys move the focus.
    bool PreTranslateMessage(const ui::Msg &msg) override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    enum Group { GroupCrop, GroupRotation, GroupColour };
    struct EditSpec;
    static const std::array<EditSpec, 10> &Edits();

    // Selection.
    void showSelection();
    void showOne(const CString &imageId);
    void showSeveral(const std::vector<CString> &imageIds);
    void showNothing();
    void showGroup(Group group, const CString &imageId);
    void resetValues();
    void setEnabled(bool enabled);

    // Values in the edits.
    int value(UINT id) const;
    void setValue(UINT id, int value);
    bool readCorrection(ColourCorrection &steps) const;
    bool readCrop(CImageCropScale &crop) const;
    int targetRotation() const;

    // Writing.
    void edited(Group group);
    void applyCorrection();
    void applyCrop();
    void applyRotation();
    void reset(Group group);
    void applyToSet(Group group, int kind);
    void applyToNew(Group group);
    void keypad(int channel, int amount);
    void focusEdit(UINT id);

    // View sets.
    void fillViewList(const CString &wantedId);
    void viewSetChanged();
    void addViewSet();
    void removeViewSet();
    void renameViewSet();

    CTheDocument *m_document;
    CMenuList *m_viewList = nullptr;
    std::map<UINT, wcSliderButton *> m_edits;
    std::vector<FlatButton *> m_buttons;
    int m_selectionMode = 0;
    CString m_currentImage;
    std::vector<CString> m_selectedImages;
    std::map<CString, ORIGINAL> m_originals;
    CString m_viewSetId;
    CString m_viewSetName;
    bool m_applying = false;
    bool m_filling = false;
    bool m_enabled = false;
    bool m_viewMenuEnabled = false;
};
