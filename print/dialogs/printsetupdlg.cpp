/*
 * Edits the output settings of CPrint through a set of working members. Opening copies the
 * settings to the members and from there to the controls; OK runs the same way back after its
 * checks. In between, the handlers read the controls themselves, since the members are not
 * refreshed until the next exchange, and work out the shown profile and the enabling afresh.
 * Printers are edited as copies in m_entries, whose order matches the printer list, and OK stores
 * the selected copy. The bitmap, cutter and index line setups are dialogs of their own, outside
 * this exchange.
 */
#include "print/dialogs/printsetupdlg.h"

#include "images/dialoglabel.h"
#include "imaging/include/hvz/bitmap.h"
#include "model/render/colormanagementsettings.h"
#include "platform/printing/printers.h"
#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"
#include "print/cutter/cutter.h"
#include "print/indexline.h"
#include "print/print.h"
#include "print/dialogs/printbitmapsetupdlg.h"
#include "print/printstrings.h"
#include "render/colour/colormanagementstrings.h"
#include "render/pages/pageondevice.h"
#include "render/colour/printerprofilepage.h"

#include <QAbstractButton>
#include <QComboBox>

#include <algorithm>

namespace {

// The position in this array is the destination's number: destination() returns it, DDX_Radio
// exchanges it and kDestinationTypes is indexed by it. The two arrays, the template's radio order
// and the destination constants must change together.
constexpr UINT kDestinationRadios[] = {CPrintSetupDlg::IDC_JOB_FILE, CPrintSetupDlg::IDC_PRINTER,
                                       CPrintSetupDlg::IDC_BITMAP, CPrintSetupDlg::IDC_PDF};
// The output type of each destination.
constexpr int kDestinationTypes[] = {kOutputPrintJobFile, kOutputPrinter, kOutputBitmaps, kOutputPdf};
constexpr UINT kPaperRadios[] = {CPrintSetupDlg::IDC_DEFAULT_SIZE, CPrintSetupDlg::IDC_BEST_SIZE,
                                 CPrintSetupDlg::IDC_CUT_TO_SIZE};
// The stored alignment is the index here plus one, so "top/left" at index 1 is kept as 2.
// Reordering the texts would change the meaning of saved settings.
const char *const kAlignments[] = {"centered",      "top/left",       "bottom/left",  "top/right",      "bottom/right",
                                   "left centered", "right centered", "top centered", "bottom centered"};
const char *const kPdfResolutions[] = {"75", "100", "150", "200", "300", "600"};
// "ToFile": one file, one file for each page.
constexpr int kToOneFile = 1;
// Any other value of "ToFile" leaves both file boxes clear, and OK then stores 0.
constexpr int kToFilePerPage = 2;
// "FilenameUse": the sequential number, the default of a value out of range.
constexpr int kNameUseSequence = 2;
// One more than the highest value the list offers, so that OK keeps a stored 4 instead of
// replacing it with the default.
constexpr int kNameUseHighest = 4;

} // namespace

// Gives the extension without its dot. An unknown format gives an empty text, which onBitmapSetup
// would put into the extension field as it is.
CString BitmapFormatExtension(int format)
{
    switch (format) {
    case BITMAP_FILE_TIFF:
        return CString("tif");
    case BITMAP_FILE_TGA:
        return CString("tga");
    case BITMAP_FILE_BMP:
        return CString("bmp");
    case BITMAP_FILE_JPEG:
        return CString("jpg");
    case BITMAP_FILE_PNG:
        return CString("png");
    default:
        return CString();
    }
}

// Each set of radios stands together, with WS_GROUP on its first button and not on the rest, which
// is how a Windows dialog marks where a set begins and ends. A control with WS_GROUP put between
// them would split the set.
const ui::DialogTemplate &CPrintSetupDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP, group = WS_TABSTOP | WS_GROUP, edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Print setup"),
        253,
        353,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::GroupBox, CString("Print to"), 7, 4, 239, 106},
            {IDC_JOB_FILE, K::Radio, CString("Quorvane Print &Job file"), 14, 16, 150, 10, group},
            {IDC_PRINTER, K::Radio, CString("&Printer"), 14, 30, 60, 10, tab},
            {IDC_BITMAP, K::Radio, CString("&Bitmap file"), 14, 63, 70, 10, tab},
            {IDC_PDF, K::Radio, CString("&PDF file"), 14, 79, 70, 10, tab},
            {kLabel, K::Static, CString("&Name:"), 26, 45, 26, 8, SS_LEFT},
            {IDC_PRINTER_NAME, K::ComboList, CString(), 54, 43, 128, 120, group},
            {IDC_PROPERTIES, K::PushButton, CString("Pr&operties"), 186, 42, 53, 14, group},
            {IDC_BITMAP_SETUP, K::PushButton, CString("Set&up"), 186, 60, 53, 14, group},
            {kLabel, K::Static, CString("DPI"), 150, 80, 30, 8, SS_RIGHT},
            {IDC_PDF_DPI, K::ComboEdit, CString(), 186, 78, 53, 100, group},
            {kLabel, K::Static, CString("&Color Profile:"), 14, 95, 50, 8, SS_LEFT},
            {IDC_PROFILE, K::Edit, CString(), 66, 93, 153, 12, edit | ES_READONLY | WS_GROUP},
            {IDC_PROFILE_BROWSE, K::PushButton, CString("..."), 222, 92, 17, 14, group},
            {kLabel, K::GroupBox, CString("Options"), 7, 114, 239, 172},
            {IDC_TO_FILE, K::CheckBox, CString("Print to &file"), 14, 126, 100, 10, group},
            {IDC_INDIVIDUAL_FILES, K::CheckBox, CString("&Individual file for each page"), 116, 126, 125, 10, group},
            {IDC_SEPARATE_PAGES, K::CheckBox, CString("S&eparate pages (don't batch)"), 14, 139, 200, 10, group},
            {IDC_DEFAULT_SIZE, K::Radio, CString("Use &default size"), 14, 154, 150, 10, group},
            {IDC_BEST_SIZE, K::Radio, CString("Pick the best from defined si&zes"), 14, 166, 150, 10, tab},
            {IDC_CUT_TO_SIZE, K::Radio, CString("Cut to &size"), 14, 178, 150, 10, tab},
            {IDC_CUSTOM_ONLY, K::CheckBox, CString("Use custom paper sizes onl&y"), 26, 190, 150, 10, group},
            {kLabel, K::Static, CString("&Align"), 14, 206, 26, 8, SS_LEFT},
            {IDC_ALIGN, K::ComboList, CString(), 42, 204, 100, 120, group},
            {IDC_MIRROR, K::CheckBox, CString("Mirror"), 152, 205, 80, 10, group},
            {IDC_CUT_MARKS, K::CheckBox, CString("Honor cut &marks (if defined)"), 14, 220, 150, 10, group},
            {kLabel, K::Static, CString("Backprint text"), 14, 236, 50, 8, SS_LEFT},
            {IDC_BACKPRINT, K::Edit, CString(), 66, 234, 173, 12, edit | WS_GROUP},
            {kLabel, K::Static, CString("Use @page to include page description"), 66, 247, 173, 8, SS_LEFT},
            {IDC_CUTTER, K::CheckBox, CString("Output cutter information (ZKR cutter)"), 14, 258, 165, 10, group},
            {IDC_CUTTER_SETUP, K::PushButton, CString("Setup"), 186, 256, 53, 14, group},
            {IDC_INDEX_LINE, K::CheckBox, CString("Prin&t index line"), 14, 272, 165, 10, group},
            {IDC_INDEX_LINE_SETUP, K::PushButton, CString("Index &line ..."), 186, 270, 53, 14, group},
            {kLabel, K::GroupBox, CString("Files"), 7, 288, 239, 44},
            {IDC_FORMAT_LABEL, K::Static, CString("Format: prefix#(copies).ext"), 14, 298, 150, 8, SS_LEFT},
            {IDC_FILE_COPIES, K::CheckBox, CString("Make copies of file for multiple copies"), 14, 308, 200, 10, group},
            {kLabel, K::Static, CString("p&refix:"), 14, 320, 26, 8, SS_LEFT},
            {IDC_PREFIX, K::Edit, CString(), 42, 318, 40, 12, edit | WS_GROUP},
            {kLabel, K::Static, CString("e&xt:"), 88, 320, 16, 8, SS_LEFT},
            {IDC_EXTENSION, K::Edit, CString(), 104, 318, 24, 12, edit | WS_GROUP},
            {kLabel, K::Static, CString("for # use:"), 134, 320, 34, 8, SS_LEFT},
            {IDC_NAME_USE, K::Custom, CString(), 170, 318, 69, 12, group | WS_BORDER, CString("jzbMenuListCtl")},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 142, 335, 50, 14, group},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 196, 335, 50, 14, tab},
        }};
    return tpl;
}

// The texts are registered first because OnInitDialog loads them for the name list and the profile
// field.
CPrintSetupDlg::CPrintSetupDlg(QWidget *parent) : ui::Dialog(&Template(), parent)
{
    RegisterPrintStrings();
    RegisterColorManagementStrings();
    for (UINT id : kDestinationRadios)
        OnBnClicked(id, [this] {
            showProfile();
            applyEnabling();
        });
    // Another printer can bring another profile, and properties, naming and separate pages depend
    // on whether a printer is selected.
    OnControl(ui::CBN_SELCHANGE, IDC_PRINTER_NAME, [this] {
        showProfile();
        applyEnabling();
    });
    // The two file boxes exclude each other but, unlike radios, may both be clear. Ticking one
    // clears the other, because "ToFile" can hold just one of the two choices.
    OnBnClicked(IDC_TO_FILE, [this] {
        if (isChecked(IDC_TO_FILE))
            qobject_cast<QAbstractButton *>(GetDlgItem(IDC_INDIVIDUAL_FILES))->setChecked(false);
        applyEnabling();
    });
    OnBnClicked(IDC_INDIVIDUAL_FILES, [this] {
        if (isChecked(IDC_INDIVIDUAL_FILES))
            qobject_cast<QAbstractButton *>(GetDlgItem(IDC_TO_FILE))->setChecked(false);
        applyEnabling();
    });
    for (UINT id : kPaperRadios)
        OnBnClicked(id, [this] { applyEnabling(); });
    OnBnClicked(IDC_PROPERTIES, [this] { onProperties(); });
    OnBnClicked(IDC_BITMAP_SETUP, [this] { onBitmapSetup(); });
    OnBnClicked(IDC_PROFILE_BROWSE, [this] { onProfileBrowse(); });
    OnBnClicked(IDC_CUTTER_SETUP, [this] { CPrint::GetInstance().GetCutter().Setup(this); });
    OnBnClicked(IDC_INDEX_LINE_SETUP, [this] { CIndexLineSetupDlg(this).DoModal(); });
}

// The order matters: the lists are filled and the members set before the base class loads the
// controls, while showProfile and applyEnabling come after it because they read the controls.
bool CPrintSetupDlg::OnInitDialog()
{
    const CPrint &print = CPrint::GetInstance();
    EnsureBuilt();
    // The job file cannot be picked here, though a stored job file output still selects its radio
    // below.
    GetDlgItem(IDC_JOB_FILE)->setEnabled(false);
    // Binds the name list ahead of the regular exchange, so its items exist by the time the stored
    // value is selected in it.
    ui::DataExchange subclass(this, false);
    ui::DDX_Control(subclass, IDC_NAME_USE, m_nameUse);
    // Each item carries the stored "FilenameUse" value, not its position: the first item stands
    // for 2, the second for 0.
    m_nameUse.AddItem(MenuListInt(2), ui::LoadString(IDS_NAME_USE_SEQUENCE).GetString());
    m_nameUse.AddItem(MenuListInt(0), ui::LoadString(IDS_NAME_USE_IMAGE_NUMBER).GetString());
    m_nameUse.AddItem(MenuListInt(1), ui::LoadString(IDS_NAME_USE_IMAGE_TAG).GetString());
    m_nameUse.AddItem(MenuListInt(3), ui::LoadString(IDS_NAME_USE_NAME).GetString());
    auto *align = qobject_cast<QComboBox *>(GetDlgItem(IDC_ALIGN));
    for (const char *text : kAlignments)
        align->addItem(QString::fromLatin1(text));
    auto *dpi = qobject_cast<QComboBox *>(GetDlgItem(IDC_PDF_DPI));
    for (const char *text : kPdfResolutions)
        dpi->addItem(QString::fromLatin1(text));
    fillPrinters();

    // Outputs without a radio of their own, such as kOutputUpload, are shown as the printer. For
    // an upload fillPrinters also leaves the list without a selection, and OK then keeps the
    // stored output unless a printer or another destination is picked.
    switch (print.ToScript) {
    case kOutputPrintJobFile:
        m_destination = kJobFile;
        break;
    case kOutputBitmaps:
        m_destination = kBitmap;
        break;
    case kOutputPdf:
        m_destination = kPdf;
        break;
    default:
        m_destination = kPrinter;
        break;
    }
    // The profiles are kept whether colour management is on or not, so OK never loses them.
    m_colorManagement = GetColorManagementSettings().Enabled;
    m_jobFileProfile = print.IcmProfileBZX;
    m_bitmapProfile = print.IcmProfileBitmap;
    m_pdfProfile = print.IcmProfilePDF;
    m_pdfDpi = print.PDF_DPI;
    // One stored value is split over two boxes: 1 ticks the first, 2 the second. OnOK joins them
    // again.
    m_toFile = print.ToFile == kToOneFile ? 1 : 0;
    m_individualFiles = print.ToFile == kToFilePerPage ? 1 : 0;
    m_separatePages = print.SendSeparatePages ? 1 : 0;
    m_paper = print.PickBestSize;
    m_customOnly = print.UseCustomSizesOnly ? 1 : 0;
    // Turns the stored number into a list index, so 1 selects "centered". A stored 0 becomes -1,
    // no selection, and OnOK replaces that with kAlignCentre.
    m_align = print.Align - 1;
    m_mirror = print.Mirror ? 1 : 0;
    m_cutMarks = print.CutMarksOn ? 1 : 0;
    m_backprint = print.BackprintText;
    m_cutter = print.PrintCutter ? 1 : 0;
    m_indexLine = print.PrintIndexLine ? 1 : 0;
    m_fileCopies = print.ToFileCopies && !print.ToFileRerender ? 1 : 0;
    m_prefix = print.FilenamePre;
    m_extension = print.FilenameExt;
    m_nameUseValue = print.FilenameUse;
    const bool loaded = ui::Dialog::OnInitDialog();
    if (m_colorManagement) {
        showProfile();
    } else {
        // The notice takes the place of a profile name and stays there, because showProfile
        // returns at once while colour management is off.
        SetDlgItemText(IDC_PROFILE, ui::LoadString(IDS_CM_NOT_ENABLED));
        GetDlgItem(IDC_PROFILE)->setEnabled(false);
        GetDlgItem(IDC_PROFILE_BROWSE)->setEnabled(false);
    }
    applyEnabling();
    return loaded;
}

// Fills the list and m_entries in step, so a list index can be used directly as an entry index.
// Sorting or inserting in one without the other would make the dialog edit the wrong printer.
void CPrintSetupDlg::fillPrinters()
{
    // A sorted list, as the template's list sorts what it is given.
    QStringList names = GetPrinterBackend().Printers();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const CPrint &print = CPrint::GetInstance();
    const CString &current = print.GetPrinter().GetName();
    int selected = -1;
    m_entries.clear();
    for (const QString &name : names) {
        // The current printer's entry is a copy of the whole stored choice, so its device mode and
        // profile are there to edit; the others start from their name alone.
        if (CString(name) == current) {
            selected = int(m_entries.size());
            m_entries.push_back(print.GetPrinter());
        } else {
            m_entries.emplace_back(CString(name));
        }
    }
    QComboBox *list = printerList();
    list->addItems(names);
    // When the current printer is not among the listed names, `selected` is still -1 and nothing
    // is preselected. OK then leaves the stored printer alone.
    list->setCurrentIndex(print.ToScript == kOutputUpload ? -1 : selected);
}

QComboBox *CPrintSetupDlg::printerList() const
{
    return qobject_cast<QComboBox *>(GetDlgItem(IDC_PRINTER_NAME));
}

// Null when the list has no selection. The pointer goes into m_entries, so it must not be kept
// across a refill of that vector.
PrinterChoice *CPrintSetupDlg::selectedPrinter()
{
    const int index = printerList()->currentIndex();
    return index >= 0 && index < int(m_entries.size()) ? &m_entries[std::size_t(index)] : nullptr;
}

bool CPrintSetupDlg::isChecked(UINT id) const
{
    auto *button = qobject_cast<QAbstractButton *>(GetDlgItem(id));
    return button && button->isChecked();
}

// Asks the radios and not m_destination, which still holds the last exchanged value while a click
// is being handled. Gives -1 when no radio is checked.
int CPrintSetupDlg::destination() const
{
    for (int i = 0; i < int(std::size(kDestinationRadios)); ++i)
        if (isChecked(kDestinationRadios[i]))
            return i;
    return -1;
}

// Runs in both directions, and exchanges controls whether they are enabled or not, so a greyed
// option keeps its value through OK. The profile field is left out: it is read-only and shows one
// of several profiles, which showProfile chooses.
void CPrintSetupDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Control(dx, IDC_NAME_USE, m_nameUse);
    ui::DDX_Radio(dx, IDC_JOB_FILE, m_destination);
    ui::DDX_Text(dx, IDC_PDF_DPI, m_pdfDpi);
    ui::DDX_Check(dx, IDC_TO_FILE, m_toFile);
    ui::DDX_Check(dx, IDC_INDIVIDUAL_FILES, m_individualFiles);
    ui::DDX_Check(dx, IDC_SEPARATE_PAGES, m_separatePages);
    ui::DDX_Radio(dx, IDC_DEFAULT_SIZE, m_paper);
    ui::DDX_Check(dx, IDC_CUSTOM_ONLY, m_customOnly);
    ui::DDX_CBIndex(dx, IDC_ALIGN, m_align);
    ui::DDX_Check(dx, IDC_MIRROR, m_mirror);
    ui::DDX_Check(dx, IDC_CUT_MARKS, m_cutMarks);
    ui::DDX_Text(dx, IDC_BACKPRINT, m_backprint);
    ui::DDX_Check(dx, IDC_CUTTER, m_cutter);
    ui::DDX_Check(dx, IDC_INDEX_LINE, m_indexLine);
    ui::DDX_Check(dx, IDC_FILE_COPIES, m_fileCopies);
    ui::DDX_Text(dx, IDC_PREFIX, m_prefix);
    ui::DDX_Text(dx, IDC_EXTENSION, m_extension);
    // A stored value the list does not offer ("4", the image's unique id) stays as it is.
    if (!dx.m_bSaveAndValidate || m_nameUse.HasSelection())
        DDX_MenuListSel(dx, IDC_NAME_USE, m_nameUseValue);
}

// Job file, bitmap and PDF each have one profile in the dialog, while a printer's profile belongs
// to its entry and so changes with the list. With the printer chosen but none selected, the field
// becomes empty, which OnOK refuses.
void CPrintSetupDlg::showProfile()
{
    if (!m_colorManagement)
        return;
    CString profile;
    switch (destination()) {
    case kJobFile:
        profile = m_jobFileProfile;
        break;
    case kBitmap:
        profile = m_bitmapProfile;
        break;
    case kPdf:
        profile = m_pdfProfile;
        break;
    default:
        if (const PrinterChoice *printer = selectedPrinter())
            profile = printer->GetProfileName();
        break;
    }
    SetDlgItemText(IDC_PROFILE, profile);
}

// Works out every state from the controls on each call, so handlers can call it after any change
// without knowing what was enabled before.
void CPrintSetupDlg::applyEnabling()
{
    const int to = destination();
    const bool printer = to == kPrinter;
    const bool chosen = printerList()->currentIndex() >= 0;
    const bool toFile = isChecked(IDC_TO_FILE);
    const bool individual = isChecked(IDC_INDIVIDUAL_FILES);
    const auto enable = [this](UINT id, bool on) { GetDlgItem(id)->setEnabled(on); };
    enable(IDC_PRINTER_NAME, printer);
    enable(IDC_PROPERTIES, printer && chosen);
    enable(IDC_BITMAP_SETUP, to == kBitmap);
    enable(IDC_PDF_DPI, to == kPdf);
    for (UINT id : kPaperRadios)
        enable(id, printer);
    enable(IDC_TO_FILE, printer);
    enable(IDC_INDIVIDUAL_FILES, printer);
    // Custom sizes are a limit on the search for the best size, so the box needs that radio as
    // well as the printer.
    enable(IDC_CUSTOM_ONLY, printer && isChecked(IDC_BEST_SIZE));
    enable(IDC_CUT_MARKS, to != kJobFile);
    enable(IDC_FORMAT_LABEL, to != kJobFile);
    enable(IDC_MIRROR, to != kJobFile);
    enable(IDC_ALIGN, printer || to == kJobFile);
    enable(IDC_FILE_COPIES, printer || to == kBitmap || to == kPdf);
    // A name is made up for bitmaps, for PDF, and for a selected printer that writes a file for
    // each page. With "Print to &file" ticked instead, the naming fields stay grey.
    const bool naming = to == kBitmap || to == kPdf || (printer && chosen && individual);
    enable(IDC_PREFIX, naming);
    enable(IDC_EXTENSION, naming);
    m_nameUse.setEnabled(naming);
    // Batching concerns pages sent to a real printer, so either file box greys this option.
    enable(IDC_SEPARATE_PAGES, printer && chosen && !toFile && !individual);
}

// Changes the entry in m_entries, not CPrint's printer, so Cancel of this dialog drops the new
// device mode. Accepted properties also clear the entry's profile name, and the field is refreshed
// to show it.
void CPrintSetupDlg::onProperties()
{
    PrinterChoice *printer = selectedPrinter();
    if (!printer || printer->UpdateDevMode(this, true) != IDOK)
        return;
    printer->ClearProfileName();
    showProfile();
}

// The setup dialog writes the format to CPrint itself, so the value is read before and after to
// see whether it changed. An OK with the same format keeps an extension the user typed; going from
// TIFF to JPEG puts "jpg" there.
void CPrintSetupDlg::onBitmapSetup()
{
    const int before = CPrint::GetInstance().BitmapFormat;
    CPrintBitmapSetupDlg setup(this);
    if (setup.DoModal() != IDOK || CPrint::GetInstance().BitmapFormat == before)
        return;
    m_extension = BitmapFormatExtension(CPrint::GetInstance().BitmapFormat);
    // Sets this one control directly. Loading the whole dialog from the members would undo what
    // the user has changed in the other controls since it opened.
    SetDlgItemText(IDC_EXTENSION, m_extension);
}

void CPrintSetupDlg::onProfileBrowse()
{
    const int to = destination();
    PrinterChoice *printer = selectedPrinter();
    // A printer's profile is kept in its entry, so without a selected printer there is nowhere to
    // put the choice.
    if (to == kPrinter && !printer)
        return;
    CColorManagementPrinterPpg page;
    switch (to) {
    case kJobFile:
        page.SetOutput(kOutputPrintJobFile, CString(), nullptr, m_jobFileProfile);
        break;
    case kBitmap:
        page.SetOutput(kOutputBitmaps, CString(), nullptr, m_bitmapProfile);
        break;
    case kPdf:
        page.SetOutput(kOutputPdf, CString(), nullptr, m_pdfProfile);
        break;
    default:
        page.SetOutput(kOutputPrinter, printer->GetName(), printer->GetDevMode(), printer->GetProfileName());
        break;
    }
    // The sheet is given a pointer to `page`, which therefore is declared first and outlives it;
    // the chosen profile is read from the page after the sheet has closed.
    ui::PropertySheet sheet(ui::LoadString(IDS_CM_CAPTION), this);
    sheet.AddPage(&page);
    if (sheet.DoModal() != IDOK)
        return;
    // The choice goes to the same place the page was loaded from. It stays in the dialog's members
    // or the printer's entry until OK, so cancelling the setup drops it.
    switch (to) {
    case kJobFile:
        m_jobFileProfile = page.GetProfile();
        break;
    case kBitmap:
        m_bitmapProfile = page.GetProfile();
        break;
    case kPdf:
        m_pdfProfile = page.GetProfile();
        break;
    default:
        printer->SetProfileName(page.GetProfile());
        break;
    }
    showProfile();
}

void CPrintSetupDlg::OnOK()
{
    // A failed exchange keeps the dialog open. Nothing is written to CPrint until this and the
    // profile check have both passed.
    if (!UpdateData(true))
        return;
    // Tests the field and not a member, because the field shows the profile of whichever
    // destination is chosen now. PDF may go without a profile. With colour management off, no
    // profile is asked for.
    if (m_destination != kPdf && m_colorManagement && GetDlgItemText(IDC_PROFILE).IsEmpty()) {
        ui::AfxMessageBox(IDS_CM_PROFILE_REQUIRED, MB_OK | MB_ICONWARNING);
        return;
    }
    CPrint &print = CPrint::GetInstance();
    const PrinterChoice *printer = selectedPrinter();
    // The output type changes only for a destination that can be used. With "&Printer" checked and
    // no printer selected, the earlier type stays, which is how an upload output survives OK.
    if (m_destination >= 0 && (m_destination != kPrinter || printer))
        print.ToScript = kDestinationTypes[m_destination];
    // The selected printer is stored whatever the destination is, so its edited properties are
    // kept even when the output goes to a PDF or bitmap file. An empty plugin choice is set along
    // with it.
    if (printer) {
        print.SetPrinter(*printer);
        print.SetBmpDumpPlugin(CPrinterPluginInfo());
    }
    print.IcmProfileBZX = m_jobFileProfile;
    print.IcmProfileBitmap = m_bitmapProfile;
    print.IcmProfilePDF = m_pdfProfile;
    print.PickBestSize = m_paper;
    print.UseCustomSizesOnly = m_customOnly != 0;
    print.SendSeparatePages = m_separatePages != 0;
    // An index from 0 to 8 is stored as 1 to 9; no selection becomes the centre.
    print.Align = m_align >= 0 && m_align < int(std::size(kAlignments)) ? m_align + 1 : int(kAlignCentre);
    print.CutMarksOn = m_cutMarks != 0;
    print.ToFile = m_toFile ? kToOneFile : m_individualFiles ? kToFilePerPage : 0;
    print.ToFileCopies = m_fileCopies != 0;
    print.FilenamePre = m_prefix;
    print.FilenameExt = m_extension;
    // Values from 0 to 4 are kept, so 4 stays 4, while 7 or -1 becomes 2, the sequential number.
    print.FilenameUse = m_nameUseValue >= 0 && m_nameUseValue <= kNameUseHighest ? m_nameUseValue : kNameUseSequence;
    print.Mirror = m_mirror != 0;
    print.BackprintText = m_backprint;
    print.PDF_DPI = m_pdfDpi;
    print.PrintCutter = m_cutter != 0;
    print.PrintIndexLine = m_indexLine != 0;
    EndDialog(IDOK);
    // Queues a repaint of the main window, so what it draws from the print settings is drawn with
    // the new ones. There may be no main window.
    if (QWidget *frame = ui::AfxGetMainWnd())
        frame->update();
}
