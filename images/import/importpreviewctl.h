#pragma once
// The "Last Image" preview of the import dialogs: the last picture handed over, fitted inside a
// raised frame with a margin of a fifteenth of the control's size and a sunken frame around it,
// drawn through the document's colour space in the system's button colours. The import from disk
// shows it as CImagesFromDiskDlg::CImageCtl; the hot-source and export previews reuse it.
#include "controls/widgets/ownerctl.h"
#include "imaging/include/hvz/bitmap.h"

class CTheDocument;

class ImportPreviewCtl : public COwnerCtl {
public:
    // Shows `picture` (kept by reference) drawn for `document`; null empties the preview.
    void SetPicture(CTheDocument *document, IBitmap *picture);
    IBitmap *GetPicture() const { return m_picture.get(); }
    // The size a picture of width x height is drawn at in the control as it is now.
    QSize ShownSize(int width, int height) const;

protected:
    void DrawCtl(CDC *dc, const CRect &client, const CRect &update) override;

private:
    CTheDocument *m_document = nullptr;
    ComPtr<IBitmap> m_picture;
};
