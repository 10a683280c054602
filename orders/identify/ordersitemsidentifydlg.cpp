/*
 * Lets the user tie order items to subjects, families or folders of the document. LoadItems fills
 * the items table, after which posted events work through it one row at a time and mark
 * suggestions where a query has exactly one candidate. Making a row current copies its supplied
 * data into a find form and starts a candidate search, which also advances by posted events. The
 * actions change the row's cell and write the result to the document through Store, while
 * suggestions live in the cells only. Button states are worked out in UpdateControls, which
 * handlers request through PostUpdateControls.
 */
#include "orders/identify/ordersitemsidentifydlg.h"

#include "controls/images/qtimagehelpers.h"
#include "document/document.h"
#include "foundation/text/localetext.h"
#include "model/details/detailsvalues.h"
#include "model/orders/order.h"
#include "orders/identify/identifycells.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/messagebox.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <set>

// QEvent::None is 0, and event() tells its three steps apart by these values alone, so they must
// be registered before a dialog posts anything.
QEvent::Type OrdersItemsIdentifyDlg::UpdateControlsEvent = QEvent::None;
QEvent::Type OrdersItemsIdentifyDlg::SuggestStepEvent = QEvent::None;
QEvent::Type OrdersItemsIdentifyDlg::SearchStepEvent = QEvent::None;

namespace {

// These are also the places where LoadItems puts each cell class; OrderCell, SuppliedCell and
// IdentifiedCell cast on the strength of them.
enum Column { kOrderColumn, kContactColumn, kSuppliedColumn, kIdentifiedColumn, kColumnCount };
// The numbers are those of COrderItem::identifyStatus and go back to the document through Store,
// so they cannot be renumbered here alone.
enum Status { kNotIdentified = 0, kIdentified = 1, kDeferred = 2, kVoided = 3 };
// The values are compared with GetType() of the supplied data and become the type of a CObjectID.
enum ObjectType { kNoObject = 0, kFolder = 1, kSubject = 2, kFamily = 4 };
// Used as the index into the stacked find forms, so the order must be the one in which
// CreateFindPane adds them.
enum Form { kSubjectForm, kFamilyForm, kFolderForm };
// The fields of the three find forms by number.
enum FindFieldNumber {
    // The fields of one form must stay consecutive and in the order of its labels, because
    // CreateFindForm numbers them by counting up from the first.
    kLastName,
    kFirstName,
    kSubjectId,
    kSubjectFolder,
    kFamilyName,
    kFamilyId,
    kFamilyFolder,
    kFolderName,
    kFolderId
};
// Detail field numbers of the created objects' values.
constexpr int kIdDetail = 6;
// Numbers that a document's field set lacks are skipped by CreateObjectForRow.
constexpr int kFirstNameDetail = 2;
constexpr int kLastNameDetail = 3;
// Item targets of an order item.
constexpr LONG kSubjectTarget = 0;
// Not the same numbering as ObjectType: a subject is 0 here but 2 there, while folder and family
// happen to agree. LoadItems translates between the two.
constexpr LONG kFolderTarget = 1;
constexpr LONG kFamilyTarget = 4;
// TakeUniqueMatch looks no further than a second candidate.
constexpr int kUniqueLookAhead = 2;

const char *const kTableStyle = "selection-background-color: lightgray; selection-color: black";
// The kinds are keys of m_findFormSplitters and part of the settings names; a changed text would
// no longer find the values stored under the old one.
const QString kSubjectKind = QStringLiteral("Subject");
const QString kFamilyKind = QStringLiteral("Family");
const QString kFolderKind = QStringLiteral("Folder");

QString Key(const QString &name)
{
    return QStringLiteral("OrdersItemsIdentify/") + name;
}

CString Trimmed(const CString &text)
{
    // Trim changes its string in place, so the supplied data is left alone and a copy is trimmed.
    CString copy = text;
    copy.Trim();
    return copy;
}

// Builds the line shown in the contact details. The second of three items with two copies reads as
// date, order key, ": (2 of 3) ", package title and " x2"; a single item with one copy has neither
// addition.
QString OrderText(const COrder &order, const COrderItem &item, int index, int count, CTheDocument &document)
{
    QString text = FormatShortDateText(order.date).qstring() + ' ' + order.key.qstring() + QStringLiteral(": ");
    if (count > 1)
        text += QStringLiteral("(%1 of %2) ").arg(index + 1).arg(count);
    text += document.GetPackageTitle(item.packageKey).qstring();
    if (item.copies > 1)
        text += QStringLiteral(" x%1").arg(item.copies);
    return text;
}

// For widgets that a click or Tab should not give the focus, so that it stays where the user was
// typing or navigating.
void NoFocus(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *w : widgets)
        w->setFocusPolicy(Qt::NoFocus);
}

void SetUpTable(QTableWidget *table, QAbstractItemView::SelectionMode mode)
{
    // With sorting on, a row could move between the setItem calls that fill it, and the found
    // table's merge counts on its rows staying where it put them.
    table->setSortingEnabled(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(mode);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    table->horizontalHeader()->setHighlightSections(false);
    // The policy only stops clicks and Tab from moving the focus here; code such as CommonEnding
    // can still set it.
    table->setFocusPolicy(Qt::NoFocus);
    table->setStyleSheet(QString::fromLatin1(kTableStyle));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QPushButton *Button(const QString &text, const QString &tip = QString())
{
    auto *button = new QPushButton(text);
    button->setToolTip(tip);
    return button;
}

} // namespace

// Has to run before the first dialog is constructed, since the constructor already posts an
// UpdateControlsEvent.
void OrdersItemsIdentifyDlg::RegisterEventTypes()
{
    // Once per process: every registerEventType call takes new numbers, and StartOrders may run again.
    static const bool registered = [] {
        UpdateControlsEvent = QEvent::Type(QEvent::registerEventType());
        SuggestStepEvent = QEvent::Type(QEvent::registerEventType());
        SearchStepEvent = QEvent::Type(QEvent::registerEventType());
        return true;
    }();
    (void)registered;
}

OrdersItemsIdentifyDlg::OrdersItemsIdentifyDlg(CTheDocument *document, QWidget *parent)
    : QDialog(parent), m_document(document)
{
    setWindowTitle(tr("Identify order entities"));
    m_mainSplitter = new QSplitter(Qt::Horizontal);
    m_mainSplitter->addWidget(CreateItemsPane());
    m_mainSplitter->addWidget(CreateFindPane());
    m_done = new QPushButton(tr("Done"));
    auto *doneRow = new QHBoxLayout;
    doneRow->addStretch();
    doneRow->addWidget(m_done);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_mainSplitter);
    layout->addLayout(doneRow);
    // Connect needs the widgets of both panes, and it comes before RestoreSettings, so that boxes
    // changed by stored values already run their slots.
    Connect();
    RestoreSettings();
    PostUpdateControls();
}

OrdersItemsIdentifyDlg::~OrdersItemsIdentifyDlg()
{
    // Saved here, the settings are kept however the dialog was closed. The child widgets still
    // exist, as the QWidget base deletes them only after this body.
    SaveSettings();
}

QWidget *OrdersItemsIdentifyDlg::CreateItemsPane()
{
    auto *pane = new QGroupBox(tr("Order entities"));
    m_subjectsOnly = new QCheckBox(tr("Subjects only"));
    m_familiesOnly = new QCheckBox(tr("Families only"));
    m_foldersOnly = new QCheckBox(tr("Folders only"));
    m_searchBox = new QLineEdit;
    auto *searchLabel = new QLabel(tr("&Search:"));
    searchLabel->setBuddy(m_searchBox);
    m_searchClear = new QPushButton;
    m_searchClear->setFlat(true);
    m_searchClear->setIcon(QIcon(LoadPngResourcePixmap(CString("CrossSmall"))));
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->addWidget(m_searchBox);
    searchRow->addWidget(m_searchClear);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(tr("Filter:")));
    filterRow->addWidget(m_subjectsOnly);
    filterRow->addWidget(m_familiesOnly);
    filterRow->addWidget(m_foldersOnly);
    filterRow->addWidget(searchLabel);
    filterRow->addLayout(searchRow);

    m_showUnidentified = new QCheckBox(tr("&Unidentified"));
    m_showDeferred = new QCheckBox(tr("&Deferred"));
    m_showVoided = new QCheckBox(tr("&Voided"));
    m_showIdentified = new QCheckBox(tr("Id&entified"));
    auto *statusRow = new QHBoxLayout;
    for (QCheckBox *box : {m_showUnidentified, m_showDeferred, m_showVoided, m_showIdentified})
        statusRow->addWidget(box);
    statusRow->addStretch();

    // The table starts without rows; exec fills it through LoadItems.
    m_items = new ItemsTableWidget(0, kColumnCount);
    m_items->setHorizontalHeaderLabels({tr("Order"), tr("Contact"), tr("Supplied"), tr("Identified")});
    SetUpTable(m_items, QAbstractItemView::ExtendedSelection);
    // The hidden columns still do work: the order column carries the sort key and the item key,
    // and the contact column the text that itemSelected shows below the table.
    m_items->setColumnHidden(kOrderColumn, true);
    m_items->setColumnHidden(kContactColumn, true);

    auto *contact = new QGroupBox(tr("Contact details"));
    m_contactLine = new QLabel;
    m_orderLine = new QLabel;
    auto *contactLayout = new QVBoxLayout(contact);
    contactLayout->addWidget(m_contactLine);
    contactLayout->addWidget(m_orderLine);

    m_next = Button(tr("Next"), tr("Go to next unidentified entity (F3)"));
    m_previous = Button(tr("Previous"), tr("Go to previous unidentified entity (Shift+F3)"));
    m_confirmAll = Button(tr("Confirm All"), tr("Confirm all suggested entities (Shift+F5)"));
    m_confirm = Button(tr("Confirm"), tr("Confirm selected entities (F5)"));
    m_defer = Button(tr("Defer"), tr("Defer identify for suggested entity (F7)"));
    m_void = Button(tr("Void"), tr("Void identify for suggested entity (F8)"));
    m_unidentify = Button(tr("Unidentify"), tr("Unidentify selected entity (Shift+F7)"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_next);
    buttons->addWidget(m_previous);
    buttons->addStretch();
    buttons->addWidget(m_confirmAll);
    buttons->addStretch();
    for (QPushButton *b : {m_confirm, m_defer, m_void, m_unidentify})
        buttons->addWidget(b);

    // A click on one of these leaves the focus alone, so the widget that had it goes on passing
    // its keys to eventFilter.
    NoFocus({m_showUnidentified, m_showDeferred, m_showVoided, m_showIdentified, m_subjectsOnly, m_familiesOnly,
             m_foldersOnly, m_searchClear, m_next, m_previous, m_confirmAll, m_defer, m_void, m_unidentify});

    auto *layout = new QVBoxLayout(pane);
    layout->addLayout(filterRow);
    layout->addLayout(statusRow);
    layout->addWidget(m_items);
    layout->addWidget(contact);
    layout->addLayout(buttons);
    return pane;
}

// Builds one find form and registers each field under its number. Starting at kFamilyName with
// three labels, it fills kFamilyName, kFamilyId and kFamilyFolder. The kind goes into the field as
// well, where the settings use it to keep equal labels of different forms apart.
QSplitter *OrdersItemsIdentifyDlg::CreateFindForm(const QString &kind, int firstField,
                                                  const std::vector<QString> &labels)
{
    auto *form = new QSplitter(Qt::Horizontal);
    int field = firstField;
    for (const QString &label : labels) {
        auto *pane = new QWidget;
        auto *check = new OrdersItemsIdentifyDlgFindCheckbox(label);
        // Each field takes part in the search at first; RestoreSettings may switch it off again.
        check->setChecked(true);
        auto *edit = new OrdersItemsIdentifyDlgFindLineEdit;
        auto *layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(check);
        layout->addWidget(edit);
        form->addWidget(pane);
        // The pane just added is the last one, hence count() - 1. It cannot be dragged down to
        // nothing.
        form->setCollapsible(form->count() - 1, false);
        m_findFields[field++] = {kind, check, edit};
    }
    // An empty pane at the right end takes up spare width. Unlike the field panes it can be
    // collapsed, which leaves the whole width to the fields.
    auto *rest = new QWidget;
    (new QHBoxLayout(rest))->addStretch();
    form->addWidget(rest);
    form->setCollapsible(form->count() - 1, true);
    m_findFormSplitters[kind] = form;
    return form;
}

QWidget *OrdersItemsIdentifyDlg::CreateFindPane()
{
    auto *pane = new QGroupBox(tr("Find"));
    m_findForms = new QStackedLayout;
    // Subject, family, folder: the order of the Form enum, whose values FillFindFields passes to
    // setCurrentIndex.
    m_findForms->addWidget(
        CreateFindForm(kSubjectKind, kLastName, {tr("&Last name"), tr("First &name"), tr("&ID"), tr("&Folder")}));
    m_findForms->addWidget(CreateFindForm(kFamilyKind, kFamilyName, {tr("&Name"), tr("&ID"), tr("&Folder")}));
    m_findForms->addWidget(CreateFindForm(kFolderKind, kFolderName, {tr("&Name"), tr("&ID")}));

    m_found = new FoundTableWidget(0, 1);
    m_found->setHorizontalHeaderLabels({tr("Found")});
    SetUpTable(m_found, QAbstractItemView::SingleSelection);
    m_found->verticalHeader()->hide();

    m_accept = Button(tr("Accept"), tr("Identify selected entity with found (F6)"));
    m_create = Button(tr("Create"), tr("Create a new entity with supplied data"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_accept);
    buttons->addStretch();
    buttons->addWidget(m_create);

    auto *layout = new QVBoxLayout(pane);
    layout->addLayout(m_findForms);
    // The stretch factor gives the found table the height that the form and the buttons do not
    // need.
    layout->addWidget(m_found, 1);
    layout->addLayout(buttons);
    return pane;
}

void OrdersItemsIdentifyDlg::Connect()
{
    connect(m_items, &QTableWidget::cellClicked, this, &OrdersItemsIdentifyDlg::resetState);
    connect(m_items, &QTableWidget::itemSelectionChanged, this, &OrdersItemsIdentifyDlg::resetState);
    // Only a change of the current cell loads the find form and starts a search; the two
    // connections above merely refresh the buttons.
    connect(m_items, &QTableWidget::currentCellChanged, this, &OrdersItemsIdentifyDlg::itemSelected);
    connect(m_items, &QTableWidget::itemDoubleClicked, this, &OrdersItemsIdentifyDlg::confirm);
    connect(m_found, &QTableWidget::currentCellChanged, this, &OrdersItemsIdentifyDlg::foundSelected);
    connect(m_found, &QTableWidget::itemDoubleClicked, this, &OrdersItemsIdentifyDlg::accept);
    for (QCheckBox *box : {m_showUnidentified, m_showDeferred, m_showVoided, m_showIdentified})
        connect(box, &QCheckBox::stateChanged, this, &OrdersItemsIdentifyDlg::refilterItems);
    connect(m_subjectsOnly, &QCheckBox::stateChanged, this, &OrdersItemsIdentifyDlg::subjectItemsOnly);
    connect(m_familiesOnly, &QCheckBox::stateChanged, this, &OrdersItemsIdentifyDlg::familyItemsOnly);
    connect(m_foldersOnly, &QCheckBox::stateChanged, this, &OrdersItemsIdentifyDlg::folderItemsOnly);
    connect(m_searchBox, &QLineEdit::textEdited, this, &OrdersItemsIdentifyDlg::searchItems);
    // QLineEdit::clear does not emit textEdited, so searchItems would not hear of it; the next
    // connection ends the search explicitly.
    connect(m_searchClear, &QPushButton::clicked, m_searchBox, &QLineEdit::clear);
    connect(m_searchClear, &QPushButton::clicked, this, &OrdersItemsIdentifyDlg::searchItemsClear);
    connect(m_next, &QPushButton::clicked, this, &OrdersItemsIdentifyDlg::gotoNextUnidentifiedItem);
    connect(m_previous, &QPushButton::clicked, this, &OrdersItemsIdentifyDlg::gotoPreviousUnidentifiedItem);
    connect(m_confirmAll, &QPushButton::clicked, this, &OrdersItemsIdentifyDlg::confirmAll);
    connect(m_confirm, &QPushButton::clicked, this, &OrdersItemsIdentifyDlg::confirm);
    connect(m_defer, &QPushButton::clicked, this, &OrdersItemsIdentifyDlg::defer);
    connect(m_void, &QPushButton::clicked, this, &OrdersItemsIdentifyDlg::voided);
    connect(m_unidentify, &QPushButton::clicked, this, &OrdersItemsIdentifyDlg::unidentify);
    connect(m_accept, &QPushButton::clicked, this, &OrdersItemsIdentifyDlg::accept);
    connect(m_create, &QPushButton::clicked, this, &OrdersItemsIdentifyDlg::create);
    // Done closes through reject, because accept is taken by the action that identifies a row with
    // the found object.
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
    for (auto &[number, field] : m_findFields) {
        connect(field.check, &QCheckBox::stateChanged, this, &OrdersItemsIdentifyDlg::findChanged);
        // Switching a field on or off puts the cursor into its edit, ready for typing.
        connect(field.check, &QCheckBox::stateChanged, field.edit, [edit = field.edit] { edit->setFocus(); });
        // Slots run in the order of their connection, so findChanged below reads the box after
        // this slot has run. textEdited reports only typing by the user; the texts set by
        // FillFindFields do not come through here.
        connect(field.edit, &QLineEdit::textEdited, field.check, &OrdersItemsIdentifyDlgFindCheckbox::setCheckedTrue);
        connect(field.edit, &QLineEdit::textEdited, this, &OrdersItemsIdentifyDlg::findChanged);
        field.check->installEventFilter(this);
        field.edit->installEventFilter(this);
    }
    // The keys handled in eventFilter work only while one of these widgets or a find field has the
    // focus.
    for (QWidget *w : std::initializer_list<QWidget *>{m_showUnidentified, m_showDeferred, m_showVoided,
                                                       m_showIdentified, m_searchBox, m_items, m_found})
        w->installEventFilter(this);
}

void OrdersItemsIdentifyDlg::RestoreSettings()
{
    // Without a stored value the target keeps the layout it was built with.
    const auto restoreState = [this](const QString &name, auto *target) {
        const QVariant value = m_settings.value(Key(name));
        if (value.isValid())
            target->restoreState(value.toByteArray());
    };
    const auto restoreBox = [this](const QString &name, QCheckBox *box) {
        box->setChecked(m_settings.value(Key(name), 1).toInt() != 0);
    };
    restoreState(QStringLiteral("MainSplitter"), m_mainSplitter);
    restoreState(QStringLiteral("ItemsTableHeader"), m_items->horizontalHeader());
    restoreBox(QStringLiteral("ShowUnidentified"), m_showUnidentified);
    restoreBox(QStringLiteral("ShowDeferred"), m_showDeferred);
    restoreBox(QStringLiteral("ShowVoided"), m_showVoided);
    restoreBox(QStringLiteral("ShowIdentified"), m_showIdentified);
    restoreBox(QStringLiteral("SubjectsOnly"), m_subjectsOnly);
    restoreBox(QStringLiteral("FamiliesOnly"), m_familiesOnly);
    restoreBox(QStringLiteral("FoldersOnly"), m_foldersOnly);
    // The name comes from the label without its mnemonic and blanks: "&Last name" of the subject
    // form becomes "FindSubjectLastname". SaveSettings builds it the same way, and the two must
    // stay alike.
    for (const auto &[number, field] : m_findFields)
        restoreBox(QStringLiteral("Find") + field.kind + field.check->text().remove('&').remove(' '), field.check);
    for (const auto &[kind, form] : m_findFormSplitters)
        restoreState(kind + QStringLiteral("Splitter"), form);
}

void OrdersItemsIdentifyDlg::SaveSettings()
{
    // Boxes are stored as 1 or 0, the form in which restoreBox reads them.
    const auto saveBox = [this](const QString &name, const QCheckBox *box) {
        m_settings.setValue(Key(name), box->isChecked() ? 1 : 0);
    };
    m_settings.setValue(Key(QStringLiteral("MainSplitter")), m_mainSplitter->saveState());
    saveBox(QStringLiteral("ShowUnidentified"), m_showUnidentified);
    saveBox(QStringLiteral("ShowDeferred"), m_showDeferred);
    saveBox(QStringLiteral("ShowVoided"), m_showVoided);
    saveBox(QStringLiteral("ShowIdentified"), m_showIdentified);
    saveBox(QStringLiteral("SubjectsOnly"), m_subjectsOnly);
    saveBox(QStringLiteral("FamiliesOnly"), m_familiesOnly);
    saveBox(QStringLiteral("FoldersOnly"), m_foldersOnly);
    m_settings.setValue(Key(QStringLiteral("ItemsTableHeader")), m_items->horizontalHeader()->saveState());
    for (const auto &[number, field] : m_findFields)
        saveBox(QStringLiteral("Find") + field.kind + field.check->text().remove('&').remove(' '), field.check);
    for (const auto &[kind, form] : m_findFormSplitters)
        m_settings.setValue(Key(kind + QStringLiteral("Splitter")), form->saveState());
}

int OrdersItemsIdentifyDlg::RunModal()
{
    // A local object, so its destructor runs only after exec has returned.
    ui::WindowDisabler disabler(parentWidget());
    return exec();
}

int OrdersItemsIdentifyDlg::exec()
{
    if (QWidget *over = parentWidget()) {
        // Gives the dialog its real size first, since the centring below uses it. With the
        // parent's centre at (800, 600) and a dialog of 400 x 300, rect().center() is (199, 149)
        // and the window goes to (601, 451).
        adjustSize();
        move(over->mapToGlobal(over->rect().center()) - rect().center());
    }
    // The rows must exist before the filters can hide some of them. The suggestion event that
    // LoadItems posts waits until an event loop runs.
    LoadItems();
    refilterItems();
    m_confirmAll->setFocus();
    show();
    const int result = QDialog::exec();
    hide();
    return result;
}

// ---- Events and keys ----

bool OrdersItemsIdentifyDlg::event(QEvent *e)
{
    if (e->type() == UpdateControlsEvent) {
        // Drops the refreshes still waiting, so that several requests made by one action cost a
        // single pass. A type of 0 would remove all posted events of the dialog, the search and
        // suggestion steps included, which is why the types must be registered.
        QCoreApplication::removePostedEvents(this, UpdateControlsEvent);
        UpdateControls();
        return true;
    }
    if (e->type() == SuggestStepEvent) {
        SuggestStep();
        return true;
    }
    if (e->type() == SearchStepEvent) {
        SearchStep();
        return true;
    }
    return QDialog::event(e);
}

void OrdersItemsIdentifyDlg::PostUpdateControls()
{
    // The refresh runs after the current handler has finished and so sees the final selection. Qt
    // owns the event once it is posted.
    QCoreApplication::postEvent(this, new QEvent(UpdateControlsEvent));
}

// Separates the boxes and edits of the find forms from the other watched widgets, for the sake of
// Tab.
bool OrdersItemsIdentifyDlg::IsFindWidget(QObject *object) const
{
    return qobject_cast<OrdersItemsIdentifyDlgFindCheckbox *>(object) ||
           qobject_cast<OrdersItemsIdentifyDlgFindLineEdit *>(object);
}

bool OrdersItemsIdentifyDlg::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    // Handles the keys for all watched widgets in one place. Returning true swallows the key, so
    // the focused widget does not act on it as well.
    const auto *key = static_cast<QKeyEvent *>(e);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Inside a find form Tab keeps its normal meaning and goes from field to field. Elsewhere
        // it walks through the items table.
        if (IsFindWidget(watched))
            return false;
        // Shift+Tab arrives as Key_Backtab, so the shift flag is not needed here.
        if (key->key() == Qt::Key_Tab)
            MoveToNextRow(false);
        else
            MoveToPreviousRow(false);
        PostUpdateControls();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Swallowed here, Return never reaches the dialog, where it could press a default button.
        identify();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The arrows move in the found list even while the focus is elsewhere. With no row or
        // several rows selected they do nothing, but are still swallowed.
        if (SelectedRows().size() == 1)
            MoveToFound(key->key() == Qt::Key_Up ? -1 : 1);
        return true;
    case Qt::Key_F3:
        if (shift) {
            MoveToPreviousRow(true);
            PostUpdateControls();
        } else {
            gotoNextUnidentifiedItem();
        }
        return true;
    case Qt::Key_F5:
        // The keys call the actions directly and do not look at whether the matching button is
        // enabled, so each action has to cope with an unsuitable selection.
        shift ? confirmAll() : confirm();
        return true;
    case Qt::Key_F6:
        accept();
        return true;
    case Qt::Key_F7:
        shift ? unidentify() : defer();
        return true;
    case Qt::Key_F8:
        voided();
        return true;
    default:
        return QDialog::eventFilter(watched, e);
    }
}

// ---- Rows, selection and navigation ----

OrdersItemsIdentifyDlg::OrderTableWidgetItem *OrdersItemsIdentifyDlg::OrderCell(int row) const
{
    // The cast holds because LoadItems fills this column with this class only. The row must exist,
    // as callers use the result without a null check; the same goes for the two methods below.
    return static_cast<OrderTableWidgetItem *>(m_items->item(row, kOrderColumn));
}

OrdersItemsIdentifyDlg::ObjectTableWidgetItem *OrdersItemsIdentifyDlg::SuppliedCell(int row) const
{
    return static_cast<ObjectTableWidgetItem *>(m_items->item(row, kSuppliedColumn));
}

OrdersItemsIdentifyDlg::IdentifiedTableWidgetItem *OrdersItemsIdentifyDlg::IdentifiedCell(int row) const
{
    return static_cast<IdentifiedTableWidgetItem *>(m_items->item(row, kIdentifiedColumn));
}

QList<int> OrdersItemsIdentifyDlg::SelectedRows() const
{
    // A selected row reports one item for each selected cell. The set reduces them to one entry
    // per row and puts the rows in ascending order.
    std::set<int> rows;
    for (const QTableWidgetItem *cell : m_items->selectedItems())
        rows.insert(cell->row());
    return QList<int>(rows.begin(), rows.end());
}

// Finds the single row that an action such as Accept applies to. A current row that is selected
// wins, even among several; otherwise a lone selected row is taken. With several selected and the
// current one not among them the answer is -1.
int OrdersItemsIdentifyDlg::CurrentSelectedRow() const
{
    const QList<int> rows = SelectedRows();
    const int current = m_items->currentRow();
    if (current >= 0 && rows.contains(current))
        return current;
    return rows.size() == 1 ? rows.front() : -1;
}

void OrdersItemsIdentifyDlg::SelectItemsRow(int row)
{
    // The current cell is put into a visible column, as the order and contact columns are hidden.
    // The Rows flag extends the selection to the whole row and ClearAndSelect drops the earlier
    // one.
    m_items->setCurrentCell(row, kSuppliedColumn, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Goes to the next visible row and does not wrap around; at the end it beeps and leaves the
// selection alone. With unidentifiedOnly just the identified rows are passed over, so deferred and
// voided ones are still stops.
void OrdersItemsIdentifyDlg::MoveToNextRow(bool unidentifiedOnly)
{
    // Without a current row currentRow() is -1, so the walk starts at row 0.
    for (int row = m_items->currentRow() + 1; row < m_items->rowCount(); ++row)
        if (!m_items->isRowHidden(row) && !(unidentifiedOnly && IdentifiedCell(row)->status == kIdentified)) {
            SelectItemsRow(row);
            return;
        }
    ui::MessageBeep(MB_OK);
}

void OrdersItemsIdentifyDlg::MoveToPreviousRow(bool unidentifiedOnly)
{
    const int current = m_items->currentRow();
    // Without a current row the walk starts at the last one: with 5 rows, at row 4.
    for (int row = (current < 0 ? m_items->rowCount() : current) - 1; row >= 0; --row)
        if (!m_items->isRowHidden(row) && !(unidentifiedOnly && IdentifiedCell(row)->status == kIdentified)) {
            SelectItemsRow(row);
            return;
        }
    ui::MessageBeep(MB_OK);
}

void OrdersItemsIdentifyDlg::MoveToFound(int step)
{
    const int current = m_found->currentRow();
    // With nothing current, Down starts at the first row and Up at the last. In an empty table Up
    // starts at -1 and Down at 0, both out of range, so the loop is skipped and only the beep
    // remains.
    int row = current < 0 ? (step > 0 ? 0 : m_found->rowCount() - 1) : current + step;
    for (; row >= 0 && row < m_found->rowCount(); row += step)
        if (!m_found->isRowHidden(row)) {
            m_found->setCurrentCell(row, 0);
            return;
        }
    ui::MessageBeep(MB_OK);
}

void OrdersItemsIdentifyDlg::gotoNextItem()
{
    MoveToNextRow(false);
    PostUpdateControls();
}

void OrdersItemsIdentifyDlg::gotoPreviousItem()
{
    MoveToPreviousRow(false);
    PostUpdateControls();
}

void OrdersItemsIdentifyDlg::gotoNextUnidentifiedItem()
{
    MoveToNextRow(true);
    PostUpdateControls();
}

void OrdersItemsIdentifyDlg::gotoPreviousUnidentifiedItem()
{
    MoveToPreviousRow(true);
    PostUpdateControls();
}

void OrdersItemsIdentifyDlg::nextFound()
{
    // The found list belongs to one item, so it is stepped through only while exactly one is
    // selected, as with the arrow keys.
    if (SelectedRows().size() == 1)
        MoveToFound(1);
}

void OrdersItemsIdentifyDlg::previousFound()
{
    if (SelectedRows().size() == 1)
        MoveToFound(-1);
}

void OrdersItemsIdentifyDlg::foundSelected(int)
{
    // Accept depends on the current row of the found table, so the buttons must follow its change.
    PostUpdateControls();
}

void OrdersItemsIdentifyDlg::resetState()
{
    PostUpdateControls();
}

// Works out each button from the selection: n counts the selected rows and cell is the identified
// cell of the one row that CurrentSelectedRow names, or null.
void OrdersItemsIdentifyDlg::UpdateControls()
{
    const int n = SelectedRows().size();
    const int r = CurrentSelectedRow();
    const IdentifiedTableWidgetItem *cell = r >= 0 ? IdentifiedCell(r) : nullptr;
    // With several rows selected the button is enabled without looking at them, because confirm()
    // itself passes over rows that have no suggestion.
    m_confirm->setEnabled(n > 1 || (cell && cell->suggested));
    m_unidentify->setEnabled(n > 1 || (cell && cell->status == kIdentified));
    // Accept joins one found object to one item, so it needs a current row on both sides.
    m_accept->setEnabled(n <= 1 && cell && m_found->currentRow() >= 0);
    for (QPushButton *b : {m_create, m_defer, m_void})
        b->setEnabled(n > 0);
    for (QPushButton *b : {m_confirmAll, m_next, m_previous})
        b->setEnabled(m_items->rowCount() > 0);
    // Forms and found list show the search for a single item and are blocked while none or several
    // are selected.
    for (const auto &[kind, form] : m_findFormSplitters)
        form->setEnabled(n == 1);
    m_found->setEnabled(n == 1);
}

// ---- Filters and search ----

void OrdersItemsIdentifyDlg::refilterItem(int row)
{
    const int s = IdentifiedCell(row)->status;
    const LONG k = SuppliedCell(row)->Supplied().GetType();
    // "Unidentified" covers deferred rows too, so a deferred row shows when either that box or
    // "Deferred" is checked. Identified and voided rows depend on their own box alone.
    const bool passes = (m_showUnidentified->isChecked() && s != kIdentified && s != kVoided) ||
                        (m_showDeferred->isChecked() && s == kDeferred) ||
                        (m_showVoided->isChecked() && s == kVoided) ||
                        (m_showIdentified->isChecked() && s == kIdentified);
    // The kind boxes can only take rows away: a row must pass the status test and also be of the
    // checked kind.
    const bool wrongKind = (m_subjectsOnly->isChecked() && k != kSubject) ||
                           (m_familiesOnly->isChecked() && k != kFamily) ||
                           (m_foldersOnly->isChecked() && k != kFolder);
    m_items->setRowHidden(row, !passes || wrongKind);
}

void OrdersItemsIdentifyDlg::refilterItems()
{
    // While a text search is active it alone decides which rows are visible, and a status change
    // must not disturb its result.
    if (m_searchActive)
        return;
    for (int row = 0; row < m_items->rowCount(); ++row)
        refilterItem(row);
    PostUpdateControls();
}

void OrdersItemsIdentifyDlg::subjectItemsOnly()
{
    // At most one kind box may stay checked, as two together would hide all rows. Unchecking the
    // others runs their slots too, which find their own box unchecked and just filter again.
    if (m_subjectsOnly->isChecked()) {
        m_familiesOnly->setChecked(false);
        m_foldersOnly->setChecked(false);
    }
    refilterItems();
}

void OrdersItemsIdentifyDlg::familyItemsOnly()
{
    // Same exclusion as in subjectItemsOnly, with families as the kind that stays.
    if (m_familiesOnly->isChecked()) {
        m_subjectsOnly->setChecked(false);
        m_foldersOnly->setChecked(false);
    }
    refilterItems();
}

void OrdersItemsIdentifyDlg::folderItemsOnly()
{
    // Same exclusion again, with folders as the kind that stays.
    if (m_foldersOnly->isChecked()) {
        m_subjectsOnly->setChecked(false);
        m_familiesOnly->setChecked(false);
    }
    refilterItems();
}

// Shows the rows that contain the text and hides the rest, whatever the status and kind boxes say.
// An empty text ends the search and gives the rows back to the filters.
void OrdersItemsIdentifyDlg::searchItems(const QString &text)
{
    const bool active = !text.isEmpty();
    // The status boxes are switched only when a search begins or ends, not at each key stroke.
    if (active != m_searchActive) {
        for (QCheckBox *box : {m_showUnidentified, m_showDeferred, m_showVoided, m_showIdentified})
            box->setEnabled(!active);
        // Must be set before refilterItems is called below, which returns at once while a search
        // is active.
        m_searchActive = active;
    }
    if (!active) {
        refilterItems();
        return;
    }
    std::set<int> matching;
    // findItems looks through all columns, hidden ones included, so an order key or a contact
    // finds its rows as well. Without MatchCaseSensitive upper and lower case are equal.
    for (const QTableWidgetItem *cell : m_items->findItems(text, Qt::MatchContains))
        matching.insert(cell->row());
    for (int row = 0; row < m_items->rowCount(); ++row)
        m_items->setRowHidden(row, matching.count(row) == 0);
}

void OrdersItemsIdentifyDlg::searchItemsClear()
{
    // An empty text takes the path of searchItems that ends the search.
    searchItems(QString());
}

// ---- Items, suggestions and the candidate search ----

void OrdersItemsIdentifyDlg::LoadItems()
{
    m_items->setRowCount(0);
    for (const CString &orderKey : m_document->GetOrderKeys()) {
        // The order is a local copy, so whatever the cells need from it must be copied before the
        // loop goes on; hence the Clone of the supplied data below.
        const COrder order = m_document->GetOrder(orderKey);
        const int count = order.items.size();
        for (int index = 0; index < count; ++index) {
            const COrderItem &item = order.items[index];
            const COrderItemIdentifiyObject &supplied = item.GetIdentification();
            // An item with neither an identification nor a contact gives the user nothing to go by
            // and gets no row.
            if (!item.identification && !item.contact.HasContact())
                continue;
            auto *identified = new IdentifiedTableWidgetItem(m_document);
            // Turns the stored target into an object of the dialog's own types. Another target
            // type leaves the object as constructed.
            switch (item.targetType) {
            case kSubjectTarget:
                identified->object = CObjectID(kSubject, m_document->FindItemByKey(item.targetKey));
                break;
            case kFolderTarget:
                identified->object = CObjectID(kFolder, m_document->FindFolderByKey(item.targetKey));
                break;
            case kFamilyTarget:
                identified->object = CObjectID(kFamily, m_document->FindFamilyByKey(item.targetKey));
                break;
            default:
                break;
            }
            identified->status = item.identifyStatus;
            // "IdentifyCompleted" marks rows that were identified before the dialog opened; those
            // identified in it get "IdentifyIdentified". Rows not yet identified show neither name
            // nor icon.
            if (item.identifyStatus == kIdentified)
                identified->Show(true, "IdentifyCompleted");
            else if (item.identifyStatus == kDeferred)
                identified->Show(false, "IdentifyDeferred");
            else if (item.identifyStatus == kVoided)
                identified->Show(false, "IdentifyVoided");
            const int row = m_items->rowCount();
            m_items->insertRow(row);
            // setItem hands each cell to the table, which deletes it with its row.
            m_items->setItem(row, kOrderColumn,
                             new OrderTableWidgetItem(order.date, order.key, item.key, index,
                                                      OrderText(order, item, index, count, *m_document)));
            m_items->setItem(row, kContactColumn, new ContactTableWidgetItem(item.contact.GetText().qstring()));
            m_items->setItem(row, kSuppliedColumn, new ObjectTableWidgetItem(supplied.Clone()));
            m_items->setItem(row, kIdentifiedColumn, identified);
        }
    }
    // Sorts once, after all rows are complete, by the operator< of the order cells. Row numbers
    // are fixed from here on, which the suggestion cursor relies on.
    m_items->sortItems(kOrderColumn);
    m_suggestCursor = 0;
    QCoreApplication::postEvent(this, new QEvent(SuggestStepEvent));
}

// Deals with one row per event and posts the next step itself, until the cursor has passed the
// last row and the chain ends.
void OrdersItemsIdentifyDlg::SuggestStep()
{
    // Identified rows need no suggestion, and a row may already have one, for instance when
    // unidentify looked for it ahead of the cursor.
    while (m_suggestCursor < m_items->rowCount() &&
           (IdentifiedCell(m_suggestCursor)->status == kIdentified || IdentifiedCell(m_suggestCursor)->suggested))
        ++m_suggestCursor;
    if (m_suggestCursor >= m_items->rowCount())
        return;
    // The cursor moves on whether or not a match was found, so no row is tried twice by this pass.
    SuggestForRow(m_suggestCursor++);
    QCoreApplication::postEvent(this, new QEvent(SuggestStepEvent));
}

// Searches for the object that the supplied data means and marks it in the cell. The document is
// not told: only confirming stores a suggestion.
void OrdersItemsIdentifyDlg::SuggestForRow(int row)
{
    const COrderItemIdentifiyObject &supplied = SuppliedCell(row)->Supplied();
    Match match;
    switch (supplied.GetType()) {
    case kSubject:
        match = SuggestSubject(supplied);
        break;
    case kFamily:
        match = SuggestFamily(supplied);
        break;
    case kFolder:
        match = SuggestFolder(supplied);
        break;
    default:
        break;
    }
    // Without a unique match the cell keeps its status, name and icon.
    if (match.object.type == kNoObject || match.object.id.IsEmpty())
        return;
    IdentifiedTableWidgetItem *cell = IdentifiedCell(row);
    cell->status = kNotIdentified;
    cell->object = match.object;
    cell->suggested = true;
    cell->Show(true, "IdentifySuggested");
}

// Runs the queries in the order given and stops at the first with exactly one candidate. A query
// with none or several is passed over, so callers list the most precise ones first.
OrdersItemsIdentifyDlg::Match
OrdersItemsIdentifyDlg::FirstUniqueMatch(const std::vector<std::unique_ptr<COrderItemIdentifiyObject>> &queries)
{
    for (const auto &query : queries) {
        const Match match = TakeUniqueMatch(m_document->FindIdentifyCandidates(*query));
        if (match.found)
            return match;
    }
    return {};
}

OrdersItemsIdentifyDlg::Match OrdersItemsIdentifyDlg::SuggestSubject(const COrderItemIdentifiyObject &supplied)
{
    const auto &subject = static_cast<const COrderItemIdentifiySubject &>(supplied);
    const CString l = Trimmed(subject.lastName), f = Trimmed(subject.firstName), i = Trimmed(subject.id),
                  d = Trimmed(subject.folder), none;
    std::vector<std::unique_ptr<COrderItemIdentifiyObject>> queries;
    const auto both = [&](const CString &id, const CString &folder) {
        // The second query exchanges last and first name, for orders that have them the wrong way
        // round.
        queries.push_back(std::make_unique<COrderItemIdentifiySubject>(l, f, id, folder, none));
        queries.push_back(std::make_unique<COrderItemIdentifiySubject>(f, l, id, folder, none));
    };
    both(i, d);
    if (!d.IsEmpty())
        both(i, none);
    if (!i.IsEmpty())
        both(none, d);
    // Needed only when both were supplied. If just one was, a step above has already dropped it,
    // and the same queries would run twice.
    if (!d.IsEmpty() && !i.IsEmpty())
        both(none, none);
    return FirstUniqueMatch(queries);
}

namespace {
// The name-and-ID sequence of families and folders: (N, I), (I, N), and with an ID (N, -), (-, N),
// (I, -), (-, I).
template <class Make> void NameAndIdQueries(const CString &n, const CString &i, Make make)
{
    const CString none;
    make(n, i);
    make(i, n);
    // With an empty ID the two queries above were already (N, -) and (-, N). The rest would repeat
    // them or ask with both fields empty.
    if (i.IsEmpty())
        return;
    make(n, none);
    make(none, n);
    make(i, none);
    make(none, i);
}
} // namespace

// Only name and ID are used for the suggestion; the supplied folder of the family plays no part in
// it.
OrdersItemsIdentifyDlg::Match OrdersItemsIdentifyDlg::SuggestFamily(const COrderItemIdentifiyObject &supplied)
{
    const auto &family = static_cast<const COrderItemIdentifiyFamily &>(supplied);
    std::vector<std::unique_ptr<COrderItemIdentifiyObject>> queries;
    NameAndIdQueries(Trimmed(family.name), Trimmed(family.id), [&](const CString &name, const CString &id) {
        queries.push_back(std::make_unique<COrderItemIdentifiyFamily>(name, CString(), id, CString(), CString()));
    });
    return FirstUniqueMatch(queries);
}

OrdersItemsIdentifyDlg::Match OrdersItemsIdentifyDlg::SuggestFolder(const COrderItemIdentifiyObject &supplied)
{
    const auto &folder = static_cast<const COrderItemIdentifiyFolder &>(supplied);
    std::vector<std::unique_ptr<COrderItemIdentifiyObject>> queries;
    // The lambda fills the local list during the call, so capturing it by reference is enough.
    NameAndIdQueries(Trimmed(folder.name), Trimmed(folder.id), [&](const CString &name, const CString &id) {
        queries.push_back(std::make_unique<COrderItemIdentifiyFolder>(name, id, CString(), CString()));
    });
    return FirstUniqueMatch(queries);
}

// Reports a match only if the search has exactly one candidate. The second Next() merely shows
// whether the first was alone: one candidate is a match, while two stop the loop and count as
// none.
OrdersItemsIdentifyDlg::Match
OrdersItemsIdentifyDlg::TakeUniqueMatch(std::unique_ptr<COrderItemIdentifyIterator> search)
{
    // A search that cannot run counts as one without candidates.
    if (!search)
        return {};
    Match match;
    int candidates = 0;
    while (candidates < kUniqueLookAhead && search->Next()) {
        ++candidates;
        match.object = search->GetObjectID();
    }
    match.found = candidates == 1;
    // After two candidates match.object holds the second one, so an empty Match is returned in its
    // place.
    return match.found ? match : Match();
}

// Follows the current cell of the items table. A move within the same row changes nothing, so a
// running search goes on.
void OrdersItemsIdentifyDlg::itemSelected(int row, int, int previousRow, int)
{
    if (row == previousRow)
        return;
    // The old search is dropped first, so that a step still queued cannot add its candidates to
    // the new item's list.
    m_running.reset();
    // There is no current row, for example after LoadItems has emptied the table.
    if (row < 0) {
        m_contactLine->clear();
        m_orderLine->clear();
    } else {
        m_contactLine->setText(m_items->item(row, kContactColumn)->text());
        m_orderLine->setText(OrderCell(row)->text());
        // The fields must be filled before StartSearch, which builds its query from them and not
        // from the cell.
        FillFindFields(SuppliedCell(row)->Supplied());
        StartSearch();
    }
    PostUpdateControls();
}

void OrdersItemsIdentifyDlg::FillFindFields(const COrderItemIdentifiyObject &supplied)
{
    // setText does not emit textEdited, so the fields can be set one by one without starting a
    // search each time. The caller starts a single one afterwards. The boxes keep the user's
    // choice.
    const auto set = [this](int field, const CString &text) { m_findFields.at(field).edit->setText(text.qstring()); };
    switch (supplied.GetType()) {
    case kSubject: {
        const auto &s = static_cast<const COrderItemIdentifiySubject &>(supplied);
        set(kLastName, s.lastName);
        set(kFirstName, s.firstName);
        set(kSubjectId, s.id);
        set(kSubjectFolder, s.folder);
        m_visibleForm = kSubjectForm;
        break;
    }
    case kFamily: {
        const auto &f = static_cast<const COrderItemIdentifiyFamily &>(supplied);
        set(kFamilyName, f.name);
        set(kFamilyId, f.id);
        set(kFamilyFolder, f.folder);
        m_visibleForm = kFamilyForm;
        break;
    }
    case kFolder: {
        const auto &f = static_cast<const COrderItemIdentifiyFolder &>(supplied);
        set(kFolderName, f.name);
        set(kFolderId, f.id);
        m_visibleForm = kFolderForm;
        break;
    }
    default:
        // Another type leaves the form and its texts as they were.
        return;
    }
    // StartSearch reads m_visibleForm too, so the form on screen and the kind of query always go
    // together.
    m_findForms->setCurrentIndex(m_visibleForm);
}

// The text of an unchecked field stays on screen but enters the query as an empty string.
CString OrdersItemsIdentifyDlg::GetFindFieldText(int field) const
{
    const FindField &f = m_findFields.at(field);
    return f.check->isChecked() ? CString(f.edit->text()) : CString();
}

void OrdersItemsIdentifyDlg::findChanged()
{
    // The old query no longer fits the fields, so its search is given up before the new one
    // starts.
    m_running.reset();
    StartSearch();
}

void OrdersItemsIdentifyDlg::StartSearch()
{
    const auto text = [this](int field) { return GetFindFieldText(field); };
    std::unique_ptr<COrderItemIdentifiyObject> query;
    // The form decides the class of the query: a supplied family is looked for among families even
    // after the user has edited its fields.
    if (m_visibleForm == kSubjectForm)
        query = std::make_unique<COrderItemIdentifiySubject>(text(kLastName), text(kFirstName), text(kSubjectId),
                                                             text(kSubjectFolder), CString());
    else if (m_visibleForm == kFamilyForm)
        query = std::make_unique<COrderItemIdentifiyFamily>(text(kFamilyName), CString(), text(kFamilyId),
                                                            text(kFamilyFolder), CString());
    else
        query = std::make_unique<COrderItemIdentifiyFolder>(text(kFolderName), text(kFolderId), CString(), CString());
    // The query ends with this function while the search lives on in m_running, so the search must
    // not refer back to it.
    m_running = m_document->FindIdentifyCandidates(*query);
    // Begins a new merge and leaves the old rows in place. SearchStep then keeps those that turn
    // up again, which saves the list from flickering and losing its selection at each key stroke.
    m_found->reset();
    // A search that cannot run yields nothing: the previous item's candidates must not stay to be accepted.
    if (!m_running)
        m_found->setRowCount(0);
    QCoreApplication::postEvent(this, new QEvent(SearchStepEvent));
}

// Fetches one candidate per event and posts the next step, until the search is exhausted.
void OrdersItemsIdentifyDlg::SearchStep()
{
    // A step may arrive after its search was dropped. If a new search has replaced it, the
    // leftover step simply advances that one, as the event carries no data of its own.
    if (!m_running)
        return;
    if (!m_running->Next()) {
        m_running.reset();
        // Only now is it certain which old rows were not found again.
        m_found->RemoveRest();
        // A sole candidate becomes current, so that Return or F6 can accept it without a further
        // choice.
        if (m_found->rowCount() == 1)
            m_found->setCurrentCell(0, 0);
        return;
    }
    m_found->AddCandidate(*m_running);
    QCoreApplication::postEvent(this, new QEvent(SearchStepEvent));
}

// ---- Actions ----

void OrdersItemsIdentifyDlg::Store(int row, int status, const CObjectID &object)
{
    // The document is addressed by the item key kept in the hidden order cell, not by the row
    // number, which means nothing outside the table.
    m_document->IdentifyOrderItem(OrderCell(row)->itemKey, status, object);
}

// Turns a suggestion into an identification of the object already in the cell. The caller still
// has to call Store.
void OrdersItemsIdentifyDlg::ConfirmSuggestion(IdentifiedTableWidgetItem *cell)
{
    cell->status = kIdentified;
    cell->suggested = false;
    cell->Show(true, "IdentifyIdentified");
}

// As ConfirmSuggestion, but with an object from the found list or a newly created one. The object
// must be set before Show, which looks up its name.
void OrdersItemsIdentifyDlg::SetIdentified(IdentifiedTableWidgetItem *cell, const CObjectID &object)
{
    cell->status = kIdentified;
    cell->object = object;
    cell->Show(true, "IdentifyIdentified");
}

bool OrdersItemsIdentifyDlg::Ask(const QString &question)
{
    // No stands first in focus, so that a stray Return declines.
    return ui::MessageBox(this, question, windowTitle(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void OrdersItemsIdentifyDlg::CommonEnding()
{
    // After an action the work goes on at the next row not yet identified; if there is none below,
    // a beep sounds and the selection stays.
    MoveToNextRow(true);
    PostUpdateControls();
    m_items->setFocus();
}

void OrdersItemsIdentifyDlg::confirm()
{
    for (int row : SelectedRows()) {
        IdentifiedTableWidgetItem *cell = IdentifiedCell(row);
        // A multiple selection may include rows without a suggestion; they are left as they are.
        if (!cell->suggested)
            continue;
        ConfirmSuggestion(cell);
        Store(row, kIdentified, cell->object);
        // Comes after the status change, as the filter reads it: with "Identified" unchecked the
        // row now disappears.
        refilterItem(row);
    }
    CommonEnding();
}

void OrdersItemsIdentifyDlg::confirmAll()
{
    // Shift+F5 as the button: an empty list has nothing to confirm, so nothing is asked.
    if (m_items->rowCount() == 0 || !Ask(tr("Are you sure you want to confirm all?")))
        return;
    // Goes over all rows, including those hidden by a filter or a search.
    for (int row = 0; row < m_items->rowCount(); ++row) {
        IdentifiedTableWidgetItem *cell = IdentifiedCell(row);
        // defer() leaves the suggested flag set, so the status has to be tested as well for a
        // deferred row to be passed over.
        if (cell->status == kIdentified || !cell->suggested || cell->status == kDeferred)
            continue;
        ConfirmSuggestion(cell);
        Store(row, kIdentified, cell->object);
    }
    // One pass at the end is enough here, where confirm() filters row by row.
    refilterItems();
    CommonEnding();
}

void OrdersItemsIdentifyDlg::accept()
{
    const int found = m_found->currentRow();
    const int row = CurrentSelectedRow();
    // F6 and a double click get here without passing the button, so a missing row on either side
    // is tested again.
    if (found < 0 || row < 0)
        return;
    const CObjectID object = static_cast<const FoundTableWidgetItem *>(m_found->item(found, 0))->object;
    SetIdentified(IdentifiedCell(row), object);
    Store(row, kIdentified, object);
    refilterItem(row);
    // The next row becomes current, and itemSelected starts the search for it.
    gotoNextUnidentifiedItem();
    m_items->setFocus();
}

// Decides what Return means for the selected item. With nothing chosen in the found list it
// confirms a suggestion, if there is one. With a found object it accepts that, unless the
// suggestion names a different one.
void OrdersItemsIdentifyDlg::identify()
{
    const int row = CurrentSelectedRow();
    if (row < 0)
        return;
    const IdentifiedTableWidgetItem *cell = IdentifiedCell(row);
    const int found = m_found->currentRow();
    if (found < 0) {
        if (cell->suggested)
            confirm();
        return;
    }
    const CObjectID &object = static_cast<const FoundTableWidgetItem *>(m_found->item(found, 0))->object;
    // Suggestion A with found B could mean either, so nothing is changed and the user is sent to
    // Confirm or Accept. Suggestion A with found A goes on to accept.
    if (cell->suggested && object != cell->object) {
        ui::MessageBox(this,
                       tr("The entity you have found does not match what has been selected.\n\n"
                          "Click on Confirm to identify with the suggested entity or Accept for the found "
                          "entity."),
                       windowTitle(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    accept();
}

// Common part of defer and voided, which pass the only two statuses it has icons for.
void OrdersItemsIdentifyDlg::SetStatusOfSelected(int status)
{
    for (int row : SelectedRows()) {
        IdentifiedTableWidgetItem *cell = IdentifiedCell(row);
        cell->status = status;
        // Only the icon changes: the name and the suggested flag stay in the cell, while the
        // document receives an empty object.
        cell->ShowIcon(status == kDeferred ? "IdentifyDeferred" : "IdentifyVoided");
        Store(row, status, CObjectID());
        refilterItem(row);
    }
    CommonEnding();
}

void OrdersItemsIdentifyDlg::defer()
{
    SetStatusOfSelected(kDeferred);
}

void OrdersItemsIdentifyDlg::voided()
{
    SetStatusOfSelected(kVoided);
}

// Takes the identification back and looks at once for a new suggestion, as the pass started by
// LoadItems may long be over.
void OrdersItemsIdentifyDlg::unidentify()
{
    for (int row : SelectedRows()) {
        IdentifiedTableWidgetItem *cell = IdentifiedCell(row);
        cell->status = kNotIdentified;
        cell->object.id = CString();
        // Cleared before SuggestForRow, which sets it again only when it finds a unique match.
        cell->suggested = false;
        cell->Show(false, nullptr);
        SuggestForRow(row);
        // The document gets an empty object even if a new suggestion now stands in the cell, since
        // that still has to be confirmed.
        Store(row, kNotIdentified, CObjectID());
        refilterItem(row);
    }
    CommonEnding();
}

// Creates an object from the supplied data of each selected row and gives it to all open rows with
// the same signature, so that equal data leads to one object.
void OrdersItemsIdentifyDlg::create()
{
    const QList<int> selected = SelectedRows();
    if (selected.size() > 1 && !Ask(tr("Are you sure you want to create for all selected?")))
        return;
    // Hidden and identified rows are left out, both as a source and as a receiver of the new
    // object.
    const auto open = [this](int row) {
        return !m_items->isRowHidden(row) && IdentifiedCell(row)->status != kIdentified;
    };
    for (int row : selected) {
        // Tested again at each turn, because an earlier turn may have identified this row. Of
        // three selected rows with one signature only the first creates something; the other two
        // receive its object.
        if (!open(row))
            continue;
        const CObjectID made = CreateObjectForRow(row);
        // Nothing was created, so the row stays open and the next one is tried.
        if (made.type == kNoObject || made.id.IsEmpty())
            continue;
        const CString signature = SuppliedCell(row)->Supplied().GetSignature();
        // Runs over the whole table, so rows outside the selection are served too, and the source
        // row itself gets its object here.
        for (int other = 0; other < m_items->rowCount(); ++other) {
            if (!open(other) || SuppliedCell(other)->Supplied().GetSignature() != signature)
                continue;
            SetIdentified(IdentifiedCell(other), made);
            Store(other, kIdentified, made);
        }
    }
    if (CurrentSelectedRow() >= 0)
        refilterItem(CurrentSelectedRow());
    CommonEnding();
}

// Adds a folder, subject or family according to the supplied type and returns the new object, or
// an empty one for an identified row or another type.
CObjectID OrdersItemsIdentifyDlg::CreateObjectForRow(int row)
{
    if (row < 0 || IdentifiedCell(row)->status == kIdentified)
        return {};
    const COrderItemIdentifiyObject &supplied = SuppliedCell(row)->Supplied();
    CDetailsValues values;
    const auto setValue = [&values](const CDetailsFields &fields, int number, const CString &value) {
        // Fields are looked up by number, as the id belongs to the document's own field set; a
        // value without a field there is dropped.
        if (fields.ContainsNumber(number))
            values.Set(fields.LookupNumber(number).id, Variant(value));
    };
    switch (supplied.GetType()) {
    case kFolder: {
        const auto &folder = static_cast<const COrderItemIdentifiyFolder &>(supplied);
        setValue(*m_document->GetFolderDetailFields(), kIdDetail, folder.id);
        return CObjectID(kFolder, m_document->AddFolder(CString(), Trimmed(folder.name), values));
    }
    case kSubject: {
        const auto &subject = static_cast<const COrderItemIdentifiySubject &>(supplied);
        const CDetailsFields &fields = *m_document->GetItemDetailFields();
        setValue(fields, kIdDetail, subject.id);
        setValue(fields, kFirstNameDetail, subject.firstName);
        setValue(fields, kLastNameDetail, subject.lastName);
        // If the folder name is empty, unknown or ambiguous, the folder key passed here is empty.
        return CObjectID(kSubject, m_document->AddItem(FindFolderKeyByName(subject.folder), CString(), values));
    }
    case kFamily: {
        const auto &family = static_cast<const COrderItemIdentifiyFamily &>(supplied);
        setValue(*m_document->GetFamilyDetailFields(), kIdDetail, family.id);
        CString name = Trimmed(family.name);
        // Adds the members to the name: "Smith" with members "Ann, Bob" becomes "Smith (Ann,
        // Bob)".
        if (!family.members.IsEmpty())
            name += CString(" (") + family.members + CString(")");
        return CObjectID(kFamily, m_document->AddFamily(CString(), FindFolderKeyByName(family.folder), name, values));
    }
    default:
        return {};
    }
}

// Finds the folder whose name equals the trimmed name without regard to case, and answers an empty
// key unless exactly one does.
CString OrdersItemsIdentifyDlg::FindFolderKeyByName(const CString &name)
{
    const CString wanted = Trimmed(name);
    if (wanted.IsEmpty())
        return {};
    CString found;
    for (const CString &folder : m_document->GetFolders()) {
        if (m_document->GetFolderName(folder).CompareNoCase(wanted) != 0)
            continue;
        // A second hit makes the name ambiguous: with folders "5B" and "5b", asking for "5B" gives
        // no key rather than an arbitrary one.
        if (!found.IsEmpty())
            return {};
        found = folder;
    }
    return found;
}
