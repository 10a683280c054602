#pragma once
// CPrintToPdf: the print output that makes one PDF file per job in the PDF output folder. Every
// page, or every cut piece of it, becomes one PDF page showing the page rendered at "PDF_DPI" as a
// JPEG image, tagged with the PDF colour profile; copies are repeated page references. The file is
// written beside its output as "~kq<job title>.pdf.XXXXXX.TMP" and takes its final name, never
// replacing a file, only when complete and synced; pictures are encoded in memory, never as files.
#include "imaging/include/hvz/records.h"
#include "model/objectid.h"
#include "print/pdf/document.h"
#include "print/outputs/printto.h"
#include "render/pages/page.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

// The name of a job's PDF without folder or extension: the job title, then " (owner)" when the
// pages have exactly one owner, " (owner - shown)" when they also show one other object and
// "BatchPrint" is 3, else "_" and the four digits of `random`. Every part is made a valid file name.
CString MakePdfBaseName(const CString &jobTitle, const CString *owner, const CString *shown, int random);

// The PDF of one job. Raises CMyException (source "printtopdf") on any failure.
class CPdf {
public:
    explicit CPdf(CTheDocument *document);
    ~CPdf();
    CPdf(const CPdf &) = delete;
    CPdf &operator=(const CPdf &) = delete;

    // Starts a new PDF beside the output folder's files, with the PDF colour profile; removes what
    // a killed run of the job left there.
    void Open();
    static const hvzImage::THvzFrame kWholePage;

    // The region of the page (kWholePage or a cut piece's frame), `width` by `height` inches, as a
    // page entered `copies` times.
    void AddPage(CPage &page, const hvzImage::THvzFrame &region, double width, double height, int copies);
    // With `save`, finishes the file and puts it in place under the first free name, which it
    // answers; without, or when finishing fails (then raising with the system's text), deletes it.
    // Either way the job's state is forgotten.
    CString Close(bool save);

    // The picture as a JPEG image with its mask, when it has one, as a soft mask; a picture or mask
    // whose JPEG bytes (and soft mask) were embedded before in this PDF is not embedded again. Null
    // raises E_NOINTERFACE.
    pdf::ImageRef AddImage(IBitmap *picture);
    // The mask (mask polarity, 255 transparent) as a grey JPEG image for a soft mask.
    pdf::ObjectRef AddMask(IBitmap *mask);

private:
    using Digest = std::array<uint8_t, 16>;

    pdf::ImageRef renderPage(CPage &page, const hvzImage::THvzFrame &region, double width, double height);
    // The bytes of the picture as a JPEG file.
    static QByteArray jpegBytes(IBitmap *picture, LONG bits);
    CString baseName();
    CString jobTitle() const;
    // The paths to try for the finished file, one per call, in order; empty when none is left.
    std::function<CString()> nameCandidates();
    void reset();

    CTheDocument *m_document;
    std::unique_ptr<pdf::Document> m_writer;
    pdf::ObjectRef m_colorSpace = 0;
    std::set<CObjectID, CObjectIDLess> m_owners;
    std::set<CObjectID, CObjectIDLess> m_shown;
    std::map<PageDigest, pdf::ImageRef> m_pageImages;
    std::map<std::pair<Digest, pdf::ObjectRef>, pdf::ImageRef> m_pictures;
    std::map<Digest, pdf::ObjectRef> m_masks;
};

class CPrintToPdf : public CPrintTo {
public:
    explicit CPrintToPdf(CTheDocument *document);
    ~CPrintToPdf() override;

protected:
    // Creates the PDF output folder (every missing level).
    bool PrepareOutput(const CString &jobName) override;
    bool StartDocument(CPrintingDlg *dialog) override;
    // The whole page, or each cut piece when cut marks are on and the page has some or the cutter
    // is on.
    bool PrintPage(CPrintingDlg *dialog, CPage &page, int copies, int index) override;
    // Puts the PDF in place on success (its path on the dialog's file line), else deletes it.
    bool EndDocument(CPrintingDlg *dialog, bool success) override;

private:
    bool addPage(CPage &page, const hvzImage::THvzFrame &region, double width, double height, int copies);
    bool recordCurrentError();

    CPdf m_pdf;
};
