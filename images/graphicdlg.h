#pragma once
// CGraphicDlg (dialog 622, "Graphic value"): shows the graphic of a graphic detail field, loads
// another from a file, sets its transparency (a colour picked on the preview, or a mask picture),
// edits it with the external image editor, or empties it. It works on copies of the caller's
// pictures, so Cancel leaves the caller's value untouched.
#include "controls/widgets/ownerctl.h"
#include "model/graphics/graphicvalue.h"
#include "platform/ui/dialogs/dialog.h"

class CGraphicDlg : public ui::Dialog, public COwnerCtlOwner {
public:
    static constexpr UINT IDD = 622;
    static constexpr UINT IDC_PREVIEW = 3157;
    static constexpr UINT IDC_SELECT_FILE = 3160;
    static constexpr UINT IDC_NAME = 3163;
    static constexpr UINT IDC_PICK_NOTE = 3159;
    static constexpr UINT IDC_MASK_FILE = 3252;
    static constexpr UINT IDC_NO_MASK = 3158;
    static constexpr UINT IDC_EDIT = 3162;
    static constexpr UINT IDC_EMPTY = 3161;

    enum Kind { KindEmpty = 0, KindRaster = 1, KindVector = 2 };

    // Copies of `graphic`'s pictures; its path and name.
    explicit CGraphicDlg(const CGraphicFile &graphic, QWidget *parent = nullptr);
    ~CGraphicDlg() override;

    static const ui::DialogTemplate &Template();

    // After OK: the user emptied the graphic.
    bool IsEmpty() const { return m_kind == KindEmpty; }
    // The result: a raster value with its colour (a mask dropped) or mask, a vector value, or the
    // empty value; the key is all zero.
    void GetGraphicValue(CGraphicValue &value) const;
    const CString &GetGraphicName() const { return m_name; }

    int GetKind() const { return m_kind; }
    const CString &GetPath() const { return m_path; }
    bool IsChanged() const { return m_changed; }
    IBitmap *GetPicture() const { return m_picture.get(); }
    IBitmap *GetMask() const { return m_mask.get(); }
    LONG GetTransparencyColour() const { return m_transparencyColour; }
    COwnerCtl &GetPreview() const { return *m_preview; }
    // Where the picture is drawn in a preview of `client`.
    CRect GetPictureRect(const CRect &client) const;

    void OwnerDraw(ownerctl::Core *ctl, CDC *dc, const CRect &client, const CRect &update) override;
    // A colour pick on the picture.
    void OwnerLButtonDown(ownerctl::Core *ctl, UINT flags, CPoint point) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void setRaster(IBitmap *picture, LONG colour, IBitmap *mask, bool copy);
    void setVector(IGraphic *vector, bool copy);
    void freePreviewDib();
    // The picture scaled to `size` as a packed 24-bit DIB; false when it cannot be made.
    bool makePreviewDib(const CSize &size);
    void selectFile();
    void maskFile();
    void noMask();
    void edit();
    void empty();
    void changed();
    void updateControls();

    COwnerCtl *m_preview;
    int m_kind = KindEmpty;
    CString m_path;
    CString m_name;
    bool m_changed = false;
    ComPtr<IBitmap> m_picture;
    HGLOBAL m_previewDib = nullptr;
    LONG m_transparencyColour = -1;
    ComPtr<IBitmap> m_mask;
    ComPtr<IGraphic> m_vector;
};
