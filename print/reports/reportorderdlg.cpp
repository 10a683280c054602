/*
 * Carries the report settings into the dialog's controls and back. OnInitDialog fills the two
 * lists and the members first and lets the base class copy the members into the controls
 * afterwards; Properties and OK go the other way and call UpdateData(true) before they read a
 * member. Driver settings changed under Properties wait in m_printers until OK looks up the chosen
 * printer there, so the shared settings stay as they were until OnOK runs.
 */
#include "print/reports/reportorderdlg.h"

#include "document/document.h"
#include "images/dialoglabel.h"
#include "platform/printing/printers.h"
#include "platform/ui/window/cmdtarget.h"
#include "print/reports/reportsettings.h"

#include <QComboBox>

#include <algorithm>

namespace {

// The folder-field list's first entry: the folder's own name.
constexpr char16_t kFolderName[] = u"[name]";
// The entry takes the first place, so a detail field stands one place further down the list than
// in the document's fields.
constexpr int kFolderNameIndex = 0;

// The multi-line edit shows a line break where the settings keep a tab.
constexpr char16_t kStoredLineBreak[] = u"\t";

// Gives null when the control is missing or is no combo box. The callers use the result unchecked,
// so the id must be one of the template's ComboList controls.
QComboBox *combo(const ui::Dialog &dialog, UINT id)
{
    return qobject_cast<QComboBox *>(dialog.GetDlgItem(id));
}

} // namespace

const ui::DialogTemplate &CReportOrderDlg::Template()
{
    using K = ui::ControlKind;
    // Cancel takes the tab stop alone and so stays in the group that OK opens.
    constexpr UINT tab = WS_TABSTOP, group = WS_TABSTOP | WS_GROUP;
    // The constructor passes the address of this table to the base class, so it must outlive the
    // call and is built only once.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Report"),
        243,
        150,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {kLabel, K::GroupBox, CString("&Printer"), 7, 7, 229, 31},
            {IDC_PRINTER, K::ComboList, CString(), 14, 19, 156, 100, group},
            {IDC_PROPERTIES, K::PushButton, CString("P&roperties"), 176, 18, 54, 14, group},
            {kLabel, K::Static, CString("&Folder field to use"), 7, 47, 70, 8, SS_LEFT},
            {IDC_FOLDER_FIELD, K::ComboList, CString(), 80, 45, 156, 100, group},
            {IDC_PAGE_BREAK, K::CheckBox, CString("Page &break"), 7, 63, 100, 10, group},
            {kLabel, K::Static, CString("&Extra text to include on report"), 7, 78, 150, 8, SS_LEFT},
            {IDC_EXTRA_TEXT, K::Edit, CString(), 7, 88, 229, 34, group | WS_BORDER | ES_MULTILINE | ES_WANTRETURN},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 132, 129, 50, 14, group},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 186, 129, 50, 14, tab},
        }};
    return tpl;
}

CReportOrderDlg::CReportOrderDlg(CTheDocument *document, int kind, int options, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_document(document), m_kind(kind), m_options(options)
{
    // Covers later changes of printer; OnInitDialog sets the first state itself.
    OnControl(ui::CBN_SELCHANGE, IDC_PRINTER, [this] { enableForPrinter(); });
    OnBnClicked(IDC_PROPERTIES, [this] { onProperties(); });
}

bool CReportOrderDlg::OnInitDialog()
{
    const CReportSettings &settings = GetReportSettings();
    fillPrinters();
    fillFolderFields();
    // Puts the stored printer in the cache under its name. Without this, OK with an unchanged
    // printer would build a new PrinterChoice from the name alone and drop the stored driver
    // settings.
    if (!settings.printer.GetName().IsEmpty())
        m_printers[settings.printer.GetName()] = settings.printer;
    // Without the option bit the text stays empty, its control is disabled, and OnOK leaves the
    // stored value alone.
    if (m_options & kOptionExtraText)
        m_extraText =
            CString(QString(settings.GetExtraText(m_kind).qstring()).replace(QLatin1Char('\t'), QLatin1Char('\n')));
    GetDlgItem(IDC_EXTRA_TEXT)->setEnabled(m_options & kOptionExtraText);
    if (m_options & kOptionPageBreak)
        m_pageBreak = settings.GetPageBreak(m_kind) ? 1 : 0;
    GetDlgItem(IDC_PAGE_BREAK)->setEnabled(m_options & kOptionPageBreak);
    // Must follow the assignments above, as the base class loads the controls from the members.
    const bool loaded = ui::Dialog::OnInitDialog();
    enableForPrinter();
    return loaded;
}

void CReportOrderDlg::fillPrinters()
{
    // The list is sorted, as the template's list sorts what it is given.
    QStringList printers = GetPrinterBackend().Printers();
    // Upper and lower case sort together, so "alpha" comes before "Beta".
    std::sort(printers.begin(), printers.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QComboBox *list = combo(*this, IDC_PRINTER);
    list->addItems(printers);
    // A QComboBox selects its first entry when it is filled, so the index is set in any case. A
    // stored printer that is not in the list gives -1, which clears the selection and leaves OK
    // disabled until the user picks one.
    list->setCurrentIndex(int(printers.indexOf(GetReportSettings().printer.GetName().qstring())));
}

void CReportOrderDlg::fillFolderFields()
{
    QComboBox *list = combo(*this, IDC_FOLDER_FIELD);
    const CString stored = GetReportSettings().GetFolderField(m_kind);
    const CDetailsFields &fields = *m_document->GetFolderDetailFields();
    // Stays -1 when no field matches the stored name; of several names equal but for case, the
    // first wins.
    int selected = -1;
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CString &name = fields.GetAt(i).name;
        list->addItem(name.qstring());
        if (selected < 0 && name.CompareNoCase(stored) == 0)
            selected = i;
    }
    list->insertItem(kFolderNameIndex, QString::fromUtf16(kFolderName));
    // The entry inserted at 0 moves the fields down by one: a match at field 2 selects entry 3,
    // and no match selects entry 0, the folder's name.
    list->setCurrentIndex(selected < 0 ? kFolderNameIndex : selected + 1);
    // With the folder's name as the sole entry there is nothing to choose.
    list->setEnabled(list->count() > 1);
}

void CReportOrderDlg::DoDataExchange(ui::DataExchange &dx)
{
    // Loading leaves the printer list as OnInitDialog selected it, name for name.
    if (dx.m_bSaveAndValidate)
        ui::DDX_CBString(dx, IDC_PRINTER, m_printerName);
    // These two go both ways. The folder field is not exchanged at all: OnOK reads it from its
    // list.
    ui::DDX_Text(dx, IDC_EXTRA_TEXT, m_extraText);
    ui::DDX_Check(dx, IDC_PAGE_BREAK, m_pageBreak);
}

void CReportOrderDlg::enableForPrinter()
{
    const bool chosen = combo(*this, IDC_PRINTER)->currentIndex() >= 0;
    GetDlgItem(IDOK)->setEnabled(chosen);
    GetDlgItem(IDC_PROPERTIES)->setEnabled(chosen);
}

void CReportOrderDlg::onProperties()
{
    // Brings m_printerName up to date with the list before it serves as the cache key.
    if (!UpdateData(true))
        return;
    const auto cached = m_printers.find(m_printerName);
    // Works on a copy, so leaving the driver's dialog with anything but OK keeps the cached
    // settings as they were.
    PrinterChoice choice = cached != m_printers.end() ? cached->second : PrinterChoice(m_printerName);
    if (choice.UpdateDevMode(this, true) == IDOK)
        m_printers[m_printerName] = choice;
}

void CReportOrderDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    CReportSettings &settings = GetReportSettings();
    if (m_options & kOptionExtraText) {
        QString text = m_extraText.qstring();
        // The pairs go first. Were single newlines replaced before them, each pair would leave a
        // stray carriage return; in this order "a\r\nb\nc" becomes "a\tb\tc".
        text.replace(QStringLiteral("\r\n"), QString::fromUtf16(kStoredLineBreak));
        text.replace(QLatin1Char('\n'), QString::fromUtf16(kStoredLineBreak));
        settings.extraTexts[m_kind] = CString(text);
    }
    if (m_options & kOptionPageBreak)
        settings.pageBreaks[m_kind] = m_pageBreak != 0;
    if (!m_printerName.IsEmpty()) {
        const auto cached = m_printers.find(m_printerName);
        // The cache holds the stored printer and those confirmed under Properties; any other
        // printer starts from its name alone.
        settings.printer = cached != m_printers.end() ? cached->second : PrinterChoice(m_printerName);
    }
    QComboBox *fields = combo(*this, IDC_FOLDER_FIELD);
    // Decides by position, not by text, so a detail field that happens to be called "[name]" is
    // still stored by its name. An empty value stands for the folder's name.
    settings.folderFields[m_kind] =
        fields->currentIndex() == kFolderNameIndex ? CString() : CString(fields->currentText());
    EndDialog(IDOK);
}
