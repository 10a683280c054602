/*
 * Imports picture files from disk into the document through a modeless dialog. The user fills a
 * ticked file list; the start copies the ticked paths into an ImportRun, whose readers load them
 * and post wake-ups to the window. Each wake-up leads to pump, which takes results strictly from
 * the head of the run, so files are added in list order. A read picture goes through handOver,
 * which applies the lead-image rules, and processResult, which adds it to the document; the
 * document's added event then assigns it to its barcode's folder. A pause parks one result until
 * import is allowed again, and runEnded is where a run closes.
 */
#include "images/import/imagesfromdiskdlg.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "document/documentruntime.h"
#include "filestore/filestore.h"
#include "foundation/events/events.h"
#include "foundation/errors/errorreport.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/systemutils.h"
#include "images/dialoglabel.h"
#include "images/import/imagesfromdiskmaskeddlg.h"
#include "images/import/maskedsearch.h"
#include "images/importsetupdlg.h"
#include "images/percentbar.h"
#include "platform/com/comerror.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/dialogs/filedialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QProgressBar>

namespace {

constexpr UINT kWake = WM_USER + 5; // a reader's wake-up: the head may be taken or has progressed
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kSkippedText = 0x4040FF;
// AddImageFromPicture's flag for a picture kept as a reference to its file (a preview in the job).
constexpr UINT32 kAddAsReference = 1;
constexpr int kGroupImages = -1; // the image kind imports add to
constexpr int kTickColumn = 0;
constexpr int kPathColumn = 1;
constexpr int kTickWidthUnits = 8; // two average characters
constexpr int kLineUnits = 8;      // one dialog text line
constexpr int kGridLine = 1;       // the pixel of a row's grid line, below its text line

const CString kBrowseTitle(u"Path to import images from");  // string 625
const CString kSelectedTitle(u"Images From Disk Selected"); // string 626
const CString kFileOf(u"File %1!d! of %2!d!");              // string 596
const CString kFinished(u"Finished, %1!d! imported");       // string 629
const CString kStopped(u"Stopped, %1!d! imported");         // string 630
const CString kUnableToRead(u"Unable to read file %1!s!");
const CString kUnreadableSkipped(u"Files skipped because they could not be read as pictures (damaged or not a "
                                 u"picture file): %1!d!");
const CString kSelectedFilter(u"Bitmap Files (*.bmp;*.png;*.jpg;*.tif)|*.bmp;*.png;*.jpg;*.tif|All Files (*.*)|*.*||");

// Fills the numbered places of a message by plain text replacement. "File %1!d! of %2!d!" with 3
// and 10 becomes "File 3 of 10"; a text without a second place simply leaves the second number
// unused.
CString withNumbers(CString text, int first, int second = 0)
{
    text.Replace(u"%1!d!", CString(QString::number(first)));
    text.Replace(u"%2!d!", CString(QString::number(second)));
    return text;
}

// The wait cursor for a scope.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to a scope keeps them matched on an early return or an exception as well.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

const ui::DialogTemplate &CImagesFromDiskDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    // Built once, on first use, and shared by later dialogs. The two progress controls are plain
    // statics here and become percent bars in OnInitDialog. WS_GROUP on the first radio button of
    // a pair opens its group, which is what the radio exchange in DoDataExchange counts from.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Images From Disk"),
        384,
        280,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::Static, CString("&Files to import"), 7, 7, 100, 8, SS_LEFT},
            {IDC_LIST, K::Custom, CString(), 7, 17, 226, 150, tab | WS_BORDER | WS_GROUP, CString("jzbGridCtl")},
            {IDC_EMPTY, K::PushButton, CString("&Empty list"), 7, 171, 52, 14, tab | WS_GROUP},
            {IDC_FOLDER, K::PushButton, CString("&directory ..."), 62, 171, 56, 14, tab},
            {IDC_MASKED, K::PushButton, CString("using &mask ..."), 121, 171, 56, 14, tab},
            {IDC_SELECTED, K::PushButton, CString("se&lected ..."), 180, 171, 53, 14, tab},
            {kLabel, K::GroupBox, CString("Order"), 7, 189, 226, 24, 0},
            {IDC_NUMERIC, K::Radio, CString("&numeric order"), 15, 200, 90, 10, tab | WS_GROUP},
            {IDC_ALPHABETIC, K::Radio, CString("&alphabetic order"), 115, 200, 100, 10, 0},
            {IDC_USE_EXIF, K::CheckBox, CString("Use E&XIF information (if available)"), 7, 218, 226, 10,
             tab | WS_GROUP},
            {IDC_USE_BARCODE, K::CheckBox, CString("Use image &barcode information"), 7, 231, 226, 10, tab},
            {IDC_LEAD_ONLY, K::Radio, CString("Only lead image has barcode"), 17, 244, 110, 10, tab | WS_GROUP},
            {IDC_ALL_BARCODES, K::Radio, CString("All images have barcode"), 130, 244, 100, 10, 0},
            {IDC_LEAD_IMAGE, K::CheckBox, CString("Import lead image"), 27, 257, 80, 10, tab | WS_GROUP},
            {IDC_LEAD_NO_MATCH, K::CheckBox, CString("don't match it"), 115, 257, 80, 10, tab},
            {kLabel, K::GroupBox, CString("Current file"), 241, 7, 136, 38, 0},
            {IDC_CURRENT_FILE, K::Static, CString(), 248, 18, 122, 8, SS_LEFT | SS_NOPREFIX},
            {IDC_FILE_PROGRESS, K::Static, CString(), 248, 29, 122, 10, 0},
            {kLabel, K::GroupBox, CString("Import Status"), 241, 48, 136, 38, 0},
            {IDC_STATUS, K::Static, CString(), 248, 59, 122, 8, SS_LEFT | SS_NOPREFIX},
            {IDC_RUN_PROGRESS, K::Static, CString(), 248, 70, 122, 10, 0},
            {IDC_RESULT, K::Static, CString(), 241, 90, 136, 8, SS_LEFT | SS_NOPREFIX},
            {kLabel, K::GroupBox, CString("Last Image"), 241, 101, 136, 104, 0},
            {IDC_PREVIEW, K::Custom, CString(), 248, 112, 122, 86, 0, CString("hvzOwnerCtl")},
            {IDC_START, K::DefPushButton, CString("&Start"), 241, 212, 66, 14, tab | WS_GROUP},
            {IDC_STOP, K::PushButton, CString("S&top"), 311, 212, 66, 14, tab | WS_DISABLED},
            {IDC_PAUSE, K::CheckBox, CString("&Pause importing"), 241, 232, 136, 10, tab},
            {IDC_SETUP, K::PushButton, CString("Set&up ..."), 241, 259, 66, 14, tab},
            {IDC_HIDE, K::PushButton, CString("Hide"), 311, 259, 66, 14, tab},
        }};
    return tpl;
}

CImagesFromDiskDlg::CImagesFromDiskDlg(CTheDocument *document, QWidget *parent)
    : ui::Dialog(&Template(), parent), CTheDocumentUser(document), m_settings(ImagesFromDiskSettings::Get())
{
    // The template contains a custom grid and a custom preview control, so their window classes
    // are registered before Create builds the window.
    CGridCtrl::RegisterWindowClass();
    RegisterOwnerCtlClass();
    OnBnClicked(IDC_START, [this] { OnStart(); });
    OnBnClicked(IDC_STOP, [this] {
        StopImport();
        UpdateControls();
    });
    OnBnClicked(IDC_EMPTY, [this] { emptyList(); });
    OnBnClicked(IDC_FOLDER, [this] { addFolder(); });
    OnBnClicked(IDC_MASKED, [this] { addMasked(); });
    OnBnClicked(IDC_SELECTED, [this] { addSelected(); });
    OnBnClicked(IDC_PAUSE, [this] { togglePause(); });
    OnBnClicked(IDC_SETUP, [this] { setup(); });
    OnBnClicked(IDC_HIDE, [this] { hide(); });
    for (const UINT id : {IDC_NUMERIC, IDC_ALPHABETIC, IDC_USE_EXIF, IDC_USE_BARCODE, IDC_LEAD_ONLY, IDC_ALL_BARCODES,
                          IDC_LEAD_IMAGE, IDC_LEAD_NO_MATCH})
        OnBnClicked(id, [this] { optionsChanged(); });
    // Both notifications share toggleTick, which ignores clicks outside the column given to it. A
    // single click flips the tick in the tick column only, a double click on the path only, so a
    // path can be clicked once without changing its tick.
    OnNotifyCode(GVN_CLICK, IDC_LIST, [this](NMHDR &record, LRESULT &) { toggleTick(record, kTickColumn); });
    OnNotifyCode(GVN_DBLCLICK, IDC_LIST, [this](NMHDR &record, LRESULT &) { toggleTick(record, kPathColumn); });
    Create(parent);
}

CImagesFromDiskDlg::~CImagesFromDiskDlg()
{
    // A dialog deleted without its window's destruction still ends its readers.
    m_run.reset();
}

bool CImagesFromDiskDlg::OnInitDialog()
{
    {
        // The grid is bound here in an exchange of its own and not in DoDataExchange, which runs
        // again each time an option is clicked.
        ui::DataExchange dx(this, false);
        DDX_GridControl(dx, IDC_LIST, m_list);
    }
    m_preview.SubclassOwnerCtl(IDC_PREVIEW, this);
    m_fileProgress = SubclassPercentBar(*this, IDC_FILE_PROGRESS);
    m_runProgress = SubclassPercentBar(*this, IDC_RUN_PROGRESS);
    const ui::DialogUnits &units = ui::DialogUnits::For(GetTemplate()->fontFace, GetTemplate()->fontPoints);
    m_list.m_bEditable = false;
    m_list.m_bListMode = true;
    m_list.m_bFixedRowClicks = false;
    m_list.SetColumnCount(kPathColumn + 1);
    m_list.SetFixedRowCount(0);
    m_list.SetFixedColumnCount(0);
    // The whole line: without the grid line's pixel the foot of the text, an underscore, is cut.
    m_list.SetDefaultRowHeight(units.Y(kLineUnits) + kGridLine);
    m_list.SetColumnWidth(kTickColumn, units.X(kTickWidthUnits));
    m_list.SetStretchColumn(kPathColumn);

    const ImagesImportOptions &options = GetImagesImportOptions();
    // The exchange fields are filled before the base class's OnInitDialog, so the first transfer
    // to the controls shows the stored options and not the fields' initial values.
    m_order = m_settings.Order;
    m_useExif = options.ImportUseExif;
    m_useBarcode = options.ImportUseBarcode;
    m_barcodeMode = options.ImportBarcodeMode;
    m_leadImage = options.ImportLeadImage;
    m_leadNoMatch = options.ImportLeadNoMatch;
    const bool result = ui::Dialog::OnInitDialog();
    // The check box shows the opposite of the option: ticked means importing is not enabled. It
    // takes no part in the data exchange, so it is set by hand here and again when the go event
    // arrives.
    if (auto *pause = qobject_cast<QAbstractButton *>(GetDlgItem(IDC_PAUSE)))
        pause->setChecked(!options.ImportEnabled);
    UpdateControls();
    return result;
}

// The radio fields hold the zero-based position within their group. An m_barcodeMode of 0 is
// therefore "Only lead image has barcode" and 1 is "All images have barcode"; the tests for mode 0
// elsewhere depend on this order of the buttons.
void CImagesFromDiskDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Radio(dx, IDC_NUMERIC, m_order);
    ui::DDX_Check(dx, IDC_USE_EXIF, m_useExif);
    ui::DDX_Check(dx, IDC_USE_BARCODE, m_useBarcode);
    ui::DDX_Radio(dx, IDC_LEAD_ONLY, m_barcodeMode);
    ui::DDX_Check(dx, IDC_LEAD_IMAGE, m_leadImage);
    ui::DDX_Check(dx, IDC_LEAD_NO_MATCH, m_leadNoMatch);
}

// Derives the enabled state from the run, the document and the stored options, not from the
// exchange fields, so a changed option must be stored before this is called. The order buttons,
// Pause and Hide are not touched and stay usable during a run.
void CImagesFromDiskDlg::UpdateControls()
{
    CTheDocument *doc = document();
    const bool canImport = doc && doc->IsOpen() && !doc->IsReadOnly();
    const bool idle = !m_run;
    const ImagesImportOptions &options = GetImagesImportOptions();
    const auto enable = [this](UINT id, bool on) {
        if (QWidget *control = GetDlgItem(id))
            control->setEnabled(on);
    };
    for (const UINT id : {IDC_SETUP, IDC_EMPTY, IDC_FOLDER, IDC_MASKED, IDC_SELECTED, IDC_USE_EXIF, IDC_USE_BARCODE})
        enable(id, idle);
    const bool barcodes = idle && options.ImportUseBarcode;
    enable(IDC_LEAD_ONLY, barcodes);
    enable(IDC_ALL_BARCODES, barcodes);
    // The lead-image boxes depend on each other: importing the lead image has a meaning only in
    // mode 0, and not matching it only when it is imported at all.
    enable(IDC_LEAD_IMAGE, barcodes && options.ImportBarcodeMode == 0);
    enable(IDC_LEAD_NO_MATCH, barcodes && options.ImportBarcodeMode == 0 && options.ImportLeadImage);
    enable(IDC_START, idle && canImport);
    enable(IDC_STOP, !idle);
}

// ---- The file list ----

void CImagesFromDiskDlg::colourRow(int row, COLORREF background, COLORREF text)
{
    for (const int col : {kTickColumn, kPathColumn}) {
        m_list.SetItemBkColour(row, col, background);
        m_list.SetItemFgColour(row, col, text);
    }
    m_list.InvalidateRow(row);
}

// Lists a path once. A path already present keeps its row and is merely ticked again, which also
// brings back a file the last run skipped. m_pathIndex must name the true row of each path, so
// code that adds or deletes rows has to update it too.
void CImagesFromDiskDlg::AddFile(const CString &path)
{
    int row = 0;
    const auto found = m_pathIndex.find(path);
    if (found == m_pathIndex.end()) {
        row = m_list.InsertRow(u"");
        m_list.SetItemType(row, kTickColumn, GVT_CHECKBOX);
        colourRow(row, kWhite, kBlack);
        m_pathIndex[path] = row;
    } else {
        row = found->second;
    }
    m_list.SetItemText(row, kPathColumn, path);
    m_list.SetItemValue(row, kTickColumn, Variant(true));
}

void CImagesFromDiskDlg::RemoveFile(const CString &path)
{
    const auto found = m_pathIndex.find(path);
    if (found == m_pathIndex.end())
        return;
    const int row = found->second;
    m_list.DeleteRow(row);
    m_pathIndex.erase(found);
    // Rows below the deleted one move up, so their index entries follow. Deleting row 2 of rows 0
    // to 4 turns 3 and 4 into 2 and 3. The deleted path's own entry is erased beforehand and
    // cannot be shifted by mistake.
    for (auto &entry : m_pathIndex)
        if (entry.second >= row)
            --entry.second;
    m_list.Invalidate();
}

std::vector<std::pair<CString, bool>> CImagesFromDiskDlg::ListedFiles() const
{
    std::vector<std::pair<CString, bool>> files;
    for (int row = 0; row < m_list.GetRowCount(false); ++row) {
        const Variant value = m_list.GetItemValue(row, kTickColumn);
        Variant tick;
        // The tick is converted to a boolean first, because boolVal may only be read from a
        // VT_BOOL variant. An empty cell converts to false and so counts as unticked.
        ComCheck(VariantChangeType(&tick, &value, 0, VT_BOOL));
        files.emplace_back(m_list.GetItemText(row, kPathColumn), tick.boolVal != VARIANT_FALSE);
    }
    return files;
}

// Rows and index are cleared together; a path left in the index would make AddFile write to a row
// that is gone.
void CImagesFromDiskDlg::emptyList()
{
    m_list.DeleteNonFixedRows();
    m_pathIndex.clear();
    m_list.Invalidate();
}

// Sorts only the new entries and adds them after the rows already listed, so a second batch does
// not mix with the first. Redrawing is held back until all rows are in, as a large folder would
// otherwise repaint for each file.
void CImagesFromDiskDlg::addEntries(ImportFileEntries entries)
{
    SortImportFiles(entries, m_settings.Order);
    m_list.SetRedraw(false);
    // Folder and name are joined as they stand, so the folder text has to end with its separator.
    for (const ImportFileEntry &entry : entries)
        AddFile(entry.folder + entry.name);
    m_list.SetRedraw(true, true);
    UpdateControls();
}

void CImagesFromDiskDlg::addFolder()
{
    CString folder;
    if (!BrowseForFolder(this, folder, m_settings.Path, kBrowseTitle) || folder.IsEmpty())
        return;
    // The chosen folder is remembered in the settings and is where the next browse, or the next
    // file selection, begins.
    m_settings.Path = folder;
    WaitCursor wait;
    ImportFileEntries entries;
    CollectFolderFiles(folder, entries);
    addEntries(std::move(entries));
}

void CImagesFromDiskDlg::addSelected()
{
    ui::FileDialog dialog(true, CString(), CString(),
                          OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                              OFN_NOCHANGEDIR,
                          kSelectedFilter, this);
    dialog.SetTitle(kSelectedTitle);
    dialog.SetInitialFolder(m_settings.Path);
    if (dialog.DoModal() != IDOK)
        return;
    WaitCursor wait;
    ImportFileEntries entries;
    for (const QString &chosen : dialog.GetPathNames()) {
        CString folder(chosen);
        CString name;
        // SplitPath cuts its first argument in place: folder goes in as the full path and comes
        // out as the folder part, while name receives the rest.
        SplitPath(folder, name);
        entries.push_back({name, folder});
    }
    if (entries.empty())
        return;
    // Taken before addEntries sorts the list, so this is the folder of the first file as the file
    // dialog returned it.
    m_settings.Path = entries.front().folder;
    addEntries(std::move(entries));
}

void CImagesFromDiskDlg::addMasked()
{
    CImagesFromDiskMaskedDlg dialog(m_settings, this);
    if (dialog.DoModal() != IDOK)
        return;
    // Repaints at once, because the search below runs on this thread and holds up normal painting
    // until it is done.
    repaint();
    WaitCursor wait;
    const FileMask mask{m_settings.Path,         m_settings.FilenamePre, m_settings.FilenameWidth,
                        m_settings.FilenamePost, m_settings.FilenameExt, m_settings.MaskLowest,
                        m_settings.MaskHighest};
    m_list.SetRedraw(false);
    // The search itself receives the chosen order, so these names are added as they come and do
    // not pass through SortImportFiles.
    for (const CString &name : FindMaskedFiles(mask, m_settings.Order))
        AddFile(m_settings.Path + name);
    m_list.SetRedraw(true, true);
    UpdateControls();
}

// Ticks are frozen during a run, since the run works on a copy of the paths made at its start.
// Clicks outside the listed rows are ignored too. A cell that holds no boolean counts as unticked,
// so the first click ticks it.
void CImagesFromDiskDlg::toggleTick(NMHDR &record, int column)
{
    const auto &grid = reinterpret_cast<const NM_GRIDVIEW &>(record);
    if (m_run || grid.iColumn != column || grid.iRow < 0 || grid.iRow >= m_list.GetRowCount(false))
        return;
    const Variant tick = m_list.GetItemValue(grid.iRow, kTickColumn);
    m_list.SetItemValue(grid.iRow, kTickColumn, Variant(!(tick.vt == VT_BOOL && tick.boolVal != VARIANT_FALSE)));
    m_list.InvalidateRow(grid.iRow);
}

// ---- Options ----

void CImagesFromDiskDlg::optionsChanged()
{
    // If the exchange fails, the stored options stay as they were. Otherwise all of them are
    // written back on each click, before UpdateControls reads them.
    if (!UpdateData(true))
        return;
    ImagesImportOptions &options = GetImagesImportOptions();
    m_settings.Order = m_order;
    options.ImportUseExif = m_useExif != 0;
    options.ImportUseBarcode = m_useBarcode != 0;
    options.ImportBarcodeMode = m_barcodeMode;
    options.ImportLeadImage = m_leadImage != 0;
    options.ImportLeadNoMatch = m_leadNoMatch != 0;
    UpdateControls();
}

void CImagesFromDiskDlg::setup()
{
    CTheDocument *doc = document();
    CImagesFromDiskSetupDlg dialog(m_settings, doc && doc->IsOpen() && doc->IsDatabaseJob(), this);
    dialog.DoModal();
    UpdateControls();
}

// Flips the stored option and announces it. The check box and a parked picture are dealt with in
// OnEvent, so a go event raised elsewhere has the same effect as a click here. The readers are not
// told; a pause takes effect when the next picture is handed over.
void CImagesFromDiskDlg::togglePause()
{
    ImagesImportOptions &options = GetImagesImportOptions();
    options.ImportEnabled = !options.ImportEnabled;
    if (CTheDocument *doc = document())
        doc->RaiseEvent(ImageImportGoEvent(options.ImportEnabled));
}

int CImagesFromDiskDlg::OnEvent(EventSource *, Event &event)
{
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        UpdateControls();
    } else if (EventAs<FileCloseEvent>(event)) {
        StopImport();
        UpdateControls();
    } else if (auto *go = EventAs<ImageImportGoEvent>(event)) {
        if (auto *pause = qobject_cast<QAbstractButton *>(GetDlgItem(IDC_PAUSE)))
            pause->setChecked(!GetImagesImportOptions().ImportEnabled);
        if (go->enabled && GetImagesImportOptions().ImportEnabled && m_parked) {
            // The parked result is moved out before it is added, so an event raised during the add
            // finds m_parked empty and cannot add the picture twice. The wake-up afterwards
            // restarts pump, which stood still while the result was parked.
            const std::unique_ptr<HandOff> parked = std::move(m_parked);
            processResult(*parked);
            wakeSoon();
        }
    } else if (auto *added = EventAs<ImageAddedEvent>(event)) {
        // m_adding is set only while processResult is adding a picture. Images added in other ways
        // raise the same event but find it null and are not assigned to a folder.
        if (m_adding && document())
            m_groups.AssignGroupImage(*document(), added->id, m_adding->barcode, m_adding->noMatch);
    }
    return 0;
}

// ---- The run ----

void CImagesFromDiskDlg::OnStart()
{
    CTheDocument *doc = document();
    if (m_run || !doc)
        return;
    m_list.m_bNoSelectionHighlight = true;
    m_list.Invalidate();
    m_preview.SetPicture(nullptr, nullptr);
    for (const UINT id : {IDC_STATUS, IDC_RESULT, IDC_CURRENT_FILE})
        SetDlgItemText(id, CString());
    setProgress(m_runProgress, 0);
    m_groups.LoadFolderNames(*doc);
    startImport();
    UpdateControls();
}

void CImagesFromDiskDlg::startImport()
{
    CTheDocument &doc = *document();
    doc.RaiseEvent(ImageImportStartEvent());
    const ImagesImportOptions &options = GetImagesImportOptions();
    // The run gets its own copy of the ticked paths, because rows are removed from the list while
    // it works.
    std::vector<CString> paths;
    for (const auto &[path, ticked] : ListedFiles())
        if (ticked)
            paths.push_back(path);

    m_state = RunState();
    // A database job keeps its pictures as references whatever the setting says; in other jobs the
    // setting decides.
    m_state.reference = doc.IsDatabaseJob() || m_settings.Reference;
    m_state.keepPath = m_settings.KeepPath;
    m_state.leadRules = options.ImportUseBarcode && options.ImportBarcodeMode == 0;
    m_state.leadImage = options.ImportLeadImage;
    m_state.leadNoMatch = options.ImportLeadNoMatch;

    ImportRunSettings settings;
    settings.read.useBarcode = options.ImportUseBarcode;
    settings.read.useExif = options.ImportUseExif;
    settings.thumbnail.Orientation = m_settings.Rotate;
    settings.thumbnail.FlipVertical = m_settings.FlipVertical;
    settings.thumbnail.FlipHorizontal = m_settings.FlipHorizontal;
    // An empty name means no table was chosen and gives a default entry; otherwise the entry is
    // looked up by name.
    settings.thumbnail.Lut = m_settings.LUT.IsEmpty() ? LUTEntry() : m_settings.LutList.Find(m_settings.LUT);
    settings.resizeDraftOnly = GetOptions().ResizeDraftOnly;
    settings.draftReduction = MakeDraftReduction(doc.GetImageDraftSize(kGroupImages), settings.resizeDraftOnly);
    settings.readers = m_readers;
    m_state.adjustments = settings.thumbnail;
    // Sharpening is set on the copy only, so it reaches the stored image but not the thumbnail
    // settings given to the readers. It must come before the warmer below is made, as that takes
    // these adjustments.
    m_state.adjustments.Sharpen = m_settings.Sharpen;
    // What the job file's add computes (the draft, and the final picture of an image not kept as a
    // reference), made ahead on the readers.
    settings.warm = MakeStoredImageWarmer(doc, kGroupImages, m_state.adjustments, !m_state.reference);

    // The new generation number goes to the readers and comes back in the wParam of their
    // wake-ups, where WindowProc compares it with the current one.
    m_run = std::make_unique<ImportRun>(std::move(paths), settings, GetSafeHwnd(), kWake, ++m_generation);
    m_run->Start();
    wakeSoon();
}

// Posts a message instead of calling pump directly, so clicks on Stop or Pause are handled between
// two files.
void CImagesFromDiskDlg::wakeSoon()
{
    if (m_run)
        PostMessage(kWake, m_generation);
}

LRESULT CImagesFromDiskDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kWake)
        return ui::Dialog::WindowProc(message, wParam, lParam);
    // A wake-up of an ended run (or of one before it) is never handled.
    if (m_run && wParam == m_generation)
        pump();
    return 0;
}

void CImagesFromDiskDlg::setProgress(QProgressBar *bar, int percent)
{
    if (bar)
        bar->setValue(percent);
}

void CImagesFromDiskDlg::showCurrent(int head)
{
    const CString path = m_run->PathOf(head);
    const auto found = m_pathIndex.find(path);
    if (found != m_pathIndex.end())
        colourRow(found->second, kBlack, kWhite);
    SetDlgItemText(IDC_CURRENT_FILE, path);
    // The head counts from zero and the text from one: head 0 of 12 files reads "File 1 of 12".
    SetDlgItemText(IDC_STATUS, withNumbers(kFileOf, head + 1, m_run->Count()));
    setProgress(m_fileProgress, 0);
    m_state.shownHead = head;
}

// Deals with at most one file per wake-up. It does nothing while a picture is parked or a question
// is open. Each way out that leaves the run waiting relies on a later signal: the reader's
// wake-up, the go event, or the wakeSoon at the end.
void CImagesFromDiskDlg::pump()
{
    if (!m_run || m_parked || m_asking)
        return;
    const int head = m_run->Head();
    const int count = m_run->Count();
    if (head >= count) {
        runEnded(true);
        return;
    }
    if (head != m_state.shownHead)
        showCurrent(head);
    setProgress(m_fileProgress, m_run->HeadPercent());
    const ImportFileResult *peek = m_run->PeekHead();
    if (!peek)
        return; // its reader wakes the dialog again
    switch (peek->status) {
    case ImportFileResult::Status::Missing:
    case ImportFileResult::Status::Unreadable: {
        // Copied because peek points to a result held by the run, and the run may end while the
        // question is open. The path is still needed after that and after TakeHead.
        const CString path = peek->path;
        int reply = IDIGNORE;
        if (peek->status == ImportFileResult::Status::Unreadable)
            ++m_state.unreadable; // skipped without a question; counted for the run's end
        if (peek->status == ImportFileResult::Status::Missing) {
            CString text = kUnableToRead;
            text.Replace(u"%1!s!", path);
            // The message box handles messages while it is open, so wake-ups can reach pump again;
            // the flag keeps a second question from opening over the first.
            m_asking = true;
            reply = ui::AfxMessageBox(text, MB_ABORTRETRYIGNORE | MB_ICONWARNING);
            m_asking = false;
            if (!m_run)
                return; // the run ended while the question was open
        }
        // The file stays at the head and is read again. No wake-up is posted here, as its reader
        // does that.
        if (reply == IDRETRY) {
            m_run->RetryHead();
            return;
        }
        markSkipped(path);
        m_run->TakeHead();
        if (reply == IDABORT) {
            runEnded(false);
            return;
        }
        // Multiplying before dividing matters with whole numbers: for the first of four files 1 *
        // kPercent / 4 is a quarter of the bar, while 1 / 4 alone would be 0.
        setProgress(m_runProgress, (head + 1) * kPercent / count);
        break;
    }
    case ImportFileResult::Status::Failed: {
        const std::unique_ptr<ImportFileResult> failed = m_run->TakeHead();
        // The exception was caught on a reader and carried here in the result. Rethrowing it makes
        // it the current exception, which ReportCurrentException needs, on the dialog's own
        // thread.
        try {
            std::rethrow_exception(failed->error);
        } catch (...) {
            ReportCurrentException();
        }
        runEnded(false);
        return;
    }
    case ImportFileResult::Status::Read:
        setProgress(m_fileProgress, kPercent);
        setProgress(m_runProgress, (head + 1) * kPercent / count);
        handOver(m_run->TakeHead());
        // With a parked picture the run waits for the go event, so no wake-up is posted.
        if (m_parked)
            return;
        break;
    }
    wakeSoon();
}

// A skipped file stays listed in the warning colour, unlike a read one, which leaves the list. Its
// tick is cleared so that the next start passes it over unless the user ticks it again.
void CImagesFromDiskDlg::markSkipped(const CString &path)
{
    const auto found = m_pathIndex.find(path);
    if (found == m_pathIndex.end())
        return;
    colourRow(found->second, kWhite, kSkippedText);
    m_list.SetItemValue(found->second, kTickColumn, Variant(false));
}

void CImagesFromDiskDlg::handOver(std::unique_ptr<ImportFileResult> result)
{
    auto handOff = std::make_unique<HandOff>();
    handOff->barcode = result->barcode;
    // Under the lead rules a barcode that differs from the last one opens a new group, and
    // pictures without a barcode inherit it. For A, none, none, B the second and third pictures
    // get A and B starts the next group. A repeated A is treated as a follower, not as a new lead
    // image.
    if (m_state.leadRules) {
        if (handOff->barcode.IsEmpty()) {
            handOff->barcode = m_state.lastBarcode; // follows the last lead image
        } else if (handOff->barcode != m_state.lastBarcode) {
            m_state.lastBarcode = handOff->barcode;
            if (m_state.leadImage)
                handOff->noMatch = m_state.leadNoMatch;
            else
                handOff->import = false; // shown, not added
        }
    }
    // Moved only after the barcode has been read; from here on the picture is reached through
    // handOff.
    handOff->result = std::move(result);
    m_preview.SetPicture(document(), handOff->result->thumbnail.get());
    RemoveFile(handOff->result->path);
    if (GetImagesImportOptions().ImportEnabled)
        processResult(*handOff);
    else
        m_parked = std::move(handOff);
}

void CImagesFromDiskDlg::processResult(HandOff &handOff)
{
    if (!handOff.import)
        return;
    const ImportFileResult &result = *handOff.result;
    // The full path is stored only for a reference with KeepPath on; in the other cases the file
    // name alone is stored, so C:\scans\a.jpg becomes a.jpg.
    const CString stored = m_state.reference && m_state.keepPath ? result.path : GetFileName(result.path);
    ++m_state.imported;
    // Lets the added event, raised during the call below, find the barcode of this picture. The
    // pointer is valid only for this call. An exception is reported and swallowed, so the pointer
    // is always cleared and the run goes on with the next file.
    m_adding = &handOff;
    try {
        document()->AddImageFromPicture(result.index, result.picture.get(), stored,
                                        m_state.reference ? kAddAsReference : 0, m_state.adjustments);
    } catch (...) {
        ReportCurrentException();
    }
    m_adding = nullptr;
}

void CImagesFromDiskDlg::runEnded(bool finished)
{
    // Taking the run out of m_run first makes the dialog count as idle for UpdateControls and for
    // events raised below, so the run cannot be ended a second time from there.
    const std::unique_ptr<ImportRun> run = std::move(m_run);
    run->Stop();
    // Wake-ups still on their way carry the old number. If the run was generation 3, the counter
    // is now 4 and a late message with 3 is dropped; the next run gets 5.
    ++m_generation;
    ui::RemovePostedMessages(this, kWake);
    m_parked.reset();
    setProgress(m_fileProgress, 0);
    SetDlgItemText(IDC_CURRENT_FILE, CString());
    SetDlgItemText(IDC_RESULT, withNumbers(finished ? kFinished : kStopped, m_state.imported));
    m_list.m_bNoSelectionHighlight = false;
    m_list.Invalidate();
    update();
    UpdateControls();
    if (CTheDocument *doc = document())
        doc->RaiseEvent(ImageImportStopEvent(finished ? 1 : 0));
    if (finished)
        hide();
    // Comes last because the message box handles messages while open; by then the run is closed
    // and the controls are up to date.
    if (m_state.unreadable > 0)
        ui::AfxMessageBox(withNumbers(kUnreadableSkipped, m_state.unreadable), MB_OK | MB_ICONWARNING);
}

// Can be called with no run going; it then just clears the preview, the texts and the run's bar.
void CImagesFromDiskDlg::StopImport()
{
    if (m_run)
        runEnded(false);
    m_preview.SetPicture(nullptr, nullptr);
    SetDlgItemText(IDC_STATUS, CString());
    SetDlgItemText(IDC_RESULT, CString());
    setProgress(m_runProgress, 0);
}

void CImagesFromDiskDlg::OnDestroy()
{
    // The run is ended before the base class takes over, because ending it still writes to the
    // dialog's controls and removes messages posted to its window.
    StopImport();
    ui::Dialog::OnDestroy();
}
