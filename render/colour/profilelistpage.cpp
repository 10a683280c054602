/*
 * Runs a drop-down list of colour profiles whose items are blank in the widget and painted from
 * the page's rows, and reads the profile texts those rows show. Item and row numbers are the same,
 * so both must be added and removed together. A choice by the user goes from onSelectionChange to
 * followListSelection, which settles on a profile, browses for one or returns to m_selection, the
 * last accepted row. selectPosition brings the list, path label, information text and status into
 * line with it. Paths are resolved and shortened against m_colourDirectory; while that is empty
 * they stay as given.
 */
#include "render/colour/profilelistpage.h"

#include "foundation/files/profilepaths.h"
#include "platform/text/codepage.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/messagebox.h"
#include "render/colour/colormanagementstrings.h"
#include "render/colour/colorprofile.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

// The items' height above the font's.
constexpr int kItemPadding = 4;
// Text starts a quarter of the dialog base width in, twice that in the selection field.
constexpr int kTextIndentDivisor = 4;
constexpr int kFieldIndentFactor = 2;

CString fromAnsi(const std::string &text)
{
    return CString(AnsiToQString(text.data(), int(text.size())));
}

// The path with its folders elided in the middle when it is too wide (the file name stays whole
// as long as it fits).
QString elidePath(const QFontMetrics &metrics, const QString &path, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const int slash = path.lastIndexOf('/');
    const QString name = slash >= 0 ? path.mid(slash) : path;
    const QString ellipsis = QStringLiteral("\u2026");
    const int room = width - metrics.horizontalAdvance(ellipsis + name);
    // Without a folder part, or when even the file name does not fit, the start is cut so that the
    // end of the name stays visible.
    if (slash < 0 || room <= 0)
        return metrics.elidedText(path, Qt::ElideLeft, width);
    // elidedText counts its own ellipsis in the width, so the ellipsis is added back. With a width
    // of 200, an ellipsis of 10 and a name of 60, room is 130; the folders get 140 and the name
    // fills the rest.
    return metrics.elidedText(path.left(slash), Qt::ElideRight, room + metrics.horizontalAdvance(ellipsis)) + name;
}

} // namespace

// The drop-down list of a profile page: its items have no text of their own, the page draws them.
class ProfileCombo : public QComboBox {
public:
    explicit ProfileCombo(CColorProfilePage &page) : m_page(page) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The style draws just the frame and arrow; the page paints the field itself, as the items
        // have no text to show.
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        if (currentIndex() >= 0)
            m_page.drawItem(painter, field, currentIndex(), hasFocus(), hasFocus(), true);
    }

private:
    CColorProfilePage &m_page;
};

// Passes the painting of the opened list to the page, taking the model row as the entry's
// position.
class ProfileItemDelegate : public QStyledItemDelegate {
public:
    ProfileItemDelegate(CColorProfilePage &page, QObject *parent) : QStyledItemDelegate(parent), m_page(page) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_page.drawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected,
                        option.state & QStyle::State_HasFocus, false);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), option.fontMetrics.height() + kItemPadding);
    }

private:
    CColorProfilePage &m_page;
};

// The label under the list: the chosen profile's full path, elided in the middle.
class ProfilePathLabel : public QWidget {
public:
    explicit ProfilePathLabel(CColorProfilePage &page) : m_page(page) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The path is worked out at each paint and not stored, so a change of selection needs no
        // more than an update() of this label.
        const QString path = m_page.selectedFullPath().qstring();
        if (path.isEmpty())
            return;
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         elidePath(fontMetrics(), path, width()));
    }

private:
    CColorProfilePage &m_page;
};

int ReadProfileTexts(hvz::iccReader &reader, const uint32_t *deviceClasses, const uint32_t *colourSpaces,
                     PrinterProfileEntry &entry)
{
    iccReadDesc texts(deviceClasses, colourSpaces);
    const int result = hvz::iccReadProfile(reader, texts);
    if (result < 0)
        return result;
    // A result of 1 is a refusal only if no description was seen; a 1 that comes after the
    // description still has its texts taken.
    if (result == 1 && !texts.seenDesc)
        return kProfileRefused;
    // The entry is written only from here on, so a failed read leaves it as the caller passed it.
    entry.desc = fromAnsi(texts.desc);
    entry.dmnd = fromAnsi(texts.dmnd);
    entry.dmdd = fromAnsi(texts.dmdd);
    entry.cprt = fromAnsi(texts.cprt);
    return 0;
}

int ReadProfileFileTexts(const CString &path, const CString &directory, const uint32_t *deviceClasses,
                         const uint32_t *colourSpaces, bool noCheck, PrinterProfileEntry &entry)
{
    CString resolved = path;
    if (!directory.IsEmpty())
        ResolveProfilePath(resolved, directory);
    iccFileReader file;
    const int result =
        file.Open(resolved) ? ReadProfileTexts(file, deviceClasses, colourSpaces, entry) : kProfileUnreadable;
    // noCheck is looked at after the read, so a readable profile still gets its texts and only the
    // failure is dropped.
    if (result >= 0 || noCheck)
        return 0;
    if (result == kProfileRefused)
        return kProfileRefused;
    return result == hvz::iccDamaged || result == hvz::iccNotAProfile ? kProfileInvalid : kProfileUnreadable;
}

ui::DialogTemplate ColorPageTemplate(UINT id, const char *caption, std::vector<ui::ControlRow> controls)
{
    return {id,    CString(caption),   kColorPageWidth, kColorPageHeight, CString("MS Shell Dlg"), 8, true,
            false, std::move(controls)};
}

void CColorProfilePage::refreshColourDirectory()
{
    GetColorDirectory(m_colourDirectory);
}

CString CColorProfilePage::relativePath(const CString &path) const
{
    // Works on a copy, so that the path is returned untouched when it does not lie in the colour
    // directory.
    CString relative = path;
    if (relative.IsEmpty() || m_colourDirectory.IsEmpty() || !MakeProfilePathRelative(relative, m_colourDirectory))
        return path;
    return relative;
}

CColorProfilePage::CColorProfilePage(const ui::DialogTemplate *tpl, UINT listId)
    : ui::PropertyPage(tpl), m_listId(listId)
{
    RegisterColorManagementStrings();
    // Bound to the control's id and not to a widget, because the page's own list is put in only by
    // OnInitDialog.
    OnControl(ui::CBN_SELCHANGE, listId, [this] { onSelectionChange(); });
}

QLabel *CColorProfilePage::InfoLabel() const
{
    return qobject_cast<QLabel *>(GetDlgItem(IDC_CM_INFO));
}

bool CColorProfilePage::OnInitDialog()
{
    refreshColourDirectory();
    // Rows and selection are reset before the new, empty list goes in, so that a page opened again
    // starts with both in step.
    m_selection = -1;
    clearEntries();
    auto *list = new ProfileCombo(*this);
    list->setItemDelegate(new ProfileItemDelegate(*this, list));
    if (!SubclassDlgItem(m_listId, list)) {
        // The list was not taken over, so it is freed here; its delegate is its child and goes
        // with it.
        delete list;
        return false;
    }
    m_list = list;
    m_pathLabel = new ProfilePathLabel(*this);
    SubclassDlgItem(IDC_CM_PATH, m_pathLabel);
    if (QLabel *info = InfoLabel())
        info->setWordWrap(false);
    return ui::PropertyPage::OnInitDialog();
}

void CColorProfilePage::OnDestroy()
{
    m_selection = -1;
    clearEntries();
    ui::PropertyPage::OnDestroy();
}

void CColorProfilePage::setInfoText(const CString &text)
{
    QLabel *info = InfoLabel();
    if (!info)
        return;
    // The tooltip keeps the whole text, since the label may show only its beginning.
    info->setToolTip(text.qstring());
    info->setText(info->fontMetrics().elidedText(text.qstring(), Qt::ElideRight, info->width()));
}

void CColorProfilePage::selectPosition(int index)
{
    // Set before the list moves: if the list reports this move to the page, onSelectionChange
    // finds the selection already there and does not mark the page as changed.
    m_selection = index;
    m_list->setCurrentIndex(index);
    showEntryInfo(index);
    m_pathLabel->update();
    UpdateStatus();
}

int CColorProfilePage::selectPath(const CString &path,
                                  const std::function<bool(int position, const CString &relative)> &matches,
                                  const std::function<int(int loadPosition)> &add)
{
    refreshColourDirectory();
    const CString relative = relativePath(path);
    int position = -1;
    for (int i = 0; i < entryCount() && position < 0; ++i)
        if (matches(i, relative))
            position = i;
    if (position < 0) {
        // The last row is "Load...", so with five rows the profile goes in at 4 and "Load..."
        // moves to 5. The chosen row lies before it, so m_selection needs no correction. On an
        // error the old selection stays.
        position = add(entryCount() - 1);
        if (position < 0)
            return position;
    }
    selectPosition(position);
    return position;
}

void CColorProfilePage::abortSheet()
{
    if (ui::PropertySheet *sheet = GetParentSheet())
        sheet->EndDialog(IDABORT);
    else
        EndDialog(IDABORT);
}

int CColorProfilePage::insertListItem(int index)
{
    const int before = m_list->count();
    try {
        m_list->insertItem(index, QString());
    } catch (const std::bad_alloc &) {
        return kListNoSpace;
    }
    // QComboBox silently ignores an item beyond its maximum count, so the count is compared to
    // notice it; insertEntry then takes its row out again.
    return m_list->count() > before ? index : kListRefused;
}

int CColorProfilePage::appendListItems(int count)
{
    const int before = m_list->count();
    try {
        QStringList texts;
        texts.reserve(count);
        for (int i = 0; i < count; ++i)
            texts << QString();
        m_list->insertItems(before, texts);
    } catch (const std::bad_alloc &) {
        return kListNoSpace;
    }
    // The items must all have gone in. Three added to a list of five answer 5 and take positions 5
    // to 7.
    return m_list->count() == before + count ? before : kListRefused;
}

void CColorProfilePage::restoreSelection()
{
    m_list->setCurrentIndex(m_selection);
}

void CColorProfilePage::onSelectionChange()
{
    // Comparing before and after keeps a cancelled browse, a refused file or a bounce off a
    // separator from counting as a change.
    const int before = m_selection;
    followListSelection();
    if (m_selection != before)
        SetModified(true);
}

void CColorProfilePage::followListSelection()
{
    m_pathLabel->update();
    int position = m_list->currentIndex();
    const int count = entryCount();
    // The list has no usable current item, so the selection and everything shown for it are
    // cleared.
    if (position < 0 || position >= count) {
        setInfoText(CString());
        m_selection = -1;
        m_list->setCurrentIndex(-1);
        UpdateStatus();
        return;
    }
    // Going from 2 to a separator at 3 steps on to 4; coming up from 4 to it steps back to 2. With
    // nothing selected, m_selection is -1 and the step is downwards.
    const int step = m_selection < position ? 1 : -1;
    while (position >= 0 && position < count && isSeparator(position))
        position += step;
    // Nothing but separators lay in that direction, so the list returns to the last accepted row.
    if (position < 0 || position >= count) {
        restoreSelection();
        return;
    }
    if (!isLoadCommand(position)) {
        selectPosition(position);
        return;
    }
    CString file;
    // The list's current item is "Load..." at this point while m_selection still names the earlier
    // choice, which is why cancelling can restore it.
    if (!BrowseForColorProfile(file, this)) {
        restoreSelection();
        return;
    }
    const int result = selectBrowsed(file);
    // selectBrowsed has already made the file the selection.
    if (result >= 0)
        return;
    ui::MessageBeep(MB_ICONWARNING);
    // Errors of the list itself, such as kListNoSpace, have no text here and give 0: just the
    // beep, without a box.
    const UINT message = result == kProfileRefused      ? IDS_CM_NOT_RGB_SOURCE
                         : result == kProfileInvalid    ? IDS_CM_NOT_A_PROFILE
                         : result == kProfileUnreadable ? IDS_CM_FILE_PROBLEM
                                                        : 0;
    if (message)
        ui::AfxMessageBox(message, MB_ICONWARNING);
    restoreSelection();
}

CString CColorProfilePage::selectedFullPath() const
{
    if (m_selection < 0 || m_selection >= entryCount())
        return CString();
    // A row without a path stays empty instead of being resolved to the colour directory.
    CString path = entryAt(m_selection).path;
    if (!path.IsEmpty() && !m_colourDirectory.IsEmpty())
        ResolveProfilePath(path, m_colourDirectory);
    return path;
}

void CColorProfilePage::drawItem(QPainter &painter, const QRect &rect, int index, bool selected, bool focus,
                                 bool field) const
{
    // Rows and items can differ in number for a moment, for example after OnDestroy has cleared
    // the rows; a paint arriving then draws nothing.
    if (index < 0 || index >= entryCount())
        return;
    const PrinterProfileEntry &entry = entryAt(index);
    // The view's painter is shared by its items, so the pen and clipping set here must not carry
    // over to the next one.
    painter.save();
    const QColor text = ColorRefToQColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const QColor back = ColorRefToQColor(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (drawsText(index)) {
        // The whole-number division comes first: a base width of 6 gives 1 pixel in the list and 2
        // in the field, not 3.
        const int indent = ui::DialogUnits::Standard().BaseX() / kTextIndentDivisor * (field ? kFieldIndentFactor : 1);
        painter.fillRect(rect, back);
        painter.setPen(text);
        painter.setClipRect(rect);
        const QString shown = (entry.desc.IsEmpty() ? entry.path : entry.desc).qstring();
        const QFontMetrics metrics = painter.fontMetrics();
        // drawText takes the baseline, not the top. In a row at 40 that is 20 high, a font of
        // height 16 and ascent 13 is centred with its baseline at 40 + 2 + 13 = 55.
        const int baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(rect.left() + indent, baseline, shown);
        if (focus) {
            painter.setPen(QPen(text, 1, Qt::DotLine));
            // A one-pixel outline reaches one pixel past the rectangle's size, so it is shrunk to
            // stay inside the clipping.
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    } else {
        // A separator keeps the window colour even when selected, so passing over it shows no
        // highlight.
        painter.fillRect(rect, ColorRefToQColor(GetSysColor(COLOR_WINDOW)));
        painter.setPen(QPen(ColorRefToQColor(GetSysColor(COLOR_BTNSHADOW)), 1, Qt::SolidLine));
        const int middle = rect.top() + rect.height() / 2;
        painter.drawLine(rect.left(), middle, rect.right(), middle);
    }
    painter.restore();
}
