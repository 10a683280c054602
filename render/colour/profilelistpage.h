#pragma once
// What the two profile pages of the colour-management sheet share: a drop-down list whose items
// the page draws from its entries (the description, else the path; a separator as a line), the
// label under it with the chosen profile's path, the information text, the keyboard and mouse
// choice that skips separators in the direction of travel, and "Load...", which browses for a
// profile file and hands it to the page.
#include "foundation/files/iccreader.h"
#include "platform/text/cstring.h"
#include "platform/ui/dialogs/propertysheet.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <vector>

class QComboBox;
class QLabel;
class QPainter;
class QRect;

// One line of the Printer page's list; a separator has neither path nor description, the load
// command a description without a path.
struct PrinterProfileEntry {
    CString path; // relative to the colour directory when it lies there
    CString desc, dmnd, dmdd, cprt;
};

// Results of adding and selecting entries besides a list position (0 or more).
constexpr int kListRefused = -1; // CB_ERR
constexpr int kListNoSpace = -2; // CB_ERRSPACE
constexpr int kListNoMemory = -3;
constexpr int kListLengthError = -4;
constexpr int kProfileUnreadable = -5;
constexpr int kProfileInvalid = -6; // also: a kind the list lacks
constexpr int kProfileRefused = -7; // a profile of a class or colour space the page does not take

// The size of the sheet's pages in dialog units (the Basics page's radio texts need the width).
constexpr int kColorPageWidth = 372;
constexpr int kColorPageHeight = 150;

// A page of the colour-management sheet: the sheet's page size and font, with `controls`.
ui::DialogTemplate ColorPageTemplate(UINT id, const char *caption, std::vector<ui::ControlRow> controls);

// Control ids both pages use.
constexpr UINT IDC_CM_STATUS = 3306;
constexpr UINT IDC_CM_INFO = 3309;
constexpr UINT IDC_CM_PATH = 3310;

// Walks the profile `reader` gives and takes its four texts into `entry`. `deviceClasses` and
// `colourSpaces` (zero-terminated signatures, or null) are what the page takes. 0, kProfileRefused
// for a profile outside them, or the walk's error (negative).
int ReadProfileTexts(hvz::iccReader &reader, const uint32_t *deviceClasses, const uint32_t *colourSpaces,
                     PrinterProfileEntry &entry);
// The same for the profile file at `path` (relative to the colour directory `directory` when it is
// not a path), with the walk's errors as kProfileInvalid (no profile, damaged) or
// kProfileUnreadable (any other); with `noCheck` every failure answers 0 and the entry keeps no
// texts.
int ReadProfileFileTexts(const CString &path, const CString &directory, const uint32_t *deviceClasses,
                         const uint32_t *colourSpaces, bool noCheck, PrinterProfileEntry &entry);

class CColorProfilePage : public ui::PropertyPage {
public:
    // The list position chosen, -1 for none.
    int GetSelection() const { return m_selection; }
    QComboBox *List() const { return m_list; }
    QLabel *InfoLabel() const;
    // Sets the information text, cut with an ellipsis at the end when it does not fit.
    void setInfoText(const CString &text);

protected:
    CColorProfilePage(const ui::DialogTemplate *tpl, UINT listId);

    virtual int entryCount() const = 0;
    virtual const PrinterProfileEntry &entryAt(int index) const = 0;
    virtual bool isSeparator(int index) const = 0;
    virtual bool isLoadCommand(int index) const = 0;
    // Whether the item is drawn as a text (the text may be empty); else as a separator line.
    virtual bool drawsText(int index) const { return !isSeparator(index); }
    // Selects a file the user browsed for: its position or an error code.
    virtual int selectBrowsed(const CString &path) = 0;
    // The information text of the entry at `index`.
    virtual void showEntryInfo(int index) = 0;
    virtual void UpdateStatus() {}
    virtual void clearEntries() = 0;

    // Puts the page's own list and path label in place of the template's, the information text
    // eliding its end; no selection, no entries.
    bool OnInitDialog() override;
    void OnDestroy() override;

    // Makes `index` the selection (list, information text, status).
    void selectPosition(int index);
    // Selects the first entry `matches` takes, given its position and `path` made relative to the
    // colour directory (asked again first). When none does, `add` is given the position of "Load..."
    // (the last entry) to add the profile there. The selected position, or the error code `add`
    // answered.
    int selectPath(const CString &path, const std::function<bool(int position, const CString &relative)> &matches,
                   const std::function<int(int loadPosition)> &add);
    // Ends the sheet (or the page alone) with IDABORT.
    void abortSheet();
    // Asks for the colour directory again; the page's paths are resolved and made relative
    // against the answer (one question for a whole list).
    void refreshColourDirectory();
    const CString &colourDirectory() const { return m_colourDirectory; }
    // `path` relative to the colour directory when it lies there.
    CString relativePath(const CString &path) const;

    // Inserts `entry` into `entries` and an item into the list at `index` (at the end when
    // `index` is outside the entries): the position, or an error code with nothing inserted.
    template <class Row> int insertEntry(std::vector<Row> &entries, int index, Row entry);
    // Appends `rows` to `entries` and their items to the list in one insertion (a long list fills
    // without an item signal each): the first new position, or an error code with nothing added.
    template <class Row> int appendEntries(std::vector<Row> &entries, std::vector<Row> rows);

    int m_selection = -1;

private:
    friend class ProfileItemDelegate;
    friend class ProfileCombo;
    friend class ProfilePathLabel;
    // Draws item `index` into `rect`; `field` for the list's selection field.
    void drawItem(QPainter &painter, const QRect &rect, int index, bool selected, bool focus, bool field) const;
    // The chosen entry's path, resolved to a full path; empty without a selection.
    CString selectedFullPath() const;
    int insertListItem(int index);
    // Appends `count` items to the list: the first one's position or an error code.
    int appendListItems(int count);
    // The user chose in the list: another entry chosen is a change of the page, which lights Apply.
    void onSelectionChange();
    // Follows the list's new current item: past separators, through "Load...", or back.
    void followListSelection();
    void restoreSelection();

    UINT m_listId;
    CString m_colourDirectory;
    QComboBox *m_list = nullptr;
    QWidget *m_pathLabel = nullptr;
};

template <class Row> int CColorProfilePage::insertEntry(std::vector<Row> &entries, int index, Row entry)
{
    try {
        entry.path = relativePath(entry.path);
        if (index < 0 || index >= int(entries.size()))
            index = int(entries.size());
        entries.insert(entries.begin() + index, std::move(entry));
    } catch (const std::bad_alloc &) {
        return kListNoMemory;
    } catch (const std::length_error &) {
        return kListLengthError;
    }
    const int position = insertListItem(index);
    if (position < 0)
        entries.erase(entries.begin() + index);
    return position;
}

template <class Row> int CColorProfilePage::appendEntries(std::vector<Row> &entries, std::vector<Row> rows)
{
    const auto first = std::ptrdiff_t(entries.size());
    const auto dropNew = [&] { entries.erase(entries.begin() + first, entries.end()); };
    try {
        for (Row &row : rows)
            row.path = relativePath(row.path);
        entries.insert(entries.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    } catch (const std::bad_alloc &) {
        dropNew();
        return kListNoMemory;
    } catch (const std::length_error &) {
        dropNew();
        return kListLengthError;
    }
    const int position = appendListItems(int(rows.size()));
    if (position < 0)
        dropNew();
    return position;
}

// A profile page that keeps its entries as rows of `Row` (PrinterProfileEntry or a row made from it),
// one a list item.
template <class Row> class CProfileEntriesPage : public CColorProfilePage {
public:
    const std::vector<Row> &Entries() const { return m_entries; }
    // Inserts `entry` at `index` (at the end when outside the entries): its position or an error code.
    int InsertEntry(int index, const Row &entry) { return insertEntry(m_entries, index, entry); }

protected:
    using CColorProfilePage::CColorProfilePage;

    int entryCount() const override { return int(m_entries.size()); }
    const PrinterProfileEntry &entryAt(int index) const override { return m_entries.at(std::size_t(index)); }
    void clearEntries() override { m_entries.clear(); }

    std::vector<Row> m_entries;
};
