/*
 * Runs the export of a document's images into a folder from a modal dialog, either as newly
 * prepared pictures or as copies of the original files. OnStart reads the controls and calls
 * ExportImages, which builds the id list and hands it to ExportPictures or CopyOriginalFiles; both
 * loops run on the calling thread and keep the window responsive through PumpMessages. The loops,
 * the Stop button and the quit handling meet in StopRequested, which is cleared before a run and
 * tested between images. Once m_quitSeen is set the dialog has been ended, so callers leave its
 * controls alone. Choices pass between controls and members in DoDataExchange and return to the
 * settings in StoreSettings.
 */
#include "images/export/imagesexportdlg.h"

#include "document/document.h"
#include "document/images/onerror.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/errors/errorreport.h"
#include "foundation/events/events.h"
#include "foundation/errors/myexception.h"
#include "foundation/files/savefile.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/systemutils.h"
#include "images/dialoglabel.h"
#include "images/export/imagesexportsetupdlg.h"
#include "images/imagesstrings.h"
#include "images/percentbar.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapmask.h"
#include "model/images/imagecache.h"
#include "platform/com/comerror.h"
#include "platform/ui/window/clock.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QProgressBar>
#include <QThreadPool>

#include <algorithm>
#include <future>

namespace {

constexpr int kAllImages = -1; // the image kind "every image" of GetImages
// Picture kinds for GetImagePicture: the export preview asks for this one, the copy run's preview
// for kDraftPicture.
constexpr int kSmallPicture = 4;
constexpr int kDraftPicture = 0;
constexpr int kPreviewMask = 0;
constexpr int kFullMask = 1;
constexpr int kPreviewSharpenKernel = 3;
constexpr int kPreviewSharpenStrength = 100;
constexpr LONG kDraftPreviewBits = 24; // Resample keeps a grey picture grey
constexpr COLORREF kWhite = 0xFFFFFF;
// The scopes are the zero-based positions of the radio buttons in the group that starts at
// IDC_ALL, because DDX_Radio exchanges m_scope as such an index. Reordering the buttons in the
// template means renumbering these.
constexpr int kScopeAll = 0;
constexpr int kScopeSelected = 1;
constexpr int kScopeFiltered = 2;
// A copy takes about a millisecond and drawing the dialog several: the copy run shows its progress
// ten times a second, about as often as a changing name can be read.
constexpr qint64 kCopyDisplayMilliseconds = 100;
// A pump after every copy is time the copies wait for; pumping once a frame of a 60 Hz screen has
// passed keeps the dialog as responsive: Stop is seen within a frame, after the copy under way.
constexpr qint64 kCopyPumpMilliseconds = 16;

const CString kCannotCreateFolder(u"Unable to create directory %1!s!");
const CString kCannotWrite(u"Unable to write file %1!s!");
const CString kCannotCopy(u"Unable to copy image file %1!s!.");
const CString kNotReferenced(u"Image file %1!s! is not referenced. Continue?");
const CString kNeedsFolder(u"Enter the full path of the folder to export images to.");

// The placeholder is replaced as plain text instead of going through a formatter, so percent signs
// in a path stay as they are. The text is taken by value, which leaves the shared constants
// unchanged.
CString withText(CString text, const CString &value)
{
    text.Replace(u"%1!s!", value);
    return text;
}

// A text that has only the first placeholder ignores `second`, so one helper serves both "image 3
// of 12" and a plain count.
CString withNumbers(CString text, int first, int second = 0)
{
    text.Replace(u"%1!d!", CString(QString::number(first)));
    text.Replace(u"%2!d!", CString(QString::number(second)));
    return text;
}

// A failure's text followed by the system's: "<text>\n\n<the system's text for the failure>".
CString withReason(const CString &text, const CString &reason)
{
    return reason.IsEmpty() ? text : text + CString(u"\n\n") + reason;
}

int askAbortRetryIgnore(const CString &text)
{
    return ui::AfxMessageBox(text, MB_ABORTRETRYIGNORE | MB_ICONWARNING);
}

// Sees the application's quit while the run pumps messages, and keeps it from ending the loops
// under the run.
class QuitWatch : public QObject {
public:
    // A filter on the application object sees the events of every object in the main thread, which
    // is why eventFilter has to check the receiver as well as the type.
    QuitWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~QuitWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit)
            return false;
        // Returning true swallows the event, so the quit is only remembered here. PumpMessages
        // posts it again once the watch is gone.
        seen = true;
        return true;
    }
};

IdList toIdList(const EventKeys &keys)
{
    IdList ids;
    for (const CString &id : keys)
        ids.append(id);
    return ids;
}

} // namespace

const ui::DialogTemplate &CImagesExportDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    // The order of the entries matters: by the Win32 dialog convention WS_GROUP on IDC_ALL opens
    // the radio group and the one on IDC_INCLUDE_OFF ends it, so a control put between them would
    // join the group. The two progress entries are plain statics that OnInitDialog turns into
    // bars.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Export images"),
        360,
        200,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::Static, CString("&Path:"), 7, 9, 22, 8, SS_LEFT},
            {IDC_PATH, K::Edit, CString(), 31, 7, 132, 12, tab | WS_BORDER | ES_AUTOHSCROLL | WS_GROUP},
            {IDC_BROWSE, K::PushButton, CString("B&rowse..."), 167, 6, 50, 14, tab},
            {kLabel, K::GroupBox, CString("Export"), 7, 26, 210, 40, 0},
            {IDC_ALL, K::Radio, CString("&All"), 15, 38, 40, 10, tab | WS_GROUP},
            {IDC_SELECTED, K::Radio, CString("S&elected|&Primary"), 60, 38, 60, 10, 0},
            {IDC_FILTERED, K::Radio, CString("&Filtered"), 125, 38, 50, 10, 0},
            {IDC_INCLUDE_OFF, K::CheckBox, CString("I&nclude off"), 15, 51, 80, 10, tab | WS_GROUP},
            {IDC_COPY_ORIGINALS, K::CheckBox, CString("Copy &original image files (unadorned, same filename)"), 7, 72,
             210, 10, tab},
            {IDC_USE_INTERNAL, K::CheckBox, CString("Use &internal (thumbnail) images"), 7, 86, 210, 10, tab},
            {IDC_EXPORT_WITH, K::Static, CString("Export with:"), 7, 101, 44, 8, SS_LEFT},
            {IDC_WITH_MASK, K::CheckBox, CString("&Mask"), 55, 100, 40, 10, tab},
            {IDC_WITH_BACKGROUND, K::CheckBox, CString("&Background"), 100, 100, 60, 10, tab},
            {IDC_SETUP, K::PushButton, CString("Set&up..."), 7, 116, 60, 14, tab},
            {kLabel, K::GroupBox, CString("Current file"), 225, 4, 128, 36, 0},
            {IDC_CURRENT_FILE, K::Static, CString("File"), 232, 15, 114, 8, SS_LEFT | SS_NOPREFIX},
            {IDC_FILE_PROGRESS, K::Static, CString(), 232, 26, 114, 9, 0},
            {kLabel, K::GroupBox, CString("Export Status"), 225, 43, 128, 36, 0},
            {IDC_STATUS, K::Static, CString(), 232, 54, 114, 8, SS_LEFT | SS_NOPREFIX},
            {IDC_RUN_PROGRESS, K::Static, CString(), 232, 65, 114, 9, 0},
            {IDC_LAST_LINE, K::Static, CString("Previous"), 225, 83, 128, 8, SS_LEFT | SS_NOPREFIX},
            {IDC_PREVIEW, K::Custom, CString("Image"), 225, 94, 128, 80, 0, CString("hvzOwnerCtl")},
            {IDC_START, K::DefPushButton, CString("&Start"), 225, 180, 40, 14, tab | WS_GROUP},
            {IDC_STOP, K::PushButton, CString("S&top"), 269, 180, 40, 14, tab | WS_DISABLED},
            {IDCANCEL, K::PushButton, CString("Exit"), 313, 180, 40, 14, tab},
        }};
    return tpl;
}

CImagesExportDlg::CImagesExportDlg(CTheDocument *document, QWidget *parent)
    : CImagesExportDlg(document, IdList(), false, parent)
{
}

// m_settings refers to the object that Get returns and is no copy, so whatever the dialog writes
// to it takes effect there at once.
CImagesExportDlg::CImagesExportDlg(CTheDocument *document, const IdList &imageIds, bool givenList, QWidget *parent)
    : ui::Dialog(&Template(), parent), CTheDocumentUser(document), m_settings(ImagesExportSettings::Get()),
      m_givenList(givenList), m_selectedIds(imageIds)
{
    RegisterImagesStrings();
    RegisterOwnerCtlClass();
    OnBnClicked(IDC_SETUP, [this] { OnSetup(); });
    OnBnClicked(IDC_BROWSE, [this] { OnBrowse(); });
    // Ticking this box changes which picture options apply; EnableControls reads the box before it
    // decides.
    OnBnClicked(IDC_COPY_ORIGINALS, [this] { EnableControls(false); });
    OnBnClicked(IDC_START, [this] { OnStart(); });
    OnBnClicked(IDC_STOP, [this] { OnStop(); });
}

// The members are filled before the base call, which moves them into the controls. EnableControls
// has to come after it, because it begins by reading the controls back and would otherwise replace
// the members with the template's empty values.
bool CImagesExportDlg::OnInitDialog()
{
    m_preview.SubclassOwnerCtl(IDC_PREVIEW, this);
    m_fileProgress = SubclassPercentBar(*this, IDC_FILE_PROGRESS);
    m_runProgress = SubclassPercentBar(*this, IDC_RUN_PROGRESS);
    m_path = m_givenList ? m_settings.PathEdit : m_settings.Path;
    // The template's "S&elected|&Primary" shows its first part.
    if (auto *selected = qobject_cast<QAbstractButton *>(GetDlgItem(IDC_SELECTED)))
        selected->setText(selected->text().section('|', 0, 0));
    // In given-list mode the scope and the copying are fixed. EnableControls skips these controls
    // in that mode, so what is disabled here stays disabled after a run.
    if (m_givenList) {
        for (const UINT id : {IDC_ALL, IDC_SELECTED, IDC_FILTERED, IDC_INCLUDE_OFF, IDC_COPY_ORIGINALS,
                              IDC_USE_INTERNAL, IDC_EXPORT_WITH, IDC_WITH_MASK, IDC_WITH_BACKGROUND, IDC_SETUP})
            GetDlgItem(id)->setEnabled(false);
        m_scope = kScopeSelected;
        m_copyOriginals = 1;
    } else {
        RequestImageSets();
    }
    const bool result = ui::Dialog::OnInitDialog();
    EnableControls(false);
    return result;
}

void CImagesExportDlg::DoDataExchange(ui::DataExchange &dx)
{
    // The three display texts are exchanged too, so UpdateData(false) puts the member back over
    // whatever a label shows. Code that sets one of these labels directly must therefore keep its
    // member equal.
    ui::DDX_Text(dx, IDC_CURRENT_FILE, m_currentFile);
    ui::DDX_Text(dx, IDC_PATH, m_path);
    ui::DDX_Text(dx, IDC_STATUS, m_status);
    ui::DDX_Text(dx, IDC_LAST_LINE, m_lastLine);
    ui::DDX_Radio(dx, IDC_ALL, m_scope);
    ui::DDX_Check(dx, IDC_INCLUDE_OFF, m_includeOff);
    ui::DDX_Check(dx, IDC_COPY_ORIGINALS, m_copyOriginals);
    ui::DDX_Check(dx, IDC_USE_INTERNAL, m_useInternal);
    ui::DDX_Check(dx, IDC_WITH_MASK, m_withMask);
    ui::DDX_Check(dx, IDC_WITH_BACKGROUND, m_withBackground);
}

// Asks the document's listeners for the selected and the shown images, then takes the remembered
// choices from the settings. The event objects are read after RaiseEvent because the answers come
// back in them.
void CImagesExportDlg::RequestImageSets()
{
    ImageSelectionRequestEvent selection;
    document().RaiseEvent(std::move(selection));
    // Answer 1 carries a single id and answer 2 a set; any other answer leaves the selection
    // empty, and EnableControls then disables the Selected button.
    if (selection.answer == 1)
        m_selectedIds.append(selection.id);
    else if (selection.answer == 2)
        m_selectedIds = toIdList(selection.ids);
    ImageSetRequestEvent shown(0);
    document().RaiseEvent(std::move(shown));
    m_currentSet = toIdList(shown.ids);

    // Filtered wins over Selected, and Selected counts only when something is selected: with
    // DoSelected stored but an empty selection the dialog opens on All.
    if (m_settings.DoFiltered)
        m_scope = kScopeFiltered;
    else if (!m_selectedIds.isEmpty() && m_settings.DoSelected)
        m_scope = kScopeSelected;
    else
        m_scope = kScopeAll;
    m_includeOff = m_settings.DoOff;
    m_copyOriginals = m_settings.CopyOriginals;
    m_useInternal = m_settings.UseDrafts;
    m_withMask = m_settings.WithMask;
    m_withBackground = m_settings.WithBackground;
    // Kept as the scope when the settings brought it; it cannot be chosen again.
    GetDlgItem(IDC_FILTERED)->hide();
}

// Reads every control into the members first, so a member changed in code must have been written
// to its control before this call or the change is lost. While idle, a ticked copy box disables
// the setup, internal, mask and background controls, since copied files are not prepared.
void CImagesExportDlg::EnableControls(bool running)
{
    UpdateData(true);
    const auto enable = [this](UINT id, bool on) { GetDlgItem(id)->setEnabled(on); };
    if (!m_givenList) {
        for (const UINT id : {IDC_PATH, IDC_BROWSE, IDC_ALL, IDC_INCLUDE_OFF, IDC_COPY_ORIGINALS})
            enable(id, !running);
        enable(IDC_SELECTED, !running && !m_selectedIds.isEmpty());
        for (const UINT id : {IDC_SETUP, IDC_USE_INTERNAL, IDC_EXPORT_WITH, IDC_WITH_MASK, IDC_WITH_BACKGROUND})
            enable(id, !running && !m_copyOriginals);
    }
    enable(IDC_START, !running);
    enable(IDCANCEL, !running);
    enable(IDC_STOP, running);
}

void CImagesExportDlg::OnBrowse()
{
    // Reading first gives the folder dialog the path as typed and keeps other unsaved edits from
    // being overwritten by the UpdateData(false) below.
    UpdateData(true);
    m_path = BrowseForFolderPath(this, m_path, ImagesString(kExportBrowseTitle));
    UpdateData(false);
}

void CImagesExportDlg::OnSetup()
{
    CImagesExportSetupDlg setup(GetDocument(), this);
    setup.DoModal();
}

void CImagesExportDlg::OnCancel()
{
    // Closing is ignored during a run because ExportImages is still on the stack and uses this
    // object. The quit path gets round this by calling EndDialog itself.
    if (!m_running)
        ui::Dialog::OnCancel();
}

void CImagesExportDlg::OnStart()
{
    // The run pumps messages, so another Start can arrive in the middle of one; m_running turns it
    // away.
    if (m_running || !GetDocument() || !UpdateData(true))
        return;
    // Stored before the run because ExportImages chooses between copying and preparing by
    // m_settings.CopyOriginals, not by the member.
    m_settings.CopyOriginals = m_copyOriginals != 0;
    m_settings.UseDrafts = m_useInternal != 0;
    // A relative folder would be taken from the process's working folder, wherever that is.
    if (!QDir::isAbsolutePath(NativePath(m_path))) {
        ui::AfxMessageBox(kNeedsFolder, MB_ICONWARNING);
        if (QWidget *path = GetDlgItem(IDC_PATH))
            GotoDlgCtrl(path);
        return;
    }
    ui::WaitCursor wait;
    m_running = true;
    EnableControls(true);
    try {
        ExportImages();
    } catch (...) {
        // The running state is undone before the error travels on, or the dialog could neither
        // start again nor be cancelled. After a quit the dialog has already been ended, so its
        // controls are not touched.
        m_running = false;
        if (!m_quitSeen)
            EnableControls(false);
        throw;
    }
    m_running = false;
    if (!m_quitSeen)
        EnableControls(false);
}

void CImagesExportDlg::SetProgress(QProgressBar *bar, int percent)
{
    if (!bar || bar->value() == percent)
        return;
    // A progress bar paints at once on a large step, a paint of its own each time; the run pumps,
    // paints before a write or ends right after setting one, so it is drawn in that paint instead.
    bar->setUpdatesEnabled(false);
    bar->setValue(percent);
    // In Qt, enabling updates again also schedules a repaint of the widget, so the new value
    // appears with the next paint event.
    bar->setUpdatesEnabled(true);
}

void CImagesExportDlg::PaintChanges()
{
    // Only the window's pending repaint is delivered, no input, so no click can start or stop
    // anything from inside this call.
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void CImagesExportDlg::ShowStatus(int position, int count)
{
    m_status = withNumbers(ImagesString(kExportImageOf), position + 1, count);
    SetDlgItemText(IDC_STATUS, m_status);
}

void CImagesExportDlg::ExportImages()
{
    CTheDocument &doc = document();
    // mkpath creates missing parent folders too and also succeeds when the folder already exists.
    if (!QDir().mkpath(NativePath(m_path))) {
        ui::AfxMessageBox(withText(kCannotCreateFolder, m_path), MB_OK);
        return;
    }
    // Declared outside the try block so that files written before an exception still count in the
    // closing line and in Exported.
    int exported = 0;
    try {
        // An empty preview is left alone: setting it again would paint it again.
        if (m_preview.GetPicture())
            m_preview.SetPicture(nullptr, nullptr);
        m_status.Empty();
        m_lastLine.Empty();
        SetProgress(m_runProgress, 0);
        UpdateData(false);

        IdList ids = m_scope == kScopeSelected   ? m_selectedIds
                     : m_scope == kScopeFiltered ? m_currentSet
                                                 : doc.GetImages(kAllImages);
        // Works on the run's own list, so m_selectedIds and m_currentSet stay whole for the next
        // run. Of A, B (off) and C (missing), only A remains with "Include off" clear, and A and B
        // with it ticked.
        ids.erase(std::remove_if(ids.begin(), ids.end(),
                                 [&](const CString &id) {
                                     return doc.IsImageMissing(id) || (!m_includeOff && doc.IsImageOff(id));
                                 }),
                  ids.end());
        PaintChanges();
        // Cleared here so that a Stop from an earlier run does not end this one. It keeps its
        // value after the loops, because the closing line picks its text by it.
        StopRequested = false;
        if (m_settings.CopyOriginals)
            CopyOriginalFiles(ids, exported);
        else
            ExportPictures(ids, exported);
    } catch (...) {
        ReportCurrentException();
    }
    if (m_quitSeen)
        return;
    // The flag is only raised here, never lowered, so a later run that writes nothing leaves the
    // result of an earlier one standing.
    if (exported > 0)
        Exported = true;
    m_currentFile.Empty();
    SetProgress(m_fileProgress, kPercent);
    m_lastLine = withNumbers(ImagesString(StopRequested ? kExportStopped : kExportFinished), exported);
    UpdateData(false);
}

void CImagesExportDlg::ExportPictures(const IdList &ids, int &exported)
{
    // Looked up once for the whole run; without a LUT name the variant stays empty, which
    // PrepareImage takes as no table.
    Variant lutTable;
    if (!m_settings.LUT.IsEmpty())
        m_settings.LutList.Find(m_settings.LUT).GetTable(&lutTable);
    const CString folder = AddTrailingBackslash(m_path);
    m_currentFile.Empty();
    SetDlgItemText(IDC_CURRENT_FILE, m_currentFile);
    // One name list serves the whole run, so names are kept apart across all its images and not
    // just between neighbours.
    ExportRunNames names;
    const int count = ids.size();
    for (int i = 0; i < count && !StopRequested; ++i) {
        exported += ExportImage(ids, i, names, folder, lutTable);
        if (m_quitSeen)
            break;
    }
}

COLORREF CImagesExportDlg::FillColour(const CString &imageId)
{
    // Areas the crop uncovers take the key colour only when keying is on and uses the ProfileKey
    // method; in every other case they are white.
    const ChromaKeyParameters key = document().GetImageChromaKey(imageId);
    if (key.IsOn && key.Method == ChromaKeyParameters::ProfileKey)
        return ProfileKeyColour(key);
    return kWhite;
}

// Goes through the same PrepareImage as the written file, but with the small picture, the preview
// mask, no LUT table and `final` false. Without a small picture the previous preview stays on
// show.
void CImagesExportDlg::ShowPreview(const CString &imageId, COLORREF fill, const CImageCropScale &crop)
{
    CTheDocument &doc = document();
    const IBitmapPtr mask = m_withMask ? doc.GetImageMaskPicture(imageId, kPreviewMask) : nullptr;
    const IBitmapPtr background = m_withBackground ? doc.GetImageBackgroundImage(imageId) : nullptr;
    const IBitmapPtr small = doc.GetImagePicture(imageId, kSmallPicture);
    if (!small)
        return;
    PrepareOptions options;
    options.sameSize = m_settings.SameSize;
    options.sizeX = m_settings.SizeX;
    options.sizeY = m_settings.SizeY;
    options.dpi = m_settings.DPI;
    options.final = false;
    options.sharpen = {false, kPreviewSharpenKernel, kPreviewSharpenStrength};
    options.fill = fill;
    options.transparencyUse = m_settings.TransparencyUse;
    options.transparencyColour = COLORREF(m_settings.TransparencyColor);
    const ComPtr<IBitmap> prepared = PrepareImage(&doc, small.get(), mask.get(), background.get(), crop, options);
    m_preview.SetPicture(&doc, prepared.get());
}

int CImagesExportDlg::ExportImage(const IdList &ids, int position, ExportRunNames &names, const CString &folder,
                                  const Variant &lutTable)
{
    CTheDocument &doc = document();
    const CString &id = ids[position];
    const int count = ids.size();
    // The name is only proposed here. It enters the list after a successful write, so an image
    // that is skipped does not add its name.
    const CString name = names.Unique(ExportFileStem(doc, m_settings, id), m_settings.FilenameExt);
    const CString path = folder + name;
    m_currentFile = name;
    SetDlgItemText(IDC_CURRENT_FILE, m_currentFile);
    ShowStatus(position, count);

    const CImageCropScale crop = doc.GetImageCropScale(id);
    const COLORREF fill = FillColour(id);
    ShowPreview(id, fill, crop);

    int written = 0;
    IBitmapPtr picture;
    bool skip = false;
    // Retry leaves both `picture` and `skip` unset and so loads again. A null picture without an
    // exception skips the image without a question.
    while (!picture && !skip) {
        try {
            picture = doc.GetImageFullPicture(id);
            skip = !picture;
        } catch (const CMyException &e) {
            const HRESULT hr = e.GetResult();
            // Only a missing or unopenable file is put to the user; any other error leaves this
            // method, ends the run and is reported by ExportImages.
            if (hr != E_CANNOT_FIND_IMAGE_FILE && hr != E_CANNOT_OPEN_IMAGE_FILE)
                throw;
            const UINT text = hr == E_CANNOT_FIND_IMAGE_FILE ? kCannotFindImageFile : kCannotOpenImageFile;
            const int answer = askAbortRetryIgnore(withText(ImagesString(text), doc.GetImageFile(id)));
            if (answer == IDABORT)
                StopRequested = true;
            // Ignore and Abort both give up this image; Abort has also set StopRequested, which
            // ends the run.
            skip = answer != IDRETRY;
        }
    }
    if (picture && !StopRequested) {
        const IBitmapPtr mask = m_withMask ? doc.GetImageMaskPicture(id, kFullMask) : nullptr;
        IBitmapPtr background;
        if (!StopRequested && m_withBackground) {
            // The handler gets the address of StopRequested, so loading the background can raise
            // the flag. That is why it is tested again before the picture is prepared.
            OnErrorAbortRetryIgnore retry(&StopRequested);
            background = doc.GetImageBackgroundFullImage(id, retry);
        }
        if (!StopRequested) {
            PrepareOptions options;
            options.sameSize = m_settings.SameSize;
            options.sizeX = m_settings.SizeX;
            options.sizeY = m_settings.SizeY;
            options.dpi = m_settings.DPI;
            options.final = true;
            options.lutTable = lutTable;
            options.sharpen = m_settings.Sharpen;
            options.fill = fill;
            options.transparencyUse = m_settings.TransparencyUse;
            options.transparencyColour = COLORREF(m_settings.TransparencyColor);
            const ComPtr<IBitmap> prepared =
                PrepareImage(&doc, picture.get(), mask.get(), background.get(), crop, options);
            // Retry repeats only the write, with the picture already prepared and the same path.
            for (;;) {
                const HRESULT hr = WriteImageFile(path, prepared.get(), m_settings.Type, m_settings.Bits);
                if (m_afterWrite)
                    m_afterWrite(position);
                // Only S_OK counts as written. Another success code, such as S_FALSE, also leads
                // to the question, but without a system text because FAILED is false for it.
                if (hr == S_OK) {
                    names.Add(name);
                    written = 1;
                    break;
                }
                const CString reason = FAILED(hr) ? _com_error(hr).ErrorMessage() : CString();
                const int answer = askAbortRetryIgnore(withReason(withText(kCannotWrite, path), reason));
                if (answer == IDABORT)
                    StopRequested = true;
                if (answer != IDRETRY)
                    break;
            }
        }
    }
    // Skipped images advance the bar as well. Multiplying before dividing keeps the integer result
    // from collapsing to zero, and the last position gives exactly kPercent: for 8 images, (7 + 1)
    // * kPercent / 8.
    SetProgress(m_runProgress, (position + 1) * kPercent / count);
    PumpMessages();
    return written;
}

void CImagesExportDlg::CopyOriginalFiles(const IdList &ids, int &copied)
{
    CTheDocument &doc = document();
    const CString folder = AddTrailingBackslash(m_path);
    m_currentFile.Empty();
    SetDlgItemText(IDC_CURRENT_FILE, m_currentFile);
    // The run's start has just been painted: it counts as the first showing and pump.
    m_copyShown = {};
    // Replaces the state of the previous run, including its prepared preview, before the two
    // clocks start from the same moment.
    m_copyShown.shownAt = m_copyShown.pumpedAt = ui::GetClock().Milliseconds();
    ExportRunNames names;
    const int count = ids.size();
    if (count > 0) {
        try {
            PrepareLastPreview(ids.back());
        } catch (...) {
            // Met again, in its place, when the preview is shown.
        }
    }
    for (int i = 0; i < count && !StopRequested; ++i) {
        const CString &id = ids[i];
        if (!doc.IsImageKeptAsFile(id)) {
            // No stops the run and Yes merely passes over this image. Either way `continue`
            // returns to the loop condition, which sees the flag; the bar catches up at the next
            // copied image, as it is worked out from `i`.
            if (ui::AfxMessageBox(withText(kNotReferenced, doc.GetImageFile(id)), MB_YESNO | MB_ICONWARNING) == IDNO)
                StopRequested = true;
            continue;
        }
        int answer = IDIGNORE;
        do {
            // The path is asked for again on each attempt, so a Retry picks up a location that has
            // changed since the question appeared.
            const CString source = doc.GetImageFilePath(id);
            const CString name = names.Unique(GetFileName(source));
            m_currentFile = name;
            m_copyShown.pendingPreview = id;
            ShowCopyProgress(false);
            CString failure, reason;
            // An empty path and a failed copy share one question; only the copy has a system
            // reason to add, from its nonzero errno value.
            if (source.IsEmpty()) {
                failure = ImagesString(kCannotFindImageFile);
            } else if (const int error = savefile::CopyFileWhole(source, folder + name)) {
                failure = kCannotCopy;
                reason = savefile::ErrnoText(error);
            } else {
                names.Add(name);
                ++copied;
            }
            if (!failure.IsEmpty()) {
                // The question names the file: the dialog behind it shows that image.
                ShowCopyProgress(true);
                answer = askAbortRetryIgnore(withReason(withText(failure, doc.GetImageFile(id)), reason));
            } else {
                // After a successful retry `answer` would still hold IDRETRY and the file would be
                // copied again, so it is reset.
                answer = IDIGNORE;
            }
        } while (answer == IDRETRY);
        if (answer == IDABORT) {
            StopRequested = true;
            break;
        }
        m_status = withNumbers(ImagesString(kExportImageOf), i + 1, count);
        m_copyShown.runPercent = (i + 1) * kPercent / count;
        ShowCopyProgress(false);
        const qint64 now = ui::GetClock().Milliseconds();
        // With the last pump at 100 ms, a copy that ends at 110 goes straight on to the next file
        // and one that ends at 116 pumps.
        if (now - m_copyShown.pumpedAt < kCopyPumpMilliseconds)
            continue;
        m_copyShown.pumpedAt = now;
        if (!PumpMessages())
            return;
    }
    // The throttled calls may have left out the latest state, so the last file, status and
    // percentage are drawn regardless of the interval. An Abort arrives here too; a quit has
    // returned before.
    ShowCopyProgress(true);
}

void CImagesExportDlg::ShowCopyProgress(bool now)
{
    CopyShown &shown = m_copyShown;
    const qint64 time = ui::GetClock().Milliseconds();
    if (!now && time - shown.shownAt < kCopyDisplayMilliseconds)
        return;
    SetDlgItemText(IDC_CURRENT_FILE, m_currentFile);
    SetDlgItemText(IDC_STATUS, m_status);
    SetProgress(m_runProgress, shown.runPercent);
    // The draft is read only when the image differs from the one on show. An image without a draft
    // is still recorded as shown, so the older picture stays and the read is not repeated for it.
    if (shown.pendingPreview != shown.preview) {
        shown.preview = shown.pendingPreview;
        if (const IBitmapPtr picture = CopyPreview(shown.preview))
            m_preview.SetPicture(&document(), picture.get());
    }
    // Uses the time from the start of the call, so the drawing itself counts towards the next
    // interval.
    shown.shownAt = time;
}

// Every early return leaves lastPreview invalid, and CopyPreview then falls back to the plain
// draft; giving up here costs only speed.
void CImagesExportDlg::PrepareLastPreview(const CString &imageId)
{
    CTheDocument &doc = document();
    if (!doc.IsImageKeptAsFile(imageId))
        return;
    const IBitmapPtr draft = doc.GetImagePicture(imageId, kDraftPicture);
    if (!draft)
        return;
    // A mask scales otherwise in Resample than in a drawing, and so does a picture that grows: such a
    // draft is drawn itself.
    ComPtr<IBitmapMask> masks;
    IBitmapPtr mask;
    LONG width = 0;
    LONG height = 0;
    if (FAILED(draft.query(masks)) || !masks || FAILED(masks->GetMask(mask.put())) || mask ||
        FAILED(draft->GetWidth(&width)) || FAILED(draft->GetHeight(&height)))
        return;
    // The worker is used only for shrinking or equal size: a 400 by 300 draft shown at 200 by 150
    // is resampled, while a 100 by 75 one shown at that size is left to the drawing.
    const QSize size = m_preview.ShownSize(int(width), int(height));
    if (size.isEmpty() || size.width() > width || size.height() > height)
        return;
    // A copy shares the draft's pixels and their decodes; resampled to the size the preview draws it
    // at, it is drawn as the draft is, with nothing left to scale at the paint.
    IBitmapPtr copy;
    try {
        copy = CreateBitmapObject();
    } catch (const _com_error &) {
        return; // the preview keeps the draft, as when the copy fails
    }
    if (!copy || FAILED(copy->CopyFrom(draft.get())))
        return;
    // On a thread of Qt's pool, which keeps its threads a while: starting a thread of its own for it
    // took a fifth of a millisecond in every run.
    auto resample = std::make_shared<std::packaged_task<IBitmapPtr()>>([draft, copy, size] {
        return SUCCEEDED(copy->Resample(size.width(), size.height(), kDraftPreviewBits)) ? copy : draft;
    });
    m_copyShown.last = imageId;
    m_copyShown.lastPreview = resample->get_future().share();
    QThreadPool::globalInstance()->start([resample] { (*resample)(); });
}

IBitmapPtr CImagesExportDlg::CopyPreview(const CString &imageId)
{
    const CopyShown &shown = m_copyShown;
    // get() waits for the worker if it is still resampling and rethrows an exception it met. The
    // future is a shared one, so it can be asked more than once.
    if (imageId == shown.last && shown.lastPreview.valid())
        return shown.lastPreview.get();
    return document().GetImagePicture(imageId, kDraftPicture);
}

bool CImagesExportDlg::PumpMessages()
{
    {
        // The inner block removes the filter before the quit is posted again; a watch still
        // installed would swallow that one too.
        QuitWatch quit;
        ui::WinApp::PumpWaitingMessages();
        m_quitSeen = quit.seen;
    }
    if (m_quitSeen) {
        StopRequested = true;
        // Posted rather than sent, so it is handled by the outer event loop after the run has
        // unwound. Qt takes ownership of the event.
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        EndDialog(IDCANCEL);
        return false;
    }
    if (ui::WinApp *app = ui::AfxGetApp())
        app->RunIdleUntilDone();
    return true;
}

void CImagesExportDlg::done(int result)
{
    // Stored before the base class ends the dialog, while the controls can still be read.
    StoreSettings();
    ui::Dialog::done(result);
}

void CImagesExportDlg::OnDestroy()
{
    StoreSettings();
    ui::Dialog::OnDestroy();
}

void CImagesExportDlg::StoreSettings()
{
    UpdateData(true);
    // Given-list mode keeps its own folder and leaves the remembered scope flags alone, so its
    // fixed scope does not become the next choice of the ordinary form.
    if (m_givenList) {
        m_settings.PathEdit = m_path;
    } else {
        m_settings.Path = m_path;
        // The radio index is split into two flags, with All being neither: scope 2 stores
        // DoSelected false and DoFiltered true, which RequestImageSets turns back into 2.
        m_settings.DoSelected = m_scope == kScopeSelected;
        m_settings.DoFiltered = m_scope == kScopeFiltered;
        m_settings.DoOff = m_includeOff != 0;
        m_settings.CopyOriginals = m_copyOriginals != 0;
        m_settings.UseDrafts = m_useInternal != 0;
        m_settings.WithMask = m_withMask != 0;
        m_settings.WithBackground = m_withBackground != 0;
    }
}

void RegisterImagesExport()
{
    // The dialog lives on the stack for the length of DoModal, so the document only has to outlast
    // that call.
    CTheDocument::RegisterImagesExportDialog([](QWidget *parent, CTheDocument &document) {
        CImagesExportDlg dialog(&document, parent);
        dialog.DoModal();
    });
}
