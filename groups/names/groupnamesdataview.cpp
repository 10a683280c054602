/*
 * Edits the names of one group in two grids, the rows and the places of the focused row, with a
 * search that puts subjects into places. m_copy is the working copy of the group's names and the
 * grids only show it: an edit changes the copy, marks it as modified, redraws the lines concerned
 * and ends in store(), which writes it to the document. The current row is not kept but read from
 * the row grid's focus, so the focus has to be right before showNames() runs. Document events
 * reload the group, refresh the search or place scanned subjects.
 */
#include "groups/names/groupnamesdataview.h"

#include "controls/appchannel.h"
#include "controls/grid/gridctrl.h"
#include "controls/grid/gridredrawoff.h"
#include "controls/widgets/menulist.h"
#include "controls/options/options.h"
#include "controls/widgets/picklist.h"
#include "foundation/events/events.h"
#include "model/objectssort.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/messagebox.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

using K = ui::ControlKind;
using POSITION = CGroupNames::POSITION;
constexpr DWORD kTab = WS_TABSTOP;
constexpr int kHeading = 0;
constexpr int kRowColumn = 0;
constexpr int kCountColumn = 1;
constexpr int kPositionColumn = 0;
constexpr int kPrefixColumn = 2;
constexpr int kSuffixColumn = 3;
constexpr COLORREF kSubjectBackground = RGB(240, 240, 240);
constexpr COLORREF kPlacedTwice = RGB(255, 0, 0);
constexpr int kSmallTextDlu = 7;
// The view's font for the grids and the pick list.
constexpr int kFontPoints = 8;
constexpr int kCountWidthDlu = 20;
constexpr int kPositionWidthDlu = 24;
constexpr UINT kCentredHeading = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
const char *const kTooSmall = "Enlarge to view contents.";

const ui::DialogTemplate &NamesTemplate()
{
    // Built once and kept, as the base class, the grids' headings and the layout each read it.
    static const ui::DialogTemplate tpl{
        CGroupNamesDataView::IDD,
        CString(),
        320,
        150,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {CGroupNamesDataView::IDC_ROWS, K::Custom, CString("Row|Count"), 4, 4, 90, 128, kTab | WS_BORDER,
             CString("jzbGridCtl")},
            {CGroupNamesDataView::IDC_NAMES, K::Custom, CString("Position|Name|Prefix|Suffix"), 98, 4, 140, 128,
             kTab | WS_BORDER, CString("jzbGridCtl")},
            {CGroupNamesDataView::IDC_ADD_BOX, K::GroupBox, CString("Add name"), 242, 1, 74, 131, 0},
            {3100, K::Static, CString("Via"), 247, 14, 16, 8, 0},
            {CGroupNamesDataView::IDC_VIA, K::Custom, CString(), 265, 12, 46, 12, kTab, CString("jzbMenuListCtl")},
            {3101, K::Static, CString("Find"), 247, 30, 16, 8, 0},
            {CGroupNamesDataView::IDC_FIND, K::Edit, CString(), 265, 28, 46, 12, kTab | WS_BORDER},
            {CGroupNamesDataView::IDC_PICK, K::Custom, CString(), 247, 44, 64, 84, kTab | WS_BORDER,
             CString("jzbPickListCtl")},
            {CGroupNamesDataView::IDC_AUTO_COPY, K::CheckBox, CString("Automatically copy missing subjects to folder"),
             4, 136, 200, 10, kTab},
        }};
    return tpl;
}

// Numbers below this keep their decimal text once made: a group's load writes one per place.
constexpr UINT kKeptDecimals = 1024;

// Writes n in decimal into the cell. A kept text is passed as it is: a copy's reference count, taken
// and dropped with atomic operations, would cost more than the rest of the writing.
void SetDecimal(CGridCtrl &grid, int line, int column, UINT n)
{
    if (n >= kKeptDecimals) {
        grid.SetItemText(line, column, CString(QString::number(n)));
        return;
    }
    // The list grows up to the number asked for: a first call with 3 makes the texts "0" to "3".
    // The limit above keeps it to 1024 texts.
    static std::vector<CString> kept;
    while (kept.size() <= n)
        kept.push_back(CString(QString::number(uint(kept.size()))));
    grid.SetItemText(line, column, kept[n]);
}

// The column headings of a grid: its template text split at "|".
QStringList Headings(UINT id)
{
    // "Row|Count" gives two headings, and with them the grid's two columns. An id the template
    // lacks gives an empty list.
    for (const ui::ControlRow &row : NamesTemplate().controls)
        if (row.id == id)
            return CStringToQString(row.text).split('|');
    return {};
}

CString Cell(const CGridCtrl &grid, int line, int column)
{
    return grid.GetItemText(line, column);
}

// The column at `width`, or wider when a cell needs more.
void SetColumnAtLeast(CGridCtrl &grid, int column, int width)
{
    // The grid first fits the column to its cells, and the larger of that width and the given one
    // is then set.
    grid.AutoSizeColumn(column);
    grid.SetColumnWidth(column, std::max(width, grid.GetColumnWidth(column)));
}

} // namespace

CGroupNamesDataView::CGroupNamesDataView(CTheDocument *document, QWidget *parent)
    : ui::FormView(&NamesTemplate(), document, parent), CTheDocumentUser(document)
{
    // The template names its custom controls by window class, so the classes are registered before
    // EnsureBuilt() below.
    CGridCtrl::RegisterWindowClass();
    CMenuList::RegisterMenuListClass();
    CPickList::RegisterPickListClass();
    // From here on OnEvent() can be called; the destructor detaches the view again, so that the
    // channel keeps no pointer to a destroyed one.
    AppChannel().Attach(this);
    OnNotifyCode(GVN_SELCHANGED, IDC_ROWS, [this](NMHDR &, LRESULT &) { onRowSelected(); });
    OnNotifyCode(GVN_ENDLABELEDIT, IDC_ROWS, [this](NMHDR &record, LRESULT &) {
        const auto &cell = reinterpret_cast<const NM_GRIDVIEW &>(record);
        onRowEdited(cell.iRow, cell.iColumn);
    });
    OnNotifyCode(GVN_ENDLABELEDIT, IDC_NAMES, [this](NMHDR &record, LRESULT &) {
        const auto &cell = reinterpret_cast<const NM_GRIDVIEW &>(record);
        onNameEdited(cell.iRow, cell.iColumn);
    });
    OnNotifyCode(PLN_DBLCLK, IDC_PICK, [this](NMHDR &, LRESULT &) { assignPicked(); });
    OnNotifyCode(MLN_SELCHANGE, IDC_VIA, [this](NMHDR &, LRESULT &) {
        // The search data hold the texts of the former choice, so they are marked as stale before
        // the search runs again.
        resetFindData();
        updateFindResults();
    });
    OnEnChange(IDC_FIND, [this] { updateFindResults(); });
    OnBnClicked(IDC_AUTO_COPY, [this] { onAutoCopyClicked(); });
    registerCommands();
    EnsureBuilt();
}

CGroupNamesDataView::~CGroupNamesDataView()
{
    AppChannel().Detach(this);
}

void CGroupNamesDataView::OnInitialUpdate()
{
    // The other methods use these pointers without testing them, so this must run before a group
    // is set or an event is handled.
    m_rows = dynamic_cast<CGridCtrl *>(GetDlgItem(IDC_ROWS));
    m_names = dynamic_cast<CGridCtrl *>(GetDlgItem(IDC_NAMES));
    m_pick = dynamic_cast<CPickList *>(GetDlgItem(IDC_PICK));
    m_via = dynamic_cast<CMenuList *>(GetDlgItem(IDC_VIA));
    m_find = qobject_cast<QLineEdit *>(GetDlgItem(IDC_FIND));
    // Lets eventFilter() take Enter and the arrow keys while the focus stays in the search field.
    m_find->installEventFilter(this);
    m_autoCopy = GetOptions().record.GroupAutoReference;
    if (auto *check = qobject_cast<QCheckBox *>(GetDlgItem(IDC_AUTO_COPY)))
        check->setChecked(m_autoCopy);
    m_pick->SetLineHeight(ui::DialogUnits::Standard().Y(8));
    // The controls' places as the template made them are the base OnSize() arranges from. Until
    // they are recorded, OnSize() leaves the controls alone.
    for (const ui::ControlRow &item : NamesTemplate().controls)
        if (QWidget *control = GetDlgItem(item.id))
            m_layout.controls.push_back({item.id, control->geometry()});
    m_layout.templateSize = GetTemplateSize();
    m_layout.rowsGrid = IDC_ROWS;
    m_layout.namesGrid = IDC_NAMES;
    m_layout.addBox = IDC_ADD_BOX;
    m_layout.autoCopy = IDC_AUTO_COPY;
    setUpGrids();
    // Must come before fillViaList(), because it empties and disables the list that fillViaList()
    // fills and enables.
    ResetView();
    CTheDocument *document = GetDocument();
    if (document && document->IsOpen())
        fillViaList();
}

void CGroupNamesDataView::setUpGrids()
{
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    const QFont font = ui::DialogFont(ui::GetDialogFontName(), kFontPoints, ui::LogicalDpi());
    m_pick->setFont(font);
    for (CGridCtrl *grid : {m_rows, m_names}) {
        grid->SetFont(LogFontFromQFont(font), false);
        const QStringList headings = Headings(grid->GetDlgCtrlID());
        grid->SetColumnCount(headings.size());
        // One line to begin with, the fixed heading; the rows and places come later.
        grid->SetRowCount(1);
        grid->SetFixedRowCount(1);
        grid->SetRowHeight(kHeading, units.Y(9));
        for (int c = 0; c < headings.size(); ++c)
            grid->SetItemText(kHeading, c, CString(headings[c]));
        grid->m_bEditable = true;
        grid->m_bEditByTyping = true;
    }
    m_rows->SetItemFormat(kHeading, kCountColumn, kCentredHeading);
    SetColumnAtLeast(*m_rows, kCountColumn, units.X(kCountWidthDlu));
    m_rows->SetStretchColumn(kRowColumn);
    // The row names from the options are offered as values in the row column.
    GridValueList rowNames;
    for (const CString &name : GetOptions().record.GroupRows)
        rowNames.push_back({Variant(name), name});
    m_rows->SetColumnValues(kRowColumn, std::make_shared<const GridValueList>(std::move(rowNames)));
    // The column with the place numbers is a fixed one, so the entries begin at column 1.
    m_names->SetFixedColumnCount(1);
    m_names->SetItemFormat(kHeading, kPositionColumn, kCentredHeading);
    SetColumnAtLeast(*m_names, kPositionColumn, units.X(kPositionWidthDlu));
    m_names->SetStretchColumn(kNameColumn);
}

void CGroupNamesDataView::SetGroup(const CString &groupId)
{
    // Must come first: pending edits are written to the group in m_groupId, which is still the
    // former one here.
    CommitChanges();
    m_groupId = groupId;
    CTheDocument *document = GetDocument();
    // The folder limits the search data and supplies the subjects for filling a row. It is empty
    // when no group is shown.
    m_folderId = document && !groupId.IsEmpty() ? document->GetGroupPageFolder(groupId) : CString();
    loadGroup();
}

// Empties the view for a closed job. Nothing is stored here; the copy is cleared as it stands, and
// the search stays disabled until the list of fields is filled and a row chosen.
void CGroupNamesDataView::ResetView()
{
    for (CGridCtrl *grid : {m_rows, m_names}) {
        grid->SetRowCount(1);
        grid->ShowNewRow(false);
    }
    m_via->RemoveAllItems();
    m_find->clear();
    m_pick->ResetContent();
    m_pickIds.clear();
    for (UINT id : {IDC_ROWS, IDC_NAMES, IDC_VIA, IDC_FIND, IDC_PICK})
        GetDlgItem(id)->setEnabled(false);
    m_copy.Clear();
    m_groupId = CString();
    m_folderId = CString();
}

void CGroupNamesDataView::loadGroup()
{
    // Hold back the grids' drawing until the method ends, on the early return too.
    const GridRedrawOff rowsFill(*m_rows);
    const GridRedrawOff namesFill(*m_names);
    // The new-entry lines go first, so that no line of the old group stays behind as one.
    for (CGridCtrl *grid : {m_names, m_rows}) {
        grid->ShowNewRow(false);
        grid->SetRowCount(1);
    }
    m_find->clear();
    m_pick->ResetContent();
    m_pickIds.clear();
    m_copy.Clear();
    CTheDocument *document = GetDocument();
    // With an empty group id the method stops after clearing, which is how the view is blanked
    // when its group goes.
    const bool shown = document && !m_groupId.IsEmpty();
    m_rows->setEnabled(shown);
    m_names->setEnabled(shown);
    // The search needs a current row to put subjects into, so showNames() enables it once there is
    // one.
    enableFind(false);
    if (!shown)
        return;
    m_copy.Load(document->GetGroupPageNames(m_groupId));
    // One line more than the rows, for the heading.
    m_rows->SetRowCount(int(m_copy.GetRowCount()) + 1);
    for (UINT row = 0; row < m_copy.GetRowCount(); ++row)
        showRowLine(row);
    m_rows->ShowNewRow(true);
    // The new group may lie in another folder. The data are only marked here and built when a
    // search needs them.
    m_findDataStale = true;
}

void CGroupNamesDataView::showRowLine(UINT row)
{
    const int line = int(row) + 1;
    // A row beyond the lines takes the new-entry line, and a fresh one follows.
    if (m_rows->GetRowCount(false) <= line)
        m_rows->SetRowCount(line + 1);
    m_rows->SetItemText(line, kRowColumn, m_copy.GetRowDescription(row));
    showCount(row);
}

void CGroupNamesDataView::showCount(UINT row)
{
    // A row without places shows an empty cell rather than a 0.
    const UINT count = m_copy.GetPositionCount(row);
    if (count)
        SetDecimal(*m_rows, int(row) + 1, kCountColumn, count);
    else
        m_rows->SetItemText(int(row) + 1, kCountColumn, CString());
    m_rows->InvalidateRow(int(row) + 1);
}

int CGroupNamesDataView::currentRow() const
{
    const int line = m_rows->GetFocusRow();
    return line >= 1 && line <= int(m_copy.GetRowCount()) ? line - 1 : -1;
}

// Needs a current row and a document: the -1 for no row would turn into a huge index here.
void CGroupNamesDataView::showNameLine(UINT position)
{
    showPlace(position, m_copy.GetPosition(UINT(currentRow()), position), *GetDocument());
}

void CGroupNamesDataView::showPlace(UINT position, const POSITION &place, CTheDocument &document)
{
    const int line = int(position) + 1;
    // Null when the grid has no such line; the place is then not shown.
    const CGridCell *name = m_names->GetCell(line, kNameColumn);
    if (!name)
        return;
    SetDecimal(*m_names, line, kPositionColumn, UINT(line));
    // A subject's name comes from the document, so its cell is grey and read-only, while a typed
    // text can be edited in place.
    const bool subject = place.Type == POSITION::TypeSubject;
    m_names->SetItemText(line, kNameColumn,
                         subject                            ? document.GetItemDisplayName(place.SubjectKey)
                         : place.Type == POSITION::TypeText ? place.Text
                                                            : CString());
    // Only what differs is written: a line made afresh has the plain look already.
    if (bool(name->state & GVIS_READONLY) != subject)
        m_names->SetItemReadOnly(line, kNameColumn, subject);
    const COLORREF background = subject ? kSubjectBackground : CLR_DEFAULT;
    if (name->bkColour != background)
        m_names->SetItemBkColour(line, kNameColumn, background);
    // The colour depends on the subject's other places too, so after a change redrawSubject() has
    // to rewrite each shown line of the subject and not just the changed one.
    const COLORREF text = subject && m_copy.IsPlacedTwice(place.SubjectKey) ? kPlacedTwice : CLR_DEFAULT;
    if (name->fgColour != text)
        m_names->SetItemFgColour(line, kNameColumn, text);
    m_names->SetItemText(line, kPrefixColumn, place.Prefix);
    m_names->SetItemText(line, kSuffixColumn, place.Suffix);
    m_names->InvalidateRow(line);
}

// Makes the lines of the name grid anew from the copy's current row. The former focus and
// selection do not count afterwards, so callers that need a certain line focus it after this call.
void CGroupNamesDataView::showNames()
{
    const GridRedrawOff fill(*m_names);
    const int row = currentRow();
    // The new-entry line is made anew below, never a former line's cells with their colours.
    m_names->ShowNewRow(false);
    m_names->SetRowCount(1);
    // No row, or the new-entry line of the row grid: the names stay empty and the search is turned
    // off.
    if (row < 0) {
        enableFind(false);
        return;
    }
    // A reference into the copy, which must not change while the loop runs.
    const std::vector<POSITION> &places = m_copy.GetPositions(UINT(row));
    m_names->SetRowCount(int(places.size()) + 1);
    CTheDocument &document = *GetDocument();
    for (UINT p = 0; p < places.size(); ++p)
        showPlace(p, places[p], document);
    m_names->ShowNewRow(true);
    enableFind(true);
}

void CGroupNamesDataView::onRowSelected()
{
    showNames();
    const int row = currentRow();
    if (row < 0)
        return;
    const std::vector<POSITION> &places = m_copy.GetPositions(UINT(row));
    const auto empty = std::find_if(places.begin(), places.end(),
                                    [](const POSITION &place) { return place.Type == POSITION::TypeEmpty; });
    focusName(int(empty - places.begin()) + 1);
}

void CGroupNamesDataView::focusName(int line)
{
    m_names->SetFocusCell(line, kNameColumn);
    m_names->SetSelectedRows(line, line);
}

void CGroupNamesDataView::enableFind(bool enable)
{
    m_find->setEnabled(enable);
    m_pick->setEnabled(enable);
}

void CGroupNamesDataView::onRowEdited(int line, int column)
{
    const CString text = Cell(*m_rows, line, column);
    const UINT row = UINT(line - 1);
    // Decided before EnsureRow(), which adds the row and would make the test fail.
    const bool newLine = row >= m_copy.GetRowCount();
    // Leaving the new-entry line empty adds no row.
    if (newLine && text.IsEmpty())
        return;
    // A count typed on the new-entry line makes a row as well, one without a description yet.
    m_copy.EnsureRow(row);
    if (column == kRowColumn) {
        m_copy.SetRowDescription(row, text);
    } else {
        UINT wanted = 0;
        const bool read = ParsePositionCount(text, wanted);
        // An unreadable text keeps the row's count, and the copy may set another count than the
        // one asked for. Both cases beep, and showCount() then puts the real count in place of the
        // typed text.
        const UINT set = read ? m_copy.SetPositionCount(row, wanted) : m_copy.GetPositionCount(row);
        if (!read || set != wanted)
            ui::MessageBeep();
        showCount(row);
    }
    if (newLine)
        showRowLine(row);
    m_copy.SetModified(true);
    // Must come before showNames(), which takes the current row from this focus.
    m_rows->SetFocusCell(line, column);
    showNames();
    store();
}

void CGroupNamesDataView::onNameEdited(int line, int column)
{
    const int row = currentRow();
    if (row < 0)
        return;
    const UINT position = UINT(line - 1);
    const bool newLine = position >= m_copy.GetPositionCount(UINT(row));
    // The name decides, whichever column was edited: on the new-entry line a prefix or suffix
    // alone adds no place.
    const CString name = Cell(*m_names, line, kNameColumn);
    if (newLine && name.IsEmpty())
        return;
    POSITION place = m_copy.GetPosition(UINT(row), position);
    if (column == kNameColumn) {
        // An edited name starts from an empty place. A text takes the prefix and suffix over from
        // their cells; a name that was emptied leaves a place with neither.
        place = POSITION();
        if (!name.IsEmpty()) {
            place.Type = POSITION::TypeText;
            place.Text = name;
            place.Prefix = Cell(*m_names, line, kPrefixColumn);
            place.Suffix = Cell(*m_names, line, kSuffixColumn);
        }
    } else if (column == kPrefixColumn) {
        place.Prefix = Cell(*m_names, line, kPrefixColumn);
    } else if (column == kSuffixColumn) {
        place.Suffix = Cell(*m_names, line, kSuffixColumn);
    }
    m_copy.SetPosition(UINT(row), position, place);
    m_copy.SetModified(true);
    // A new place needs a further new-entry line and a higher count, so the grid is rebuilt.
    // Otherwise writing the one line is enough.
    if (newLine) {
        showNames();
        showCount(UINT(row));
    } else {
        showNameLine(position);
    }
    store();
}

void CGroupNamesDataView::redrawSubject(const CString &subjectId)
{
    const int row = currentRow();
    const auto places = m_copy.GetPlaces(subjectId);
    // The subject may have places in other rows as well; only those of the current row have lines
    // to write.
    for (auto it = places.first; it != places.second; ++it)
        if (int(it->row) == row)
            showNameLine(it->position);
}

void CGroupNamesDataView::AssignSubject(const CString &subjectId)
{
    const int row = currentRow();
    if (row < 0)
        return;
    const UINT count = m_copy.GetPositionCount(UINT(row));
    const int focus = m_names->GetFocusRow();
    const UINT position = focus >= 1 && focus <= int(count) ? UINT(focus - 1) : count;
    // Kept before it is overwritten, as the former subject may need redrawing.
    const POSITION before = m_copy.GetPosition(UINT(row), position);
    m_copy.SetPosition(UINT(row), position, SubjectPosition(subjectId));
    m_copy.SetModified(true);
    if (position == count) {
        showNames();
        showCount(UINT(row));
    } else {
        // Either subject may have become placed twice or ceased to be, which changes the colour of
        // its other lines. After an append showNames() has already redrawn them all.
        redrawSubject(subjectId);
        if (before.Type == POSITION::TypeSubject && before.SubjectKey != subjectId)
            redrawSubject(before.SubjectKey);
    }
    if (m_copy.IsPlacedTwice(subjectId))
        ui::MessageBeep();
    focusName(int(position) + 2);
    m_find->clear();
    m_pick->ResetContent();
    m_pickIds.clear();
    // Back to the search field, so that the next name can be typed at once.
    m_find->setFocus();
    store();
}

void CGroupNamesDataView::assignPicked()
{
    const int picked = m_pick->GetCurSel();
    // Separator lines of the pick list have no subject to assign, so they beep just as a missing
    // selection does.
    if (picked < 0 || picked >= int(m_pickIds.size()) || m_pickIds[size_t(picked)].IsEmpty()) {
        ui::MessageBeep();
        return;
    }
    AssignSubject(m_pickIds[size_t(picked)]);
}

void CGroupNamesDataView::fillViaList()
{
    CTheDocument *document = GetDocument();
    // The choice must be read before the list is emptied below. The document is used without a
    // test, so callers see to it that there is one.
    const int before = m_via->HasSelection() ? m_via->GetSelectedInt() : kViaName;
    const CDetailsFields &fields = *document->GetItemDetailFields();
    // Finds the former choice among the present fields with the help of the field's name; a
    // negative result means it is gone.
    const int kept = KeepViaChoice(before, m_viaFieldName, fields);
    m_via->RemoveAllItems();
    m_via->AddItem(MenuListInt(kViaName), u"[name]");
    m_via->AddItem(MenuListInt(kViaInitials), u"[initials]");
    // The document's fields follow the two built-in choices, field i with the value kViaFirstField
    // + i.
    for (int i = 0; i < fields.GetCount(); ++i)
        m_via->AddItem(MenuListInt(kViaFirstField + i), fields.GetAt(i).name.GetString());
    m_via->SelectValue(MenuListInt(kept < 0 ? kViaName : kept));
    // The typed text was meant for a field that no longer exists, so the search is cleared and
    // goes by name again.
    if (kept < 0) {
        m_find->clear();
        m_pick->ResetContent();
    }
    m_via->setEnabled(true);
    resetFindData();
}

void CGroupNamesDataView::resetFindData()
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    const int via = m_via->HasSelection() ? m_via->GetSelectedInt() : -1;
    const CDetailsFields &fields = *document->GetItemDetailFields();
    // The name is remembered beside the number because a field's index can change when the fields
    // do. It stays empty for the built-in choices.
    m_viaFieldName = via >= kViaFirstField && via - kViaFirstField < fields.GetCount()
                         ? fields.GetAt(via - kViaFirstField).name
                         : CString();
    m_findDataStale = true;
}

// For subjects added, removed or changed: the search data are rebuilt only if the search field
// holds a text, otherwise they stay marked.
void CGroupNamesDataView::refreshSubjects()
{
    m_findDataStale = true;
    updateFindResults();
}

void CGroupNamesDataView::buildFindData()
{
    CTheDocument *document = GetDocument();
    // Returns with the data still marked as stale, so a later search tries again.
    if (!document || !document->IsOpen())
        return;
    m_findData.ResetSubjectLists(*document, m_folderId);
    const int via = m_via->HasSelection() ? m_via->GetSelectedInt() : -1;
    // Supplies the text of a subject to search in. It is null without a choice, and lives only
    // until this method returns.
    std::unique_ptr<CItemText> provider = via < 0 ? nullptr : MakeItemText(*document, via);
    m_findData.ResetFindData(*document, provider.get());
    m_findDataStale = false;
}

void CGroupNamesDataView::updateFindResults()
{
    m_pick->ResetContent();
    m_pickIds.clear();
    const CString text(m_find->text());
    // An empty field lists nothing and does not build the search data, which spares that work
    // until something is typed.
    if (text.IsEmpty())
        return;
    if (m_findDataStale)
        buildFindData();
    const auto results = m_findData.Find(text, [this](const CString &id) { return m_copy.IsPlaced(id); });
    CTheDocument *document = GetDocument();
    // Redrawing is off while the lines are added, and must be turned on again after the loop.
    m_pick->EnableRedraw(false);
    for (size_t i = 0; i < results.lines.size(); ++i) {
        const CGroupNamesFindData::Line &line = results.lines[i];
        if (line.IsSeparator())
            m_pick->AddItem(nullptr);
        else
            m_pick->AddItem(document->GetItemDisplayName(line.subjectId), line.placed, int(i) == results.selected);
        // Each line gets an entry, separators too, so that an index in the pick list is also the
        // index in m_pickIds.
        m_pickIds.push_back(line.subjectId);
    }
    m_pick->EnableRedraw(true);
}

bool CGroupNamesDataView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_find && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            assignPicked();
            // True keeps the key from the search field and from what Enter would do elsewhere in
            // the window.
            return true;
        case Qt::Key_Up:
            m_pick->SelectPrevious();
            return true;
        case Qt::Key_Down:
            m_pick->SelectNext();
            return true;
        default:
            break;
        }
    }
    return ui::FormView::eventFilter(watched, event);
}

void CGroupNamesDataView::onScan(const CString &subjectId)
{
    // Places the subject first and only then announces its selection to the rest of the program,
    // so listeners find it placed.
    AssignSubject(subjectId);
    if (!subjectId.IsEmpty())
        GetDocument()->RaiseEvent(ItemSelectEvent(0, subjectId, EventKeys(), 3));
}

void CGroupNamesDataView::onAutoCopyClicked()
{
    auto *check = qobject_cast<QCheckBox *>(GetDlgItem(IDC_AUTO_COPY));
    m_autoCopy = check && check->isChecked();
    // The option is kept for later views. Pending edits are then stored under the new setting; an
    // unmodified copy is not written again.
    GetOptions().record.GroupAutoReference = m_autoCopy;
    CommitChanges();
}

void CGroupNamesDataView::CommitChanges()
{
    if (m_groupId.IsEmpty())
        return;
    // A cell still being edited is not in the copy yet. Ending the edit lets the edit handlers
    // take its text over before the copy is stored.
    for (CGridCtrl *grid : {m_rows, m_names})
        if (grid->IsEditorFocused())
            grid->EndEditing();
    store();
}

void CGroupNamesDataView::store()
{
    CTheDocument *document = GetDocument();
    // Calling this without a group or without changes does nothing, so handlers can end with it
    // freely.
    if (m_groupId.IsEmpty() || !document || !m_copy.IsModified())
        return;
    // Storing raises the event for changed names, on which OnEvent() would reload the group in the
    // middle of an edit. The flag marks the change as the view's own.
    m_saving = true;
    try {
        StoreGroupNames(*document, m_groupId, m_copy, m_autoCopy);
    } catch (...) {
        // A flag left set would make the view ignore later changes from elsewhere. After a failure
        // the copy stays modified, so the next store() tries again.
        m_saving = false;
        throw;
    }
    m_saving = false;
    m_copy.SetModified(false);
}

int CGroupNamesDataView::OnEvent(EventSource *, Event &event)
{
    CTheDocument *document = GetDocument();
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        fillViaList();
    } else if (EventAs<FileClosingEvent>(event)) {
        ResetView();
    } else if (EventAs<FileFreezeEvent>(event) || EventAs<PrePrintEvent>(event)) {
        // The document is about to be frozen or printed, so edits still in a cell are written
        // first.
        CommitChanges();
    } else if (auto *removed = EventAs<RemoveGroupEvent>(event)) {
        if (removed->id == m_groupId && !m_groupId.IsEmpty()) {
            // The id is emptied before loading, so the view goes blank and nothing is written to
            // the removed group.
            m_groupId = CString();
            loadGroup();
        }
    } else if (auto *changed = EventAs<GroupNamesChangedEvent>(event)) {
        // Names changed from elsewhere replace the working copy; the view's own store is left out
        // by m_saving.
        if (changed->id == m_groupId && !m_saving && !m_groupId.IsEmpty())
            loadGroup();
    } else if (EventAs<GroupNameMultipleBeginEvent>(event)) {
        m_groupId = CString();
        loadGroup();
    } else if (EventAs<AddItemEvent>(event)) {
        refreshSubjects();
    } else if (auto *gone = EventAs<RemoveItemEvent>(event)) {
        const int row = currentRow();
        // The copy gives back the places the subject had. Those in the current row are redrawn,
        // and the others show when their row is chosen.
        for (const CGroupNamesWorkingCopy::Place &place : m_copy.RemoveSubject(gone->id))
            if (int(place.row) == row)
                showNameLine(place.position);
        store();
        refreshSubjects();
    } else if (auto *item = EventAs<ChangeItemEvent>(event)) {
        // The subject's display name may have changed, in the grid as well as in the search
        // results.
        redrawSubject(item->id);
        refreshSubjects();
    } else if (EventAs<DetailItemsFieldsChangedEvent>(event)) {
        fillViaList();
    } else if (auto *subject = EventAs<BCSubjectEvent>(event)) {
        // The pick list is enabled only while a row is current, so a scan without a row to receive
        // it is ignored.
        if (!IsActive() || !m_pick->isEnabled() || !document || !document->IsOpen())
            return 0;
        const IdList found = document->GetItemJob(subject->code);
        // Only a single match is placed; no match or several give the delayed beep.
        if (found.size() == 1)
            onScan(found.front());
        else
            ui::BeepAfter(kScanBeepDelayMs);
    } else if (auto *key = EventAs<BCKeyEvent>(event)) {
        if (!IsActive() || !document || !document->IsOpen())
            return 0;
        const CString found = document->FindItemByKey(key->code);
        if (found.IsEmpty())
            ui::BeepAfter(kScanBeepDelayMs);
        else if (m_pick->isEnabled())
            onScan(found);
    }
    return 0;
}

void CGroupNamesDataView::OnSize(UINT type, int cx, int cy)
{
    ui::FormView::OnSize(type, cx, cy);
    // Sizes can arrive before OnInitialUpdate() has recorded the layout.
    if (m_layout.controls.empty())
        return;
    const GroupNamesArrangement arrangement = ArrangeGroupNames(m_layout, QSize(cx, cy));
    m_tooSmall = arrangement.tooSmall;
    for (const auto &[id, rect] : arrangement.controls) {
        QWidget *control = GetDlgItem(id);
        // Below the size the arrangement needs, the controls are hidden and OnPaint() writes a
        // notice in their place.
        control->setVisible(!m_tooSmall);
        if (!m_tooSmall)
            control->setGeometry(rect);
    }
    // The notice is centred in the view, so each new size needs a fresh painting.
    Invalidate();
}

void CGroupNamesDataView::OnPaint()
{
    QPainter painter(this);
    if (!m_tooSmall)
        return;
    QFont font = painter.font();
    font.setPixelSize(ui::DialogUnits::Standard().Y(kSmallTextDlu));
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf8(kTooSmall));
}
