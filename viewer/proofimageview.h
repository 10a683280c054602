#pragma once
// CProofImageView: the viewer's one child window. It holds the loaded picture, paints it over grey
// through an off-screen context (proofmemdc.h, proofpaint.h) and carries the Load command. A paint
// of the whole window keeps its result; a repaint while nothing it depends on changed copies from
// it instead of converting the picture again.
#include "imaging/include/hvz/bitmap.h"
#include "platform/com/unknown.h"
#include "platform/ui/window/wnd.h"
#include "viewer/viewersettings.h"

#include <QImage>
#include <QSize>

class CProofImageView : public ui::Wnd {
public:
    explicit CProofImageView(QWidget *parent = nullptr);

    // Replaces the picture by a new picture object loaded from `path` (the previous one is released)
    // and repaints. A file that does not load leaves no picture. Raises _com_error when no picture
    // object can be made.
    void LoadPicture(const CString &path);
    bool HasPicture() const { return bool(m_picture); }
    // Repaints the whole window from scratch (after a settings change).
    void Refresh();

protected:
    int OnCreate() override;
    void OnPaint() override;

private:
    void onLoad();
    // What a kept paint depends on.
    struct PaintInputs {
        int picture = 0; // the load's serial number
        QSize client;
        ViewerSettings settings;
        bool operator==(const PaintInputs &o) const;
    };
    PaintInputs currentInputs() const;

    ComPtr<IBitmap> m_picture;
    int m_pictureSerial = 0;
    bool m_failureLogged = false; // a failed draw of this picture is logged once
    QImage m_kept;
    PaintInputs m_keptFor;
};
