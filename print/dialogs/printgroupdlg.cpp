/*
 * Lets the user check groups of the document, choose how copies are counted and which version to
 * print, and turns that into a table of group key, version and number of copies. OnInitDialog
 * builds the grid and the version list; after that, each change of the copies choice or version
 * goes through computeRows, which refills the copies column and decides which rows can be checked.
 * m_groups runs parallel to the grid's rows and must keep their order. OnOK validates everything
 * before it stores the options in CPrint and the table in m_result, from which callers fetch one
 * group at a time with GetCopies.
 */
#include "print/dialogs/printgroupdlg.h"

#include "document/document.h"
#include "foundation/files/systemutils.h"
#include "foundation/text/pathtexts.h"
#include "images/dialoglabel.h"
#include "platform/com/bstr.h"
#include "platform/ui/strings.h"
#include "print/groupcopies.h"
#include "print/print.h"
#include "print/outputs/printoutputname.h"
#include "print/dialogs/printsetupdlg.h"
#include "print/printstrings.h"

#include <QAbstractButton>
#include <QFileInfo>

#include <algorithm>

namespace {

// Split at the bars by fillGrid, which makes one column per part. The order must agree with
// kColTitle, kColCopies and kColExtras.
const CString kGridHeadings("Groups (select to print)|Copies|Extras");
// The order matters: copiesChoice returns the position of the checked radio here, and that number
// is compared with kOneOnly and the other choices.
constexpr UINT kCopiesRadios[] = {CPrintGroupDlg::IDC_ONE_ONLY, CPrintGroupDlg::IDC_PREDEFINED,
                                  CPrintGroupDlg::IDC_SUBJECTS_IN_PHOTO, CPrintGroupDlg::IDC_SUBJECTS_IN_FOLDER,
                                  CPrintGroupDlg::IDC_BY_ORDER};
// The copies tables' bases: the subjects in the photo, in the folder, their orders, the group's own.
constexpr int kBasisPhoto = 0;
constexpr int kBasisFolder = 1;
constexpr int kBasisOrders = 2;
constexpr int kBasisNamesMode = -1;
// The Names-mode copies kind that counts by the subjects' orders.
constexpr LONG kCopiesByOrder = 2;
constexpr LONG kWeightBold = 700;
constexpr LONG kWeightNormal = 400;
// For the titles of groups without a picture and for extras that can't be edited.
constexpr COLORREF kGreyText = RGB(128, 128, 128);
// The value of the version list's first item, the default version.
constexpr int kDefaultVersionValue = 0;
const CString kFolderBrowserTitle("Path to print file to");

// Whether a typed output path names a file where the outputs want a folder (they would make a
// folder of that name): an existing file, or a name not there yet with a file's extension and no
// separator after it.
bool namesAFile(const CString &path)
{
    // An existing folder named "jobs.old" is accepted despite its extension, because what is on
    // disk decides first. If nothing of that name exists, "out/list.txt" counts as a file and
    // "out/list" as a folder.
    const QFileInfo info(NativePath(path));
    return info.exists() ? !info.isDir() : !GetFileExtension(path).IsEmpty();
}

} // namespace

// The five copies radios form one set: the first alone has WS_GROUP, and the check box after them
// starts the next group. Their order here must match kCopiesRadios.
const ui::DialogTemplate &CPrintGroupDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP, group = WS_TABSTOP | WS_GROUP, edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Print"),
        319,
        300,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {kLabel, K::GroupBox, CString("Output"), 7, 4, 305, 64},
            {kLabel, K::Static, CString("Print to:"), 14, 18, 40, 8, SS_LEFT},
            {IDC_OUTPUT, K::Static, CString(), 58, 18, 190, 8, SS_LEFTNOWORDWRAP | SS_NOPREFIX},
            {IDC_SETUP, K::PushButton, CString("&Setup"), 255, 15, 50, 14, group},
            {kLabel, K::Static, CString("&Path:"), 14, 35, 40, 8, SS_LEFT},
            {IDC_PATH, K::Edit, CString(), 58, 33, 190, 12, edit | WS_GROUP},
            {IDC_BROWSE, K::PushButton, CString("&Browse"), 255, 32, 50, 14, group},
            {kLabel, K::Static, CString("Next se&quential number:"), 14, 51, 90, 8, SS_LEFT},
            {IDC_NEXT_NUMBER, K::Edit, CString(), 108, 49, 40, 12, edit | ES_NUMBER | WS_GROUP},
            {kLabel, K::GroupBox, CString("Copies"), 7, 72, 305, 74},
            {IDC_ONE_ONLY, K::Radio, CString("one on&ly"), 14, 84, 140, 10, group},
            {IDC_PREDEFINED, K::Radio, CString("as pre-&defined in Names mode"), 14, 96, 140, 10, tab},
            {IDC_SUBJECTS_IN_PHOTO, K::Radio, CString("for all subjects &in photo"), 14, 108, 140, 10, tab},
            {IDC_SUBJECTS_IN_FOLDER, K::Radio, CString("for all subjects in &folder"), 14, 120, 140, 10, tab},
            {IDC_BY_ORDER, K::Radio, CString("according to subject's &order"), 14, 132, 140, 10, tab},
            {IDC_PRINT_EXTRAS, K::CheckBox, CString("Print &extra copies"), 160, 84, 140, 10, group},
            {IDC_ADDITIONAL_LABEL, K::Static, CString("pl&us an additional copies per group:"), 160, 100, 120, 8,
             SS_LEFT},
            {IDC_ADDITIONAL, K::Edit, CString(), 280, 98, 25, 12, edit | ES_NUMBER | WS_GROUP},
            {IDC_VERSION_LABEL, K::Static, CString(" Use version "), 160, 118, 45, 8, SS_LEFT},
            {IDC_VERSION, K::Custom, CString(), 208, 116, 97, 12, group | WS_BORDER, CString("jzbMenuListCtl")},
            {IDC_GRID, K::Custom, kGridHeadings, 7, 152, 248, 110, group | WS_BORDER, CString("jzbGridCtl")},
            {IDC_SELECT_ALL, K::PushButton, CString("Select &All"), 262, 152, 50, 14, group},
            {IDC_SELECT_NONE, K::PushButton, CString("Select &None"), 262, 170, 50, 14, tab},
            {IDC_THUMBNAILS, K::CheckBox, CString("Use internal (&thumbnail) images"), 7, 268, 150, 10, group},
            {IDC_ONE_GROUP_AT_A_TIME, K::CheckBox, CString("Print one group at a ti&me"), 7, 281, 150, 10, group},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 208, 279, 50, 14, group},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 262, 279, 50, 14, tab},
        }};
    return tpl;
}

CPrintGroupDlg::CPrintGroupDlg(CTheDocument &document, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_document(document)
{
    RegisterPrintStrings();
    // The output is shown again however the setup dialog was closed. This also puts CPrint's
    // folder back into the path edit, in place of a path typed but not yet confirmed with OK.
    OnBnClicked(IDC_SETUP, [this] {
        CPrintSetupDlg setup(this);
        setup.DoModal();
        showOutput();
    });
    // The exchange brings the typed path into m_folder, so browsing starts from what the edit
    // shows. If a value can't be read, the browser does not open.
    OnBnClicked(IDC_BROWSE, [this] {
        if (UpdateData(true))
            chooseFolder(m_folder);
    });
    for (UINT id : kCopiesRadios)
        OnBnClicked(id, [this] { onCopiesChoice(); });
    OnBnClicked(IDC_PRINT_EXTRAS, [this] { showExtras(); });
    OnBnClicked(IDC_SELECT_ALL, [this] { setAllChecks(true); });
    OnBnClicked(IDC_SELECT_NONE, [this] { setAllChecks(false); });
    // The item numbers are just positions given out by fillVersions, so the version is remembered
    // by its text, with an empty string for the default. The copies and the bold titles depend on
    // it, hence the new computation.
    OnNotifyCode(MLN_SELCHANGE, IDC_VERSION, [this](NMHDR &, LRESULT &) {
        const int value = m_versions.GetSelectedInt();
        m_version = value == kDefaultVersionValue ? CString() : m_versions.GetItemText(MenuListInt(value));
        computeRows();
    });
    // Once an edit in the grid has ended, the check marks are looked at again to set the OK
    // button.
    OnNotifyCode(GVN_ENDLABELEDIT, IDC_GRID, [this](NMHDR &, LRESULT &) { updateOk(); });
}

bool CPrintGroupDlg::OnInitDialog()
{
    const CPrint &print = CPrint::GetInstance();
    // Only "one only" or not is remembered between uses: OnOK sets CopiesOne for every other
    // choice, so a dialog closed with "for all subjects in photo" opens next time with "as
    // pre-defined".
    m_copiesChoice = print.CopiesOne ? kPredefined : kOneOnly;
    m_additional = print.CopiesExtra;
    m_printExtras = 1;
    m_folder = print.GetOutputFolder();
    m_nextNumber = print.FilenameNextNo;
    m_thumbnails = print.UseDrafts ? 1 : 0;
    m_oneGroupAtATime = print.BatchPrint != 0 ? 1 : 0;
    // The steps after this call need the grid and version list attached and the radios set, which
    // is DoDataExchange's work, so they can't move above it.
    const bool loaded = ui::Dialog::OnInitDialog();
    fillGrid();
    fillVersions();
    showOutput();
    // Runs computeRows, which reads m_groups and m_version; fillGrid and fillVersions must
    // therefore come first.
    onCopiesChoice();
    showExtras();
    GetDlgItem(IDOK)->setEnabled(false);
    return loaded;
}

// The version list is only attached here. Its selection reaches m_version through the
// MLN_SELCHANGE handler, not through the exchange.
void CPrintGroupDlg::DoDataExchange(ui::DataExchange &dx)
{
    DDX_GridControl(dx, IDC_GRID, m_grid);
    ui::DDX_Control(dx, IDC_VERSION, m_versions);
    ui::DDX_Radio(dx, IDC_ONE_ONLY, m_copiesChoice);
    ui::DDX_Text(dx, IDC_ADDITIONAL, m_additional);
    ui::DDX_Check(dx, IDC_PRINT_EXTRAS, m_printExtras);
    ui::DDX_Text(dx, IDC_PATH, m_folder);
    ui::DDX_Text(dx, IDC_NEXT_NUMBER, m_nextNumber);
    ui::DDX_Check(dx, IDC_THUMBNAILS, m_thumbnails);
    ui::DDX_Check(dx, IDC_ONE_GROUP_AT_A_TIME, m_oneGroupAtATime);
}

// Creates one row and one m_groups entry per group, in the same pass and order. The copies cells
// stay blank until computeRows fills them.
void CPrintGroupDlg::fillGrid()
{
    m_grid.m_bFixedRowClicks = false;
    m_grid.m_bAllowColumnResize = false;
    const QStringList headings = kGridHeadings.qstring().split(QLatin1Char('|'));
    m_grid.SetColumnCount(int(headings.size()));
    // The heading is row 0, so the groups start at row 1.
    m_grid.SetFixedRowCount(1);
    for (int col = 0; col < int(headings.size()); ++col)
        m_grid.SetItemText(0, col, CString(headings[col]));
    GRIDITEM number;
    number.mask = GVIF_TYPE | GVIF_FORMAT;
    number.nType = GVT_INTEGER;
    number.nFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
    m_grid.SetColumnDefaults(kColCopies, number);
    m_grid.SetColumnDefaults(kColExtras, number);
    // The headings set the widths: the numbers are narrower, and the titles take the room left.
    m_grid.AutoSizeColumns();
    // Remembered while the column is still visible, because showExtras sets its width to 0 to hide
    // it and needs this value to bring it back.
    m_extrasWidth = m_grid.GetColumnWidth(kColExtras);
    m_grid.SetRedraw(false);
    m_groups.clear();
    for (const CString &key : m_document.GetGroupPages()) {
        Group group;
        group.key = key;
        group.hasImage = m_document.GetGroupPageImages(key).HasImages();
        group.versions = m_document.GetGroupPageVersion(key);
        const CGroupCopies copies = m_document.GetGroupPageCopies(key);
        group.copiesKind = copies.CopiesFrom;
        const int row = m_grid.InsertRow(m_document.GetGroupPageName(key).GetString());
        m_grid.SetItemType(row, kColTitle, GVT_CHECKBOX);
        // A boolean from the start, as isChecked treats a value of another type as unchecked.
        m_grid.SetItemValue(row, kColTitle, Variant(false));
        m_grid.SetItemText(row, kColExtras, CString(QString::number(copies.ExtraCopies)));
        // OnOK takes the group's key from here for its result.
        m_grid.SetRowData(row, Variant(key));
        m_groups.push_back(std::move(group));
    }
    m_grid.SetStretchColumn(kColTitle);
    m_grid.SetRedraw(true, true);
}

// Offers each version code found in at least one group once, ignoring case. Codes "B", "a" and
// "A", met in that order, sort to "a", "A", "B" and leave "a" and "B" as items 1 and 2.
void CPrintGroupDlg::fillVersions()
{
    std::vector<CString> names;
    for (const Group &group : m_groups)
        for (LONG id : group.versions.GetOrder()) {
            // Versions without a code are left out, since an empty m_version already means the
            // default version.
            const CString name = group.versions.GetVersion(id).Code;
            if (!name.IsEmpty())
                names.push_back(name);
        }
    const auto noCaseLess = [](const CString &a, const CString &b) { return a.CompareNoCase(b) < 0; };
    // std::unique removes only neighbours, so the names must first be sorted by the same
    // case-blind comparison. The stable sort keeps equal names in the order met, so the first
    // spelling is the one shown.
    std::stable_sort(names.begin(), names.end(), noCaseLess);
    names.erase(std::unique(names.begin(), names.end(),
                            [](const CString &a, const CString &b) { return a.CompareNoCase(b) == 0; }),
                names.end());
    m_versions.RemoveAllItems();
    // Value 0 is reserved for this item; the names are numbered from 1 and can't clash with it.
    m_versions.AddItem(MenuListInt(kDefaultVersionValue), ui::LoadString(IDS_DEFAULT_VERSION).GetString(), true);
    for (std::size_t i = 0; i < names.size(); ++i)
        m_versions.AddItem(MenuListInt(int(i) + 1), names[i].GetString());
    m_version.Empty();
    // With no names the default is the sole item and there is nothing to choose.
    GetDlgItem(IDC_VERSION_LABEL)->setEnabled(!names.empty());
    m_versions.setEnabled(!names.empty());
}

// Enables the path and number controls to suit the output chosen in CPrint, so it must run again
// after the setup dialog has changed that choice.
void CPrintGroupDlg::showOutput()
{
    const CPrint &print = CPrint::GetInstance();
    SetDlgItemText(IDC_OUTPUT, OutputName(print));
    const int type = print.ToScript;
    // A type that is none of these four counts as a printer, including a type added later.
    const bool printer =
        type != kOutputPrintJobFile && type != kOutputBitmaps && type != kOutputUpload && type != kOutputPdf;
    // A printer needs a path only when it prints to a file; an upload never does.
    const bool toFile =
        (printer && print.ToFile != 0) || type == kOutputPrintJobFile || type == kOutputBitmaps || type == kOutputPdf;
    // A print job file takes a path but no sequential number. The other file outputs take one only
    // while FilenameUse is 2.
    const bool numbered =
        ((printer && print.ToFile != 0) || type == kOutputBitmaps || type == kOutputPdf) && print.FilenameUse == 2;
    GetDlgItem(IDC_PATH)->setEnabled(toFile);
    GetDlgItem(IDC_BROWSE)->setEnabled(toFile);
    GetDlgItem(IDC_NEXT_NUMBER)->setEnabled(numbered);
    m_folder = print.GetOutputFolder();
    SetDlgItemText(IDC_PATH, m_folder);
}

// Asks the radios themselves, because m_copiesChoice is brought up to date only by an exchange and
// the click handlers need the new choice at once. With none checked the answer is kOneOnly.
int CPrintGroupDlg::copiesChoice() const
{
    for (int i = 0; i < int(std::size(kCopiesRadios)); ++i)
        if (auto *radio = qobject_cast<QAbstractButton *>(GetDlgItem(kCopiesRadios[i])); radio && radio->isChecked())
            return i;
    return kOneOnly;
}

bool CPrintGroupDlg::printExtras() const
{
    auto *box = qobject_cast<QAbstractButton *>(GetDlgItem(IDC_PRINT_EXTRAS));
    return box && box->isChecked();
}

// With "one only" OnOK stores exactly 1 per group and ignores these additions, so their controls
// are disabled.
void CPrintGroupDlg::onCopiesChoice()
{
    const bool more = copiesChoice() != kOneOnly;
    for (UINT id : {IDC_ADDITIONAL_LABEL, IDC_ADDITIONAL, IDC_PRINT_EXTRAS})
        GetDlgItem(id)->setEnabled(more);
    computeRows();
}

// The column is narrowed to nothing rather than removed, so its numbers survive the box being
// switched off and on again. OnOK skips them while it is off.
void CPrintGroupDlg::showExtras()
{
    m_grid.SetColumnWidth(kColExtras, printExtras() ? m_extrasWidth : 0);
    // The titles take the room the extras leave.
    m_grid.SetStretchColumn(kColTitle);
    m_grid.ResetScrollBars();
    m_grid.viewport()->update();
}

void CPrintGroupDlg::setAllChecks(bool checked)
{
    for (int row = m_grid.GetFixedRowCount(); row < m_grid.GetRowCount(false); ++row)
        m_grid.SetItemValue(row, kColTitle, Variant(checked));
    updateOk();
}

bool CPrintGroupDlg::isChecked(int row) const
{
    const Variant value = m_grid.GetItemValue(row, kColTitle);
    return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

// The loop ends at the first checked row, since one is enough to enable OK.
void CPrintGroupDlg::updateOk()
{
    bool any = false;
    for (int row = m_grid.GetFixedRowCount(); row < m_grid.GetRowCount(false) && !any; ++row)
        any = isChecked(row);
    GetDlgItem(IDOK)->setEnabled(any);
}

// A group without the chosen version can still be printed. If "B" is chosen and the group has just
// "A", the result is kDefaultOnly: the title loses its bold weight but the row can be checked.
int CPrintGroupDlg::availability(const Group &group) const
{
    // A version prints the group's photograph in its own design: it has a picture when the group has.
    if (!group.hasImage)
        return kUnavailable;
    if (m_version.IsEmpty() || group.versions.FindVersion(m_version) != 0)
        return kAvailable;
    return kDefaultOnly;
}

// Takes the choice as a parameter so that computeRows can read the radios once for all rows.
// Counts by order are summed for m_version, the others over the whole table. The default branch
// serves "as pre-defined", where the group's own copies kind decides between the two sums.
int CPrintGroupDlg::computeCopies(const Group &group, int choice) const
{
    switch (choice) {
    case kOneOnly:
        return 1;
    case kSubjectsInPhoto:
        return SumAll(GetGroupPageRecipients(m_document, group.key, kBasisPhoto));
    case kSubjectsInFolder:
        return SumAll(GetGroupPageRecipients(m_document, group.key, kBasisFolder));
    case kByOrder:
        return SumVersion(GetGroupPageRecipients(m_document, group.key, kBasisOrders), m_version);
    default: {
        const GroupCopiesTable table = GetGroupPageRecipients(m_document, group.key, kBasisNamesMode);
        return group.copiesKind == kCopiesByOrder ? SumVersion(table, m_version) : SumAll(table);
    }
    }
}

// Rewrites the copies column from the document, so numbers typed there are lost when the choice or
// version changes; the extras keep their text.
void CPrintGroupDlg::computeRows()
{
    const int choice = copiesChoice();
    m_grid.SetRedraw(false);
    for (int row = m_grid.GetFixedRowCount(); row < m_grid.GetRowCount(false); ++row) {
        // Row 1 belongs to m_groups[0], row 2 to m_groups[1]. Sorting or removing rows without
        // doing the same to m_groups would give a row another group's copies.
        const Group &group = m_groups[std::size_t(row - m_grid.GetFixedRowCount())];
        const int available = availability(group);
        LOGFONT font = m_grid.GetItemFont(row, kColTitle);
        font.lfWeight = available == kAvailable ? kWeightBold : kWeightNormal;
        m_grid.SetItemFont(row, kColTitle, font);
        if (available != kUnavailable) {
            m_grid.SetItemText(row, kColCopies, CString(QString::number(computeCopies(group, choice))));
            m_grid.SetItemFgColour(row, kColTitle, CLR_DEFAULT);
            m_grid.SetItemReadOnly(row, kColTitle, false);
        } else {
            // A group without a picture loses its number and its check mark and is locked, even if
            // it had been checked before.
            m_grid.SetItemText(row, kColCopies, CString());
            m_grid.SetItemFgColour(row, kColTitle, kGreyText);
            m_grid.SetItemReadOnly(row, kColTitle, true);
            m_grid.SetItemValue(row, kColTitle, Variant(false));
        }
        // With "one only" the numbers are fixed, so they are locked even for groups that can be
        // printed.
        const bool editable = choice != kOneOnly && available != kUnavailable;
        m_grid.SetItemReadOnly(row, kColCopies, !editable);
        m_grid.SetItemReadOnly(row, kColExtras, !editable);
        m_grid.SetItemFgColour(row, kColExtras, editable ? CLR_DEFAULT : kGreyText);
    }
    m_grid.SetRedraw(true);
    // Rows may just have lost their check marks, so OK has to be set again.
    updateOk();
}

// Blank text counts as 0 and succeeds, " 12 " gives 12, while "x" and "-1" fail. After a failure
// the value must not be used.
bool CPrintGroupDlg::cellNumber(int row, int col, int &value) const
{
    const QString text = m_grid.GetItemText(row, col).qstring().trimmed();
    if (text.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= 0;
}

// Changes m_folder and the edit only; CPrint gets the folder when OnOK stores everything.
void CPrintGroupDlg::chooseFolder(const CString &start)
{
    m_folder = BrowseForFolderPath(this, start, kFolderBrowserTitle);
    SetDlgItemText(IDC_PATH, m_folder);
}

void CPrintGroupDlg::OnOK()
{
    // Closes a cell editor that is still open, so that its text is in the grid before the cells
    // are read.
    m_grid.EndEditing();
    if (!UpdateData(true))
        return;
    // A disabled path edit is not checked, because the chosen output does not write to that
    // folder.
    if (GetDlgItem(IDC_PATH)->isEnabled() && namesAFile(m_folder)) {
        // The folder chooser at the file's folder instead; the dialog stays for another look.
        chooseFolder(GetDirectory(m_folder));
        GotoDlgCtrl(GetDlgItem(IDC_PATH));
        return;
    }
    const int choice = m_copiesChoice;
    const bool extras = m_printExtras != 0;
    // Every checked row is read before anything is stored, so a bad cell changes nothing.
    std::map<CString, std::map<CString, int>, IdLess> result;
    // Kept apart from the result, which can be empty although rows are checked: a row whose copies
    // add up to 0 is left out of it.
    bool anyChecked = false;
    for (int row = m_grid.GetFixedRowCount(); row < m_grid.GetRowCount(false); ++row) {
        if (!isChecked(row))
            continue;
        anyChecked = true;
        const Variant data = m_grid.GetRowData(row);
        const CString key = data.vt == VT_BSTR ? BstrToCString(data.bstrVal) : CString();
        if (choice == kOneOnly) {
            result[key][m_version] = 1;
            continue;
        }
        int copies = 0, extra = 0;
        // Copies are read before extras, so the first bad cell from the left is the one reported.
        // With extras switched off the loop stops early and extra stays 0, so hidden numbers are
        // neither checked nor added.
        for (const auto &[col, number] : {std::pair<int, int *>{kColCopies, &copies}, {kColExtras, &extra}}) {
            if (col == kColExtras && !extras)
                break;
            if (!cellNumber(row, col, *number)) {
                ui::AfxMessageBox(ui::IDS_PARSE_INT, MB_OK | MB_ICONEXCLAMATION);
                // Puts the user on the cell that failed; the dialog stays open and the partly
                // filled result is dropped.
                m_grid.SetFocusCell(row, col);
                GotoDlgCtrl(&m_grid);
                return;
            }
        }
        // With 3 copies in the row, 2 additional per group and 1 extra, the group gets 6. A sum of
        // 0 makes no entry.
        const int sum = copies + m_additional + extra;
        if (sum != 0)
            result[key][m_version] = sum;
    }
    if (!anyChecked)
        return;
    CPrint &print = CPrint::GetInstance();
    // True for every choice but "one only", which is how OnInitDialog reads it back.
    print.CopiesOne = choice != kOneOnly;
    print.CopiesExtra = m_additional;
    print.SetOutputFolder(m_folder);
    print.FilenameNextNo = m_nextNumber;
    print.UseDrafts = m_thumbnails != 0;
    print.BatchPrint = m_oneGroupAtATime;
    // Set here alone, after the last check, so a refused OK or a Cancel doesn't touch it.
    m_result = std::move(result);
    EndDialog(IDOK);
}

// Gives the copies by version name, with an empty name for the default version. The map is empty
// for a group that was not checked or whose sum was 0, so callers need no separate test for those.
std::map<CString, int> CPrintGroupDlg::GetCopies(const CString &groupKey) const
{
    const auto found = m_result.find(groupKey);
    return found == m_result.end() ? std::map<CString, int>() : found->second;
}
