// CImagesView, part 5: the commands of the images menu and the view's toolbar with their update
// rules, and the keys: those of the grid, the colour-correction keys and the numeric keypad.
#include "images/view/imagesview.h"

#include "controls/grid/cellsizectl.h"
#include "controls/options/options.h"
#include "app/selectfielddlg.h"
#include "document/document.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/events/events.h"
#include "foundation/text/pathtexts.h"
#include "model/details/detailvalue.h"
#include "platform/com/comerror.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"

#include <QKeyEvent>

#include <algorithm>
#include <iterator>
#include <map>

namespace {

const ui::StringRow kStrings[] = {
#include "images/view/strings.inc"
};

// The comma expression registers the table and then yields true, so the initialisation of the
// static does the work once and later calls go straight to the lookup.
CString viewString(UINT id)
{
    // On first use, not at start-up: tests and helper processes ask for these texts with no main.
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
    return ui::LoadString(id);
}

constexpr UINT IDS_ALL_FILES = 576;
constexpr UINT IDS_BITMAP_FILES = 580;
constexpr UINT IDS_DELETE_IMAGES = 833;
constexpr UINT IDS_BACKGROUND_FROM_FIELD = 1921;
constexpr UINT IDS_MASK_FROM_FIELD = 1922;

// The commands.
constexpr UINT ID_EDIT_IMAGE = 33003;
constexpr UINT ID_TOOL_NONE = 33004;
constexpr UINT ID_TOOL_CROP = 33005;
constexpr UINT ID_INSERT_BLANKS = 33006;
constexpr UINT ID_ADD_BLANK = 33007;
constexpr UINT ID_IMAGES_OFF = 33008;
constexpr UINT ID_IMAGES_ON = 33009;
constexpr UINT ID_REMOVE_IMAGES = 33010;
constexpr UINT ID_SHOW_FILENAMES = 33011;
constexpr UINT ID_ARRANGE_OFF = 33012;
constexpr UINT ID_ARRANGE_ON = 33013;
constexpr UINT ID_CELL_SIZE = 33014;
constexpr UINT ID_LOCK_SIZE = 33015;
constexpr UINT ID_TOOL_CLONE = 33016;
constexpr UINT ID_TAG_IMAGES = 33022;
constexpr UINT ID_UNTAG_IMAGES = 33023;
constexpr UINT ID_SHOW_TAGGED = 33024;
constexpr UINT ID_TOOL_CHROMA_KEY = 33025;
constexpr UINT ID_DELETE_ALSO_SUBJECT = 33026;
constexpr UINT ID_TOOL_HEIGHT = 33031;
constexpr UINT ID_EDIT_DELETE = 32811;
constexpr UINT ID_ACTIVATE_IMAGES = 32951;
constexpr UINT ID_REFRESH = 35251;
constexpr UINT ID_ROTATE_LEFT = 35252;
constexpr UINT ID_ROTATE_RIGHT = 35253;
constexpr UINT ID_ROTATE_180 = 35254;
constexpr UINT ID_APPLY_CROP_TO_REST = 35272;
constexpr UINT ID_APPLY_CORRECTION_TO_REST = 35276;
constexpr UINT ID_ROTATE_SLIGHTLY_RIGHT = 35305;
constexpr UINT ID_ROTATE_SLIGHTLY_LEFT = 35306;
constexpr UINT ID_DUPLICATE = 35310;
constexpr UINT ID_MASK_ON = 35313;
constexpr UINT ID_MASK_OFF = 35314;
constexpr UINT ID_MASK_SET = 35315;
constexpr UINT ID_BACKGROUND_SET = 35317;
constexpr UINT ID_BACKGROUND_ON = 35318;
constexpr UINT ID_BACKGROUND_OFF = 35319;
constexpr UINT ID_BACKGROUND_FROM_FIELD = 35320;
constexpr UINT ID_MASK_FROM_FIELD = 35321;
constexpr UINT ID_RENAMED_REFRESH = 35425;
constexpr UINT ID_SELECT_ALL = 57642;

// The image kind the blank-image commands insert (group images); they are grey while the store locks it.
constexpr int kBlankImageKind = -1;
// Tenths of a degree of a slight turn.
constexpr int kSlightTurn = 5;
// The cell-size picker opens 10/4 of a horizontal base unit in from the view's bottom left corner.
constexpr int kPickerInset = 10;
// The inset is kept as the whole numbers 10 and 4 because 2.5 units cannot be held in an int; the
// use multiplies first and divides last.
constexpr int kQuarters = 4;
// Pictures loaded for backgrounds and masks: plain initialisation, full load.
constexpr LONG kLoadPlain = 0;

// The keypad keys in the order of the options' actions: the digits, then Divide, Multiply, Minus,
// Plus and Dot.
constexpr UINT kKeypadKeys[COptions::KeypadKeys] = {VK_NUMPAD0,     VK_NUMPAD0 + 1, VK_NUMPAD0 + 2, VK_NUMPAD0 + 3,
                                                    VK_NUMPAD0 + 4, VK_NUMPAD0 + 5, VK_NUMPAD0 + 6, VK_NUMPAD0 + 7,
                                                    VK_NUMPAD0 + 8, VK_NUMPAD0 + 9, VK_DIVIDE,      VK_MULTIPLY,
                                                    VK_SUBTRACT,    VK_ADD,         VK_DECIMAL};

// The folder last chosen for a background or a mask file, and the field last chosen for a
// background or a mask from a field (process-wide).
CString &rememberedFolder(bool mask)
{
    // Index 0 is for backgrounds and 1 for masks. The caller gets a reference, so setFromFile both
    // reads the folder and assigns the new one through this function.
    static CString folders[2];
    return folders[mask ? 1 : 0];
}

CString &rememberedField(bool mask)
{
    static CString fields[2];
    return fields[mask ? 1 : 0];
}

bool ctrlHeld()
{
    // GetKeyState sets the high bit of its signed result while a key is down, so a negative value
    // means held.
    return ui::GetKeyState(VK_CONTROL) < 0;
}

bool shiftHeld()
{
    return ui::GetKeyState(VK_SHIFT) < 0;
}

} // namespace

// Gives a reference to the one loader kept for the process, so that SetPictureLoader can replace
// it and addPicture calls whichever is installed.
CImagesView::PictureLoader &CImagesView::pictureLoader()
{
    static PictureLoader loader = [](const CString &path) {
        ComPtr<IBitmap> picture = CreateBitmapObject();
        // The tests run left to right and stop at the first failure: the object must exist, be
        // initialised and be prepared before the file is read. A failure at one of these steps
        // gives a null picture.
        if (!picture || FAILED(picture->Initialize(kLoadPlain)) || FAILED(picture->PrepareLoad(kLoadPlain, 0)) ||
            FAILED(picture->LoadFile(path.GetString(), 0)))
            return IBitmapPtr();
        return IBitmapPtr(picture.get());
    };
    return loader;
}

CImagesView::PictureLoader CImagesView::SetPictureLoader(PictureLoader loader)
{
    // The old loader is copied out before it is overwritten, so a test can hand it back afterwards
    // to restore it.
    PictureLoader previous = pictureLoader();
    pictureLoader() = std::move(loader);
    return previous;
}

// ---- The command map ----

void CImagesView::registerCommands()
{
    // Registers a command that does one step for each selected image. The handler keeps its own
    // copy of the step because it runs long after registerCommands has returned.
    const auto family = [this](UINT id, std::function<void(const CString &)> step) {
        OnCommand(id, [this, step] { forEachSelected(step); });
    };
    const auto openWritableSelection = [this](ui::CmdUI &ui) { ui.Enable(isOpen() && isWritable() && hasSelection()); };
    const auto writableSelection = [this](ui::CmdUI &ui) { ui.Enable(isWritable() && hasSelection()); };
    CTheDocument *doc = m_document;

    family(ID_ROTATE_RIGHT, [doc](const CString &id) { doc->RotateImageRight(id); });
    family(ID_ROTATE_LEFT, [doc](const CString &id) { doc->RotateImageLeft(id); });
    family(ID_ROTATE_180, [doc](const CString &id) { doc->RotateImage180(id); });
    // The slight turn is 5 tenths, half a degree; a negative value turns right and a positive one
    // left.
    family(ID_ROTATE_SLIGHTLY_RIGHT, [doc](const CString &id) { doc->SetImageRotation(id, -kSlightTurn); });
    family(ID_ROTATE_SLIGHTLY_LEFT, [doc](const CString &id) { doc->SetImageRotation(id, kSlightTurn); });
    family(ID_REFRESH, [doc](const CString &id) { doc->RefreshImage(id); });
    family(ID_RENAMED_REFRESH, [doc](const CString &id) { doc->RefreshRenamedImage(id); });
    // ID_DELETE_ALSO_SUBJECT shares this enabling rule although its command is registered further
    // down; the two registrations are independent.
    for (UINT id : {ID_ROTATE_RIGHT, ID_ROTATE_LEFT, ID_ROTATE_180, ID_ROTATE_SLIGHTLY_RIGHT, ID_ROTATE_SLIGHTLY_LEFT,
                    ID_REFRESH, ID_RENAMED_REFRESH, ID_DELETE_ALSO_SUBJECT})
        OnUpdate(id, openWritableSelection);

    family(ID_BACKGROUND_ON, [doc](const CString &id) { doc->SetImageBackgroundOn(id, true); });
    family(ID_BACKGROUND_OFF, [doc](const CString &id) { doc->SetImageBackgroundOn(id, false); });
    family(ID_MASK_ON, [doc](const CString &id) { doc->SetImageMaskOn(id, true); });
    family(ID_MASK_OFF, [doc](const CString &id) { doc->SetImageMaskOn(id, false); });
    OnCommand(ID_BACKGROUND_SET, [this] { setFromFile(false); });
    OnCommand(ID_MASK_SET, [this] { setFromFile(true); });
    OnCommand(ID_BACKGROUND_FROM_FIELD, [this] { setFromField(false); });
    OnCommand(ID_MASK_FROM_FIELD, [this] { setFromField(true); });
    OnCommand(ID_DUPLICATE, [this] { duplicate(); });
    for (UINT id : {ID_BACKGROUND_ON, ID_BACKGROUND_OFF, ID_MASK_ON, ID_MASK_OFF, ID_BACKGROUND_SET, ID_MASK_SET,
                    ID_BACKGROUND_FROM_FIELD, ID_MASK_FROM_FIELD, ID_DUPLICATE})
        OnUpdate(id, writableSelection);

    // Off and tagged: no read-only test; enabled while some selected image would change.
    const auto flagCommand = [this](UINT id, bool value, std::function<bool(const CString &)> get,
                                    std::function<void(const CString &, bool)> set) {
        // These handlers loop over the selection themselves instead of using forEachSelected,
        // because that one does nothing for a read-only job.
        OnCommand(id, [this, value, set] {
            ui::WaitCursor wait;
            for (const CString &image : setOfKind(2))
                set(image, value);
        });
        OnUpdate(id, [this, value, get](ui::CmdUI &ui) {
            // Example: for ID_IMAGES_ON the value is false, so one selected image that is off
            // makes the test true and enables the command; with every selected image already on it
            // stays grey. An empty selection leaves it grey too.
            bool some = false;
            // Once one image differs, the short circuit spares the document further queries; this
            // matters because update rules run often.
            for (const CString &image : setOfKind(2))
                some = some || get(image) != value;
            ui.Enable(some);
        });
    };
    const auto isOff = [doc](const CString &id) { return doc->IsImageOff(id); };
    const auto setOff = [doc](const CString &id, bool off) { doc->SetImageOff(id, off); };
    const auto isTagged = [doc](const CString &id) { return doc->IsImageTagged(id); };
    const auto setTagged = [doc](const CString &id, bool tagged) { doc->SetImageTagged(id, tagged); };
    flagCommand(ID_IMAGES_OFF, true, isOff, setOff);
    flagCommand(ID_IMAGES_ON, false, isOff, setOff);
    flagCommand(ID_TAG_IMAGES, true, isTagged, setTagged);
    flagCommand(ID_UNTAG_IMAGES, false, isTagged, setTagged);

    OnCommand(ID_INSERT_BLANKS, [this] { insertBlanks(); });
    // Both blank-image commands build on this rule. They capture it by value, since the local
    // variable is gone when the updates run.
    const auto blanksAllowed = [this] {
        return isOpen() && isWritable() && !m_document->IsImageTypeLocked(kBlankImageKind);
    };
    OnUpdate(ID_INSERT_BLANKS, [this, blanksAllowed](ui::CmdUI &ui) { ui.Enable(blanksAllowed() && hasSelection()); });
    // Passes -1 where insertBlanks passes a position, so this command needs no selected cell and
    // its rule does not ask for one.
    OnCommand(ID_ADD_BLANK, [this] {
        if (isWritable())
            m_document->InsertImage(kBlankImageKind, -1, ImageSource());
    });
    OnUpdate(ID_ADD_BLANK, [blanksAllowed](ui::CmdUI &ui) { ui.Enable(blanksAllowed()); });
    OnCommand(ID_EDIT_IMAGE, [this] {
        if (isWritable())
            m_document->EditImages(setOfKind(2));
    });
    OnUpdate(ID_EDIT_IMAGE,
             [this](ui::CmdUI &ui) { ui.Enable(isWritable() && CTheDocument::CanEditImages() && hasSelection()); });

    // Returning false leaves the command untaken so that it can be routed on. The update rule
    // below makes the same focus test with ContinueRouting; the two must agree, or the command
    // would be enabled by one target and carried out by another.
    OnCommandEx(ID_REMOVE_IMAGES, [this](UINT) {
        if (!m_list->hasFocus())
            return false;
        deleteSelected();
        return true;
    });
    OnUpdate(ID_REMOVE_IMAGES, [this](ui::CmdUI &ui) {
        if (m_list->hasFocus())
            ui.Enable(isOpen() && isWritable() && hasSelection());
        else
            ui.ContinueRouting();
    });
    OnCommand(ID_EDIT_DELETE, [this] { deleteSelected(); });
    OnUpdate(ID_EDIT_DELETE, [this](ui::CmdUI &ui) { ui.Enable(hasSelection()); });
    OnCommand(ID_DELETE_ALSO_SUBJECT, [this] { deleteSelected(); });

    OnCommand(ID_SELECT_ALL, [this] { selectAll(); });
    OnUpdate(ID_SELECT_ALL, [this](ui::CmdUI &ui) { ui.Enable(m_list->GetCellCount() > 0); });
    // The grid must have the focus for deleteSelected and ID_REMOVE_IMAGES to act in this view.
    OnCommand(ID_ACTIVATE_IMAGES, [this] { m_list->setFocus(); });

    const std::pair<UINT, int> tools[] = {{ID_TOOL_NONE, ToolNone},
                                          {ID_TOOL_CROP, ToolCrop},
                                          {ID_TOOL_CLONE, ToolClone},
                                          {ID_TOOL_CHROMA_KEY, ToolChromaKey},
                                          {ID_TOOL_HEIGHT, ToolHeight}};
    for (const auto &[id, tool] : tools) {
        // The capture names the variable anew because a structured binding cannot be captured
        // directly in C++17. It is a copy, so the handler does not depend on the loop.
        OnCommand(id, [this, tool = tool] { SetTool(tool); });
        OnUpdate(id, [this, tool = tool](ui::CmdUI &ui) { ui.SetCheck(m_tool == tool); });
    }

    // The pointer to member picks the flag inside the options record. The record is fetched again
    // at each call, so the check mark follows changes made elsewhere. Only this view's grid is
    // redrawn here.
    const auto optionToggle = [this](UINT id, bool COptions::Record::*option) {
        OnCommand(id, [this, option] {
            bool &value = GetOptions().record.*option;
            value = !value;
            m_list->RedrawCtl();
        });
        OnUpdate(id, [option](ui::CmdUI &ui) { ui.SetCheck(GetOptions().record.*option); });
    };
    optionToggle(ID_SHOW_FILENAMES, &COptions::Record::ViewImageTags);
    optionToggle(ID_SHOW_TAGGED, &COptions::Record::ViewImageTagged);

    // Two commands work on one flag like a pair of radio buttons: each sets its own value, and the
    // check mark sits on the one that matches the layout.
    for (const bool arrange : {false, true}) {
        const UINT id = arrange ? ID_ARRANGE_ON : ID_ARRANGE_OFF;
        OnCommand(id, [this, arrange] {
            m_cellLayout.Arrange = arrange;
            UpdateCellGrid();
        });
        OnUpdate(id, [this, arrange](ui::CmdUI &ui) {
            ui.Enable(m_tool != ToolClone);
            ui.SetCheck(bool(m_cellLayout.Arrange) == arrange);
        });
    }
    OnCommand(ID_CELL_SIZE, [this] { pickCellSize(); });
    // While the cell size is locked the counts cannot be picked; the lock has to be released first
    // with ID_LOCK_SIZE.
    OnUpdate(ID_CELL_SIZE, [this](ui::CmdUI &ui) { ui.Enable(m_tool != ToolClone && !m_cellLayout.IsLocked); });
    OnCommand(ID_LOCK_SIZE, [this] { lockCellSize(); });
    OnUpdate(ID_LOCK_SIZE, [this](ui::CmdUI &ui) {
        // A locked layout can be unlocked whatever the view's size, but locking needs a view with
        // an area, because lockCellSize derives the cell size from its width and height.
        ui.Enable(m_tool != ToolClone && (m_cellLayout.IsLocked || !rect().isEmpty()));
        ui.SetCheck(m_cellLayout.IsLocked);
    });
}

bool CImagesView::isOpen() const
{
    return m_document->IsOpen();
}

bool CImagesView::isWritable() const
{
    return !m_document->IsReadOnly();
}

bool CImagesView::hasSelection() const
{
    return m_list->GetMarkedCount() > 0;
}

// The id list is built once before the first step, so a step that changes the selection does not
// change which images are handled. A read-only job makes the whole call a no-op, which protects
// the commands whose own handlers make no such test.
void CImagesView::forEachSelected(const std::function<void(const CString &)> &step)
{
    if (!isWritable())
        return;
    ui::WaitCursor wait;
    for (const CString &id : setOfKind(2))
        step(id);
}

// ---- Backgrounds and masks ----

CString CImagesView::addPicture(const CString &path, bool mask)
{
    // The loader is called through the replaceable function, and a null picture becomes an empty
    // key, which callers take as the sign to leave the images alone.
    const IBitmapPtr picture = pictureLoader()(path);
    if (!picture)
        return CString();
    // Only the file name goes to the document with the picture, not its folder.
    const CString name = GetFileName(path);
    return mask ? m_document->AddMask(picture.get(), name) : m_document->AddBackground(picture.get(), name);
}

// The picture is assigned before it is switched on, so that by the time the flag is set the new
// key is already in place.
void CImagesView::setPicture(const CString &imageId, const CString &key, bool mask)
{
    if (mask) {
        m_document->SetImageMask(imageId, key);
        m_document->SetImageMaskOn(imageId, true);
    } else {
        m_document->SetImageBackground(imageId, key);
        m_document->SetImageBackgroundOn(imageId, true);
    }
}

void CImagesView::setFromFile(bool mask)
{
    if (!isWritable())
        return;
    // The filter is made of pairs of label and pattern separated by bars, and a double bar ends
    // it. The patterns appear twice: once as text for the user, once for matching.
    const CString filter = viewString(IDS_BITMAP_FILES) +
                           CString(" (*.bmp;*.png;*.jpg;*.tif)|*.bmp;*.png;*.jpg;*.tif|") + viewString(IDS_ALL_FILES) +
                           CString(" (*.*)|*.*||");
    ui::FileDialog dialog(
        true, CString(), CString(),
        OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING, filter, this);
    dialog.SetInitialFolder(rememberedFolder(mask));
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    // The folder is remembered as soon as a file is chosen, even if the picture then fails to
    // load, so the next dialog opens there again.
    rememberedFolder(mask) = GetDirectory(path);
    // The file is loaded and added once; the selected images then share the one key. If it fails,
    // the return below comes before any image has been touched.
    const CString key = addPicture(path, mask);
    if (key.IsEmpty())
        return;
    ui::WaitCursor wait;
    for (const CString &id : setOfKind(2))
        setPicture(id, key, mask);
}

void CImagesView::setFromField(bool mask)
{
    if (!isWritable())
        return;
    // The list is taken before the dialog opens, so the field looked up afterwards comes from the
    // same list that the dialog offered.
    const CDetailsFields fields = *m_document->GetImageDetailFields();
    CSelectFieldDlg dialog(fields, viewString(mask ? IDS_MASK_FROM_FIELD : IDS_BACKGROUND_FROM_FIELD), CString(),
                           rememberedField(mask), this);
    if (dialog.DoModal() != IDOK)
        return;
    // The choice is remembered before it is checked, so it is offered again next time even when no
    // such field exists.
    rememberedField(mask) = dialog.m_strFieldName;
    if (!fields.ContainsKey(dialog.m_strFieldName))
        return;
    const CDetailsField &field = fields.LookupKey(dialog.m_strFieldName);
    std::map<CString, CString> keys; // field value -> picture key (empty: none could be had)
    for (const CString &id : setOfKind(2)) {
        const CString value = DetailValueToText(m_document->GetImageDetailValue(id, field.id));
        // An image whose field is empty keeps the background or mask it has.
        if (value.IsEmpty())
            continue;
        auto found = keys.find(value);
        if (found == keys.end()) {
            const CString path = m_document->LocateImageFile(value);
            // Each distinct value is located and loaded once. If 30 selected images all hold the
            // same file name, the first adds the picture and the other 29 reuse its key. A failure
            // is stored as an empty key, so it is not tried again for each image either.
            found = keys.emplace(value, path.IsEmpty() ? CString() : addPicture(path, mask)).first;
        }
        if (!found->second.IsEmpty())
            setPicture(id, found->second, mask);
    }
}

// ---- Blanks, copies, deleting, selecting ----

void CImagesView::insertBlanks()
{
    if (!isWritable())
        return;
    // The indexes are collected before anything is inserted, because inserting images moves the
    // cells and would upset a walk over the marked ones.
    std::vector<int> indexes;
    for (auto cell = m_list->GetFirstMarkedCell(); cell.index != -1; cell = m_list->GetNextMarkedCell(cell.index + 1))
        indexes.push_back(cell.index);
    // Each blank already inserted pushes the later positions on by one, which k makes up for. With
    // cells 2 and 5 selected, the blanks go to 2 + 0 = 2 and 5 + 1 = 6. This relies on the indexes
    // being in ascending order.
    for (size_t k = 0; k < indexes.size(); ++k)
        m_document->InsertImage(kBlankImageKind, indexes[k] + int(k), ImageSource());
}

void CImagesView::duplicate()
{
    if (!isWritable())
        return;
    ui::WaitCursor wait;
    // The copies are gathered and selected together at the end, so the selection moves from the
    // originals to the copies in one step. In an inactive view SelectImages keeps the list as its
    // pending selection.
    IdList copies;
    for (const CString &id : setOfKind(2))
        copies.append(m_document->DuplicateImage(id, true));
    SelectImages(copies);
}

void CImagesView::deleteSelected()
{
    if (!m_list->hasFocus() || !isWritable())
        return;
    // The ids are fixed before the question is asked, so what is deleted is what was selected when
    // the command began.
    const IdList ids = setOfKind(2);
    // RemoveImages comes first: when a derived view has dealt with the images, the short circuit
    // skips the question, and neither the deletion nor the event below follows.
    if (RemoveImages(ids) || ui::AfxMessageBox(viewString(IDS_DELETE_IMAGES), MB_YESNO) != IDYES)
        return;
    m_document->DeleteImages(ids);
    // Raised after the deletion, so that listeners ask for the selection when the images are
    // already gone.
    m_document->RaiseEvent(ImageSelectionChangeEvent());
}

void CImagesView::selectAll()
{
    // With the flag down while the cells are marked, the change is announced once by the event at
    // the end and not cell by cell.
    m_raiseSelectionEvents = false;
    try {
        for (int i = 0; i < m_list->GetCellCount(); ++i)
            m_list->SetCellMark(i, true);
    } catch (...) {
        // The flag must come back up on a failure too, or the view would stay silent about later
        // selections.
        m_raiseSelectionEvents = true;
        throw;
    }
    m_raiseSelectionEvents = true;
    m_document->RaiseEvent(ImageSelectionChangeEvent());
}

// ---- Cell size ----

CImagesView::CellSizePicker &CImagesView::cellSizePicker()
{
    // The default picker runs the control's own loop; as with the picture loader, the static can
    // be replaced through SetCellSizePicker.
    static CellSizePicker picker = [](CCellSizeCtl &control, CPoint at, QWidget *owner) {
        return control.DoModalAt(at, owner);
    };
    return picker;
}

CImagesView::CellSizePicker CImagesView::SetCellSizePicker(CellSizePicker picker)
{
    CellSizePicker previous = cellSizePicker();
    cellSizePicker() = std::move(picker);
    return previous;
}

void CImagesView::pickCellSize()
{
    const int x = ui::DialogUnits::Standard().BaseX();
    // With a base unit of 8 the inset is 8 * 10 / 4 = 20 pixels from the left and from the bottom.
    // Multiplying first keeps the fraction: a unit of 7 gives 70 / 4 = 17, while 7 * (10 / 4)
    // would give 14.
    const QPoint at = mapToGlobal(QPoint(x * kPickerInset / kQuarters, height() - x * kPickerInset / kQuarters));
    CCellSizeCtl control;
    control.SetCounts(m_cellLayout.NoAcross, m_cellLayout.NoDown);
    if (!cellSizePicker()(control, CPoint(at.x(), at.y()), this))
        return;
    const int across = control.GetColumns();
    const int down = control.GetRows();
    // Choosing a single cell turns the arrangement off and leaves the stored counts alone. After a
    // 4 by 3 grid, picking 1 by 1 and later ID_ARRANGE_ON brings back 4 by 3.
    if (across * down == 1) {
        m_cellLayout.Arrange = false;
    } else {
        m_cellLayout.NoAcross = across;
        m_cellLayout.NoDown = down;
        m_cellLayout.Arrange = true;
    }
    UpdateCellGrid();
}

void CImagesView::lockCellSize()
{
    m_cellLayout.IsLocked = !m_cellLayout.IsLocked;
    if (m_cellLayout.IsLocked) {
        // The present cell size is frozen in pixels: a view 1000 wide with 4 across locks 250, and
        // with 3 across 333, the remainder being dropped. The lower bound of 1 avoids a division
        // by zero. Unlocking leaves the stored sizes as they were.
        m_cellLayout.LockedX = width() / std::max(1, m_cellLayout.NoAcross);
        m_cellLayout.LockedY = height() / std::max(1, m_cellLayout.NoDown);
    }
    UpdateCellGrid();
}

// ---- Keys ----

void CImagesView::OwnerCellKeyDown(COwnerCellCtl *ctl, UINT vk, UINT repeat, UINT flags)
{
    // The chroma-key tool gets the first press of Ctrl here, not its auto-repeats.
    // PreTranslateMessage leaves Ctrl out for this reason, as it does not look at the repeat flag.
    // If the tool does not take it, the key goes on through the tests below.
    if (m_tool == ToolChromaKey && vk == VK_CONTROL && !(flags & KF_REPEAT) && keyerKey(vk, false))
        return;
    const bool ctrl = ctrlHeld();
    const bool shift = shiftHeld();
    // Tested before the capture check, so the marks can be nudged while a mouse button is held.
    // Left and right move the feet mark, up and down the head mark; a step of -1 moves a mark up
    // and 1 moves it down.
    if (m_tool == ToolHeight && ctrl) {
        switch (vk) {
        case VK_LEFT:
            NudgeMark(false, -1);
            return;
        case VK_RIGHT:
            NudgeMark(false, 1);
            return;
        case VK_UP:
            NudgeMark(true, -1);
            return;
        case VK_DOWN:
            NudgeMark(true, 1);
            return;
        default:
            break;
        }
    }
    // While a button is held in the grid the remaining keys are swallowed, so that they cannot
    // alter the selection or the crop in the middle of a drag.
    if (m_list->HasCapture()) {
        if (m_tool == ToolCrop && vk == VK_SHIFT && !(flags & KF_REPEAT)) {
            // Pressing Shift during a crop drag starts a zoom from the pointer's last position
            // with no steps counted yet. Auto-repeat is excluded above, since it would keep
            // resetting this reference while Shift is held.
            m_zoomPoint = m_lastPoint;
            m_zoomTotal = 0;
        }
        return;
    }
    if (ctrl) {
        switch (vk) {
        case VK_PRIOR:
            ZoomCrop(-1);
            break;
        case VK_NEXT:
            ZoomCrop(1);
            break;
        case VK_LEFT:
            // The cast to void gives both branches of the conditional the same type, as MoveCrop
            // returns nothing.
            shift ? (void)ui::ExecuteCommand(*this, ID_ROTATE_SLIGHTLY_LEFT) : MoveCrop(-1, 0);
            break;
        case VK_RIGHT:
            shift ? (void)ui::ExecuteCommand(*this, ID_ROTATE_SLIGHTLY_RIGHT) : MoveCrop(1, 0);
            break;
        case VK_UP:
            MoveCrop(0, -1);
            break;
        case VK_DOWN:
            MoveCrop(0, 1);
            break;
        default:
            COwnerCellCtlOwner::OwnerCellKeyDown(ctl, vk, repeat, flags);
            break;
        }
        return;
    }
    // Delete is taken here even when nothing can be deleted, so it never reaches the base handler.
    if (vk == VK_DELETE) {
        if (isOpen() && isWritable() && hasSelection())
            deleteSelected();
        return;
    }
    COwnerCellCtlOwner::OwnerCellKeyDown(ctl, vk, repeat, flags);
}

bool CImagesView::correctionKey(UINT vk)
{
    // Keys with Ctrl held are left alone, so that shortcuts such as Ctrl with a letter are not
    // mistaken for correction keys.
    if (!GetOptions().record.ImagesCorrectUseDevice || ctrlHeld())
        return false;
    const bool shift = shiftHeld();
    // The view changes no colours itself: it raises an event with the correction's number, 1 to 5,
    // and a step of 1 or -1, and leaves the rest to whoever listens.
    const auto correct = [this](int correction, int step) {
        m_document->RaiseEvent(ImageDoColorCorrectEvent(correction, step));
    };
    switch (vk) {
    case 'R':
        // Plain R raises correction 1 with step 1, while Shift+R enlarges the scale by one
        // hundredth. The letters below follow the same pattern of correction without Shift and
        // crop edit with it.
        shift ? ZoomCrop(1) : correct(1, 1);
        break;
    case 'I':
        shift ? ZoomCrop(-1) : correct(1, -1);
        break;
    case 'G':
        shift ? MoveCrop(1, 0) : correct(2, 1);
        break;
    case 'J':
        shift ? MoveCrop(-1, 0) : correct(2, -1);
        break;
    case 'B':
        shift ? MoveCrop(0, -1) : correct(3, 1);
        break;
    case 'K':
        shift ? MoveCrop(0, 1) : correct(3, -1);
        break;
    case VK_OEM_PERIOD:
        correct(shift ? 5 : 4, 1);
        break;
    case VK_OEM_COMMA:
        correct(shift ? 5 : 4, -1);
        break;
    case 'U':
        ui::ExecuteCommand(*this, ID_ROTATE_LEFT);
        break;
    case 'W':
        ui::ExecuteCommand(*this, ID_ROTATE_RIGHT);
        break;
    case 'V':
        ui::ExecuteCommand(*this, ID_ROTATE_180);
        break;
    case VK_OEM_3:
        ui::ExecuteCommand(*this, shift ? ID_TAG_IMAGES : ID_IMAGES_ON);
        break;
    case VK_OEM_1:
        ui::ExecuteCommand(*this, shift ? ID_UNTAG_IMAGES : ID_IMAGES_OFF);
        break;
    case 'O':
        // Works on exactly one selected image, unlike ID_EDIT_IMAGE, which passes on however many
        // are selected.
        if (isWritable() && CTheDocument::CanEditImages() && m_list->GetMarkedCount() == 1)
            m_document->EditImages(setOfKind(2));
        break;
    case 'A':
        // These commands are posted to the main window, not run on this view, so they are handled
        // after this key press. Without a main window nothing is sent, but the key still counts as
        // taken.
        if (QWidget *main = ui::AfxGetMainWnd())
            if (ui::WndCore *frame = ui::WndCore::FromWidget(main))
                ui::PostCommand(frame->GetSafeHwnd(), shift ? ID_APPLY_CROP_TO_REST : ID_APPLY_CORRECTION_TO_REST);
        break;
    case VK_OEM_2:
        // The empty void() stands for doing nothing when no page is left; both branches of a
        // conditional must have the same type.
        shift ? (m_list->CanPageUp() ? m_list->PageUp() : void()) : stepSelection(false);
        break;
    case VK_OEM_5:
        shift ? (m_list->CanPageDown() ? m_list->PageDown() : void()) : stepSelection(true);
        break;
    case VK_OEM_6:
        // Switches between no tool and the crop tool. With another tool selected the key is taken
        // but the tool stays.
        if (m_tool == ToolNone || m_tool == ToolCrop)
            SetTool(m_tool == ToolNone ? ToolCrop : ToolNone);
        break;
    // These letters are taken without any action, whereas the default case hands the key on.
    case 'C':
    case 'E':
    case 'F':
    case 'L':
    case 'S':
        break;
    default:
        return false;
    }
    return true;
}

void CImagesView::stepSelection(bool next)
{
    const int count = m_list->GetCellCount();
    const int current = m_list->GetFirstMarkedCell().index;
    int target;
    // With nothing selected, next starts at the first cell and previous at the last. With several
    // selected, the step counts from the first marked one.
    if (current == -1)
        target = next ? 0 : count - 1;
    else
        target = next ? current + 1 : current - 1;
    // There is no wrapping: with 5 cells, next from cell 4 gives 5 and nothing happens. An empty
    // grid is covered as well, as both 0 and -1 fail the test.
    if (target >= 0 && target < count)
        m_list->SelectCell(target, true);
}

bool CImagesView::keypadKey(UINT vk)
{
    if (!GetOptions().record.ImagesCorrectUseKbd)
        return false;
    const auto key = std::find(std::begin(kKeypadKeys), std::end(kKeypadKeys), vk);
    if (key == std::end(kKeypadKeys))
        return false;
    // The key's place in kKeypadKeys is its index into the configured actions, so the order of
    // that table must match the order in the options.
    const int action = GetOptions().record.ImagesCorrect[key - std::begin(kKeypadKeys)];
    // A key with no valid action is not taken and keeps its ordinary meaning.
    if (action < 1 || action > COptions::LastCorrectAction)
        return false;
    // Actions come in pairs, the odd one raising and the even one lowering the same correction:
    // action 3 gives (3 + 1) / 2 = 2 with step 1, and action 4 gives 5 / 2 = 2 with step -1.
    m_document->RaiseEvent(ImageDoColorCorrectEvent((action + 1) / 2, action % 2 ? 1 : -1));
    return true;
}

bool CImagesView::PreTranslateMessage(const ui::Msg &msg)
{
    if (msg.message == WM_KEYDOWN) {
        const auto vk = UINT(msg.wParam);
        if (m_tool == ToolChromaKey && vk != VK_CONTROL) {
            const auto *key = dynamic_cast<const QKeyEvent *>(msg.event);
            // The Alt state comes from the key event itself when there is one, as it holds the
            // state at the time of the press; otherwise the current key state is asked.
            const bool alt = key ? bool(key->modifiers() & Qt::AltModifier) : ui::GetKeyState(VK_MENU) < 0;
            if (keyerKey(vk, alt))
                return true;
        }
        // The keypad is tried before the correction keys, each behind its own option, and only
        // after the chroma-key tool has declined the key. What none of them takes goes to the
        // base.
        if (keypadKey(vk) || correctionKey(vk))
            return true;
    }
    return ui::View::PreTranslateMessage(msg);
}
