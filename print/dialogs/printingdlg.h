#pragma once
// CPrintingDlg (dialog 178 "Printing"): the modeless window the print command shows while it prints:
// where the pages go, the page being printed with a small preview, the file being written, the
// progress and "&Abort". It holds the process-wide cancel flag the print outputs read between steps:
// cleared when a dialog opens, set by "&Abort" (which then disables itself), kept after the dialog
// is gone until the next one opens. Main thread only.
#include "imaging/include/hvz/records.h"
#include "platform/ui/dialogs/dialog.h"

#include <QImage>

class CPage;
class QProgressBar;

class CPrintingDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 178;
    static constexpr UINT IDC_DESTINATION = 2460;
    static constexpr UINT IDC_FILE = 2461;
    static constexpr UINT IDC_PROGRESS = 2462;
    static constexpr UINT IDC_ABORT = 2463;
    static constexpr UINT IDC_PAGE = 2464;
    static constexpr UINT IDC_PREVIEW = 2465;

    // The preview: paints the last picture drawn into it.
    class CImageCtl : public ui::Wnd {
    public:
        explicit CImageCtl(QWidget *parent = nullptr);
        const QImage &Picture() const { return m_picture; }
        void SetPicture(QImage picture);

    protected:
        void OnPaint() override;

    private:
        QImage m_picture;
    };

    explicit CPrintingDlg(QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

    // The bar's position, held to 0-100 as the Windows bar holds it to its range.
    void SetProgress(int percent);
    void SetPageText(const CString &text);
    // Shows the file name of `path`: what follows its last "/", ":" or "\".
    void SetFileText(const CString &path);
    // Draws the page, or the view of it `size` gives, fitted into the preview inside a 3-D frame on
    // the button face. A page that fails to draw leaves the previous picture.
    void ShowPreview(CPage &page, const hvzImage::THvzSize &size);
    // The cancel flag.
    static bool IsCancelled();

    CImageCtl &Preview() { return m_preview; }
    QProgressBar &Progress() { return *m_progress; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;

private:
    QProgressBar *m_progress;
    CString m_destination;
    CString m_page;
    CString m_file;
    CImageCtl m_preview;
};
