/*
 * Fills a grid with the key, tags and detail fields of one job, folder or family and writes edited
 * cells back to the document. The Show methods set the mode and the id, then have fillRows build
 * the rows; the mode later decides which object the values are read from and stored to. Typed text
 * is handled when the grid reports the end of an edit, while picture and online cells open a
 * dialog when it reports the beginning. Application events reload or clear the rows, or close an
 * open editor. Both dialogs run through one replaceable object.
 */
#include "details/data/otherdetailsview.h"

#include "controls/appchannel.h"
#include "controls/grid/gridctrl.h"
#include "controls/grid/gridredrawoff.h"
#include "details/detailsstrings.h"
#include "details/data/detailstext.h"
#include "details/data/detailsunits.h"
#include "details/data/focuskeeper.h"
#include "document/dialogs/folderexcludeonlinedlg.h"
#include "foundation/events/events.h"
#include "images/graphicdlg.h"
#include "model/subjects/folderslist.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/messagebox.h"

#include <QPointer>

namespace {

constexpr UINT IDS_FIELD = 1384;
constexpr UINT IDS_VALUE = 1385;
constexpr int kHeadingRow = 0;
constexpr int kColumnCount = 3;
constexpr double kHeadingHeightDlu = 9;
constexpr double kMarkerWidthDlu = 7.5;
constexpr double kLabelWidthDlu = 32;
// CreatePointFont counts in tenths of a point, so 80 gives an 8-point font.
constexpr int kFontTenthsOfPoints = 80;
constexpr COLORREF kLabelBackground = RGB(224, 224, 224);
constexpr COLORREF kPictureText = RGB(255, 255, 255);
constexpr COLORREF kPictureBackground = RGB(128, 128, 128);
// Centred in height only: the heading text starts at the left edge.
constexpr UINT kCentredHeading = DT_LEFT | DT_VCENTER | DT_SINGLELINE;

COtherDetailsDialogs &realDialogs()
{
    static COtherDetailsDialogs dialogs;
    return dialogs;
}
// Null stands for the real dialogs. The pointer is not owned, so an installed object must live
// until it is replaced.
COtherDetailsDialogs *g_dialogs = nullptr;

// An empty variant, a null one and an empty string all count as no value. A stored zero or an
// unticked box has another variant type and so remains a value.
bool isEmptyValue(const VARIANT &value)
{
    return value.vt == VT_EMPTY || value.vt == VT_NULL || (value.vt == VT_BSTR && BstrToCString(value.bstrVal).IsEmpty());
}

} // namespace

bool COtherDetailsDialogs::EditFolderExcludeOnline(QWidget *parent, DWORD &flags)
{
    CFolderExcludeOnlineDlg dialog(flags, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    // Reached only after OK; after a cancel nothing is assigned to the caller's flags here.
    flags = dialog.GetFlags();
    return true;
}

bool COtherDetailsDialogs::EditGraphic(QWidget *parent, const CGraphicFile &graphic, bool &empty,
                                       CGraphicValue &value, CString &path)
{
    CGraphicDlg dialog(graphic, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    empty = dialog.IsEmpty();
    // With no picture there is no value to fetch, so a caller must look at empty before it uses
    // value.
    if (!empty)
        dialog.GetGraphicValue(value);
    path = dialog.GetPath();
    return true;
}

COtherDetailsDialogs &OtherDetailsDialogs()
{
    // Looked up at every call, so a replacement takes effect from the next dialog on.
    return g_dialogs ? *g_dialogs : realDialogs();
}

COtherDetailsDialogs *SetOtherDetailsDialogs(COtherDetailsDialogs *replacement)
{
    // Returned so that the caller can put it back later; null means the real dialogs were in use.
    COtherDetailsDialogs *previous = g_dialogs;
    g_dialogs = replacement;
    return previous;
}

// Field types without a case of their own are edited as plain text. Graphics become parent-drawn
// cells, which onBeginEdit answers with a dialog.
int COtherDetailsView::CellTypeOf(int fieldType)
{
    switch (fieldType) {
    case DetailInteger:
        return GVT_INTEGER;
    case DetailReal:
        return GVT_DECIMAL;
    case DetailDate:
        return GVT_DATE;
    case DetailCurrency:
        return GVT_CURRENCY;
    case DetailYesNo:
        return GVT_CHECKBOX;
    case DetailGraphic:
        return GVT_PARENTDRAWN;
    default:
        return GVT_STRING;
    }
}

COtherDetailsView::COtherDetailsView(CTheDocument *document, QWidget *parent)
    : ui::View(document, parent), CTheDocumentUser(document)
{
    m_grid = new CGridCtrl;
    m_grid->Create(CRect(), this, IDC_GRID);
    CFont font;
    font.CreatePointFont(kFontTenthsOfPoints, ui::GetDialogFontName());
    LOGFONT logFont{};
    font.GetLogFont(&logFont);
    m_grid->SetFont(logFont);
    m_grid->SetColumnCount(kColumnCount);
    m_grid->SetRowCount(1);
    // The heading row is fixed, so it survives DeleteNonFixedRows, which Clear and fillRows use to
    // drop the others.
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetRowHeight(kHeadingRow, DialogUnitsToPixelsY(kHeadingHeightDlu));
    m_grid->SetColumnWidth(0, DialogUnitsToPixelsX(kMarkerWidthDlu));
    m_grid->SetColumnWidth(kLabelColumn, DialogUnitsToPixelsX(kLabelWidthDlu));
    m_grid->SetItemText(kHeadingRow, kLabelColumn, DetailsString(IDS_FIELD));
    m_grid->SetItemText(kHeadingRow, kValueColumn, DetailsString(IDS_VALUE));
    m_grid->SetItemFormat(kHeadingRow, kLabelColumn, kCentredHeading);
    m_grid->SetItemFormat(kHeadingRow, kValueColumn, kCentredHeading);
    m_grid->SetStretchColumn(kValueColumn);
    // No object is shown yet; fillRows enables the grid and Clear disables it again.
    m_grid->EnableWindow(false);
    OnNotifyCode(GVN_BEGINLABELEDIT, IDC_GRID, [this](NMHDR &record, LRESULT &) {
        const auto &cell = reinterpret_cast<const NM_GRIDVIEW &>(record);
        onBeginEdit(cell.iRow, cell.iColumn);
    });
    OnNotifyCode(GVN_ENDLABELEDIT, IDC_GRID, [this](NMHDR &record, LRESULT &) {
        const auto &cell = reinterpret_cast<const NM_GRIDVIEW &>(record);
        onEndEdit(cell.iRow, cell.iColumn);
    });
    // Attached last, because OnEvent uses the grid without checking that it exists.
    AppChannel().Attach(this);
}

COtherDetailsView::~COtherDetailsView()
{
    AppChannel().Detach(this);
}

void COtherDetailsView::OnSize(UINT type, int cx, int cy)
{
    ui::View::OnSize(type, cx, cy);
    m_grid->setGeometry(0, 0, cx, cy);
}

void COtherDetailsView::ShowJob()
{
    CTheDocument *document = GetDocument();
    m_mode = ModeJob;
    fillRows(document->GetJobKey(), document->GetFileDetailFields(), document->GetJobDetails(),
             document->GetJobTags(), false, CString());
}

void COtherDetailsView::ShowFolder(const CString &folderId)
{
    CTheDocument *document = GetDocument();
    m_mode = ModeFolder;
    // Refresh passes m_folderId itself as folderId, so the member must not be emptied before the
    // last use of the parameter below.
    m_folderId = folderId;
    fillRows(document->GetFolderKey(folderId), document->GetFolderDetailFields(),
             document->GetFolderDetails(folderId), document->GetFolderTags(folderId), true,
             GetFolderFilterName(document->GetFolderExcludeOnline(folderId)));
}

void COtherDetailsView::ShowFamily(const CString &familyId)
{
    CTheDocument *document = GetDocument();
    m_mode = ModeFamily;
    m_familyId = familyId;
    fillRows(document->GetFamilyKey(familyId), document->GetFamilyDetailFields(),
             document->GetFamilyDetails(familyId), document->GetFamilyTags(familyId), false, CString());
}

// The folder and family ids keep their last values, which count for nothing in ModeNothing. With
// the row numbers at -1, fieldOf finds no field and SaveRow stores nothing.
void COtherDetailsView::Clear()
{
    m_mode = ModeNothing;
    m_keyRow = m_tagsRow = m_onlineRow = m_firstFieldRow = -1;
    m_grid->DeleteNonFixedRows();
    m_grid->EnableWindow(false);
    m_grid->Invalidate();
}

// Goes through the Show methods, so the key, tags, values and field definitions are all read from
// the document anew.
void COtherDetailsView::Refresh()
{
    switch (m_mode) {
    case ModeJob:
        ShowJob();
        break;
    case ModeFolder:
        ShowFolder(m_folderId);
        break;
    case ModeFamily:
        ShowFamily(m_familyId);
        break;
    default:
        break;
    }
}

int COtherDetailsView::appendLabelRow(const char *label)
{
    const int row = m_grid->InsertRow(u"");
    m_grid->SetItemText(row, kLabelColumn, CString(label));
    // Starts from the cell's own font, so that only the slant changes.
    LOGFONT italic = m_grid->GetItemFont(row, kLabelColumn);
    italic.lfItalic = TRUE;
    m_grid->SetItemFont(row, kLabelColumn, italic);
    m_grid->SetItemReadOnly(row, kLabelColumn);
    m_grid->SetItemBkColour(row, kLabelColumn, kLabelBackground);
    return row;
}

// Rebuilds every row below the heading and records where each kind begins, which later decides how
// an edit is treated. A folder has its key in row 1, tags in 2, online in 3 and fields from 4; a
// job or family has no online row, so its fields start at 3.
void COtherDetailsView::fillRows(const CString &key, const CDetailsFields *fields, const CDetailsValues &values,
                                 const TagSet &tags, bool showOnline, const CString &onlineText)
{
    CTheDocument *document = GetDocument();
    {
        GridRedrawOff stopped(*m_grid);
        m_grid->DeleteNonFixedRows();
        // Reset first because m_onlineRow is set again only for folders; an old number would let a
        // field row pass for the online row.
        m_keyRow = m_tagsRow = m_onlineRow = m_firstFieldRow = -1;
        // Kept in the view because fieldOf needs the definitions after this call. A null pointer
        // gives an object without field rows.
        m_fields = fields ? *fields : CDetailsFields();

        m_keyRow = appendLabelRow("Key");
        m_grid->SetItemText(m_keyRow, kValueColumn, key);
        m_grid->SetItemReadOnly(m_keyRow, kValueColumn);
        m_grid->SetItemBkColour(m_keyRow, kValueColumn, kLabelBackground);
        m_tagsRow = appendLabelRow("Tags");
        m_grid->SetItemText(m_tagsRow, kValueColumn, JoinTagText(tags));
        if (showOnline) {
            m_onlineRow = appendLabelRow("Online");
            // Parent-drawn: a click opens the dialog instead of an editor.
            m_grid->SetItemType(m_onlineRow, kValueColumn, GVT_PARENTDRAWN);
            m_grid->SetItemText(m_onlineRow, kValueColumn, onlineText);
        }
        // The row count is the number the next row will get, so this must be read before the first
        // field is inserted.
        m_firstFieldRow = m_grid->GetRowCount();

        for (int i = 0; i < m_fields.GetCount(); ++i) {
            const CDetailsField &field = m_fields.GetAt(i);
            const int row = m_grid->InsertRow(u"");
            m_grid->SetItemText(row, kLabelColumn, field.name);
            m_grid->SetItemReadOnly(row, kLabelColumn);
            m_grid->SetItemBkColour(row, kLabelColumn, kLabelBackground);
            const int type = CellTypeOf(field.type);
            m_grid->SetItemType(row, kValueColumn, type);
            const VARIANT &value = values.Get(field.id);
            m_grid->SetItemValue(row, kValueColumn, value);
            if (type == GVT_PARENTDRAWN) {
                m_grid->SetItemFgColour(row, kValueColumn, kPictureText);
                m_grid->SetItemBkColour(row, kValueColumn, kPictureBackground);
                // The cell's value is the graphic's key, which editGraphic reads back later; the
                // reader sees the shortened file name instead.
                if (!isEmptyValue(value))
                    m_grid->SetItemText(row, kValueColumn,
                                        CompactPathText(document->GetGraphicFileName(Variant(value).toText())));
            }
        }
        m_grid->EnableWindow(true);
    }
    m_grid->Invalidate();
}

// With the first field in row 4, row 5 gives index 1 and the tags row 2 gives -2, hence null. The
// pointer leads into m_fields and must not be kept across fillRows, which replaces them.
const CDetailsField *COtherDetailsView::fieldOf(int row) const
{
    const int index = row - m_firstFieldRow;
    if (m_firstFieldRow < 0 || index < 0 || index >= m_fields.GetCount())
        return nullptr;
    return &m_fields.GetAt(index);
}

CDetailsValues COtherDetailsView::currentValues() const
{
    CTheDocument *document = GetDocument();
    switch (m_mode) {
    case ModeJob:
        return document->GetJobDetails();
    case ModeFolder:
        return document->GetFolderDetails(m_folderId);
    case ModeFamily:
        return document->GetFamilyDetails(m_familyId);
    default:
        return CDetailsValues();
    }
}

// Takes the whole set, not one field: SaveRow starts from currentValues so that the other fields
// go back unchanged.
void COtherDetailsView::storeValues(const CDetailsValues &values)
{
    CTheDocument *document = GetDocument();
    switch (m_mode) {
    case ModeJob:
        document->SetJobDetails(values);
        break;
    case ModeFolder:
        document->SetFolderDetails(m_folderId, values);
        break;
    case ModeFamily:
        document->SetFamilyDetails(m_familyId, values);
        break;
    default:
        break;
    }
}

void COtherDetailsView::SaveRow(int row)
{
    CTheDocument *document = GetDocument();
    // The second test matters while there is no tags row: a row of -1 would otherwise match.
    if (row == m_tagsRow && m_tagsRow >= 0) {
        const TagSet tags = SplitTagText(m_grid->GetItemText(row, kValueColumn));
        if (m_mode == ModeJob)
            document->SetJobTags(tags);
        else if (m_mode == ModeFolder)
            document->SetFolderTags(m_folderId, tags);
        else if (m_mode == ModeFamily)
            document->SetFamilyTags(m_familyId, tags);
        return;
    }
    // The key and online rows have no field, so they end here with nothing stored.
    const CDetailsField *field = fieldOf(row);
    if (!field || m_mode == ModeNothing)
        return;
    CDetailsValues values = currentValues();
    const Variant value = m_grid->GetItemValue(row, kValueColumn);
    if (isEmptyValue(value))
        values.Remove(field->id);
    else
        values.Set(field->id, value);
    storeValues(values);
}

void COtherDetailsView::onEndEdit(int row, int col)
{
    // An edit closed without a change stops here and leaves the document untouched.
    if (col != kValueColumn || !m_grid->IsModified(row, col))
        return;
    // Cleared before the check, so that the cell is not left marked as changed after a refusal
    // either.
    m_grid->SetModified(false, row, col);
    // The tags row has no field and skips the check: any text can be split into tags.
    if (const CDetailsField *field = fieldOf(row)) {
        // Typed text the field's type cannot read whole is refused: the stored value shows again.
        const int type = m_grid->GetItemType(row, col);
        if (!CheckTypedText(type, m_grid->GetItemText(row, col), field->name)) {
            // Taken from the document, since the cell already holds the refused text.
            m_grid->SetItemValue(row, col, currentValues().Get(field->id));
            m_grid->RedrawCell(row, col);
            return;
        }
    }
    SaveRow(row);
}

// Opens the dialogs for online and graphic cells; for other cells it does nothing.
void COtherDetailsView::onBeginEdit(int row, int col)
{
    if (col != kValueColumn)
        return;
    if (row == m_onlineRow && m_onlineRow >= 0 && m_mode == ModeFolder)
        editOnline();
    else if (const CDetailsField *field = fieldOf(row); field && field->type == DetailGraphic)
        editGraphic(row);
}

void COtherDetailsView::editOnline()
{
    CTheDocument *document = GetDocument();
    DWORD flags = document->GetFolderExcludeOnline(m_folderId);
    {
        // The focus goes back at the end of this block, before the document and the cell are
        // changed.
        FocusKeeper focus;
        if (!OtherDetailsDialogs().EditFolderExcludeOnline(this, flags))
            return;
    }
    document->SetFolderExcludeOnline(m_folderId, flags);
    m_grid->SetItemText(m_onlineRow, kValueColumn, GetFolderFilterName(flags));
    m_grid->RedrawCell(m_onlineRow, kValueColumn);
}

// Changes only the document's graphics, not a detail value: the caller must store the returned key
// in its field, or remove the field after Removed.
GraphicCellChange EditGraphicCell(QWidget *parent, CTheDocument *document, const Variant &held)
{
    const CString key = held.isEmpty() ? CString() : held.toText();
    const CGraphicFile graphic = key.IsEmpty() ? CGraphicFile() : document->GetGraphic(key);
    bool empty = false;
    CGraphicValue value;
    CString path;
    {
        FocusKeeper focus;
        // The empty result has the default kind None, so after a cancel the caller leaves its cell
        // alone.
        if (!OtherDetailsDialogs().EditGraphic(parent, graphic, empty, value, path))
            return {};
    }
    ui::WaitCursor wait;
    if (empty) {
        // The cell held no graphic and none was chosen, so there is nothing to remove.
        if (key.IsEmpty())
            return {};
        document->RemoveGraphic(key);
        return {GraphicCellChange::Removed, CString(), CString()};
    }
    return {GraphicCellChange::Added, document->AddGraphic(value, path), path};
}

void COtherDetailsView::editGraphic(int row)
{
    const GraphicCellChange change = EditGraphicCell(this, GetDocument(), m_grid->GetItemValue(row, kValueColumn));
    if (change.kind == GraphicCellChange::None)
        return;
    ui::WaitCursor wait;
    if (change.kind == GraphicCellChange::Removed) {
        // With an empty value in the cell, SaveRow removes the field from the object's details.
        m_grid->SetItemValue(row, kValueColumn, Variant());
        m_grid->SetItemText(row, kValueColumn, CString());
        SaveRow(row);
        return;
    }
    // SaveRow reads the cell, so the new key must be in it first; the short path follows as the
    // text to show.
    m_grid->SetItemValue(row, kValueColumn, Variant(change.key));
    SaveRow(row);
    m_grid->SetItemText(row, kValueColumn, CompactPathText(change.path));
    m_grid->RedrawCell(row, kValueColumn);
}

int COtherDetailsView::OnEvent(EventSource *, Event &event)
{
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        ShowJob();
    } else if (EventAs<FileClosingEvent>(event)) {
        // Without rows or a mode, no later edit can be stored for the file being closed.
        Clear();
    } else if (EventAs<FileFreezeEvent>(event) || EventAs<PrePrintEvent>(event)) {
        // Closes an open editor, so that typed text can still be stored through onEndEdit
        // beforehand.
        m_grid->EndEditing();
    } else if (EventAs<DetailFieldsChangedEvent>(event) || EventAs<FolderMultipleEndEvent>(event)) {
        Refresh();
    } else if (auto *folder = EventAs<RemoveFolderEvent>(event)) {
        // The mode is tested too, because m_folderId keeps the last folder's id while the job or a
        // family is shown.
        if (m_mode == ModeFolder && folder->id == m_folderId)
            Clear();
    } else if (auto *family = EventAs<RemoveFamilyEvent>(event)) {
        if (m_mode == ModeFamily && family->id == m_familyId)
            Clear();
    }
    return 0;
}
