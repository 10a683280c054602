/*
 * Declares a modal Qt dialog that pairs a table of order items with find forms and a table of
 * found objects. Long work is cut into steps: suggestions and searches are driven by events the
 * dialog posts to itself, so the interface can respond between steps. What must survive from one
 * step to the next therefore lives in members, such as m_suggestCursor and m_running.
 * RegisterEventTypes has to run before a dialog posts or compares its event types.
 */
#pragma once
// The dialog that ties the items of the job's orders to the job's subjects, families and folders:
// every item with the identification its orderer supplied, a suggestion where exactly one job object
// matches, a search of the job for candidates, and the actions that record each item's outcome in
// the job at once (identified, deferred, voided or not identified).
#include "model/objectid.h"
#include "platform/text/cstring.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTableWidget>

#include <map>
#include <memory>
#include <vector>

class CTheDocument;
class COrderItemIdentifiyObject;
class COrderItemIdentifyIterator;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedLayout;

// The two slots take no argument, so a signal carrying unrelated data, such as edited text, can
// still tick or clear the box. As setChecked emits toggled only on a real change, repeating a call
// is silent.
class OrdersItemsIdentifyDlgFindCheckbox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

public slots:
    void setCheckedTrue() { setChecked(true); }
    void setCheckedFalse() { setChecked(false); }
};

// Adds no behaviour; Q_OBJECT gives it a meta-object of its own, so qobject_cast and style sheets
// can tell these fields from a plain QLineEdit.
class OrdersItemsIdentifyDlgFindLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

class OrdersItemsIdentifyDlg : public QDialog {
    Q_OBJECT
public:
    class ItemsTableWidget;
    class FoundTableWidget;
    class OrderTableWidgetItem;
    class FoundTableWidgetItem;
    class ContactTableWidgetItem;
    class ObjectTableWidgetItem;
    class IdentifiedTableWidgetItem;

    // The posted event types, registered once at program start.
    static void RegisterEventTypes();
    // These are variables, not constants, because Qt hands out the numbers at run time. They
    // cannot be case labels in a switch and must be compared with if.
    static QEvent::Type UpdateControlsEvent;
    static QEvent::Type SuggestStepEvent;
    static QEvent::Type SearchStepEvent;

    OrdersItemsIdentifyDlg(CTheDocument *document, QWidget *parent);
    ~OrdersItemsIdentifyDlg() override;

    // Runs the dialog with `parent` disabled meanwhile.
    int RunModal();
    int exec() override;

    // The selected rows of the items table that are not hidden, in ascending order.
    QList<int> SelectedRows() const;
    // The current row when selected, else the only selected row, else -1.
    int CurrentSelectedRow() const;

public slots:
    void searchItems(const QString &text);
    void searchItemsClear();
    void refilterItem(int row);
    void refilterItems();
    void subjectItemsOnly();
    void familyItemsOnly();
    void folderItemsOnly();
    void gotoNextItem();
    void gotoPreviousItem();
    void gotoNextUnidentifiedItem();
    void gotoPreviousUnidentifiedItem();
    void nextFound();
    void previousFound();
    // The parameters match QTableWidget::currentCellChanged, which passes -1 for a row or column
    // when there is no current or previous cell, so check row before using it.
    void itemSelected(int row, int column, int previousRow, int previousColumn);
    void foundSelected(int row);
    void findChanged();
    void confirmAll();
    void confirm();
    void defer();
    void voided();
    void unidentify();
    // QDialog::accept is virtual, so calls through a QDialog pointer arrive here too. The base
    // behaviour, closing with the Accepted result, happens only if the override calls it.
    void accept() override;
    void create();
    void identify();
    void resetState();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The pointers have no default. Looking up an unknown number in m_findFields with operator[]
    // would insert an entry with null pointers, so use find or at.
    struct FindField {
        QString kind;
        OrdersItemsIdentifyDlgFindCheckbox *check;
        OrdersItemsIdentifyDlgFindLineEdit *edit;
    };
    // A default-constructed Match means no match; read object only when found is true.
    struct Match {
        bool found = false;
        CObjectID object;
    };

    QWidget *CreateItemsPane();
    QWidget *CreateFindPane();
    QSplitter *CreateFindForm(const QString &kind, int firstField, const std::vector<QString> &labels);
    void Connect();
    void RestoreSettings();
    void SaveSettings();
    void UpdateControls();
    void PostUpdateControls();

    void MoveToNextRow(bool unidentifiedOnly);
    void MoveToPreviousRow(bool unidentifiedOnly);
    void MoveToFound(int step);
    void SelectItemsRow(int row);
    bool IsFindWidget(QObject *object) const;

    void LoadItems();
    void SuggestStep();
    void SuggestForRow(int row);
    Match SuggestSubject(const COrderItemIdentifiyObject &supplied);
    Match SuggestFamily(const COrderItemIdentifiyObject &supplied);
    Match SuggestFolder(const COrderItemIdentifiyObject &supplied);
    Match FirstUniqueMatch(const std::vector<std::unique_ptr<COrderItemIdentifiyObject>> &queries);
    // Takes ownership of the iterator, which is gone when the call ends. Being static, it cannot
    // disturb the search held in m_running.
    static Match TakeUniqueMatch(std::unique_ptr<COrderItemIdentifyIterator> search);
    void FillFindFields(const COrderItemIdentifiyObject &supplied);
    CString GetFindFieldText(int field) const;
    void StartSearch();
    void SearchStep();

    void ConfirmSuggestion(IdentifiedTableWidgetItem *cell);
    void SetIdentified(IdentifiedTableWidgetItem *cell, const CObjectID &object);
    void Store(int row, int status, const CObjectID &object);
    void SetStatusOfSelected(int status);
    void CommonEnding();
    // A Yes/No question under the dialog's title; true for Yes.
    bool Ask(const QString &question);
    CObjectID CreateObjectForRow(int row);
    CString FindFolderKeyByName(const CString &name);

    OrderTableWidgetItem *OrderCell(int row) const;
    ObjectTableWidgetItem *SuppliedCell(int row) const;
    IdentifiedTableWidgetItem *IdentifiedCell(int row) const;

    QSettings m_settings;
    CTheDocument *m_document;
    QSplitter *m_mainSplitter = nullptr;
    QCheckBox *m_showUnidentified = nullptr;
    QCheckBox *m_showDeferred = nullptr;
    QCheckBox *m_showVoided = nullptr;
    QCheckBox *m_showIdentified = nullptr;
    QCheckBox *m_subjectsOnly = nullptr;
    QCheckBox *m_familiesOnly = nullptr;
    QCheckBox *m_foldersOnly = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QPushButton *m_searchClear = nullptr;
    ItemsTableWidget *m_items = nullptr;
    QLabel *m_contactLine = nullptr;
    QLabel *m_orderLine = nullptr;
    QStackedLayout *m_findForms = nullptr;
    FoundTableWidget *m_found = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_confirmAll = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_defer = nullptr;
    QPushButton *m_void = nullptr;
    QPushButton *m_unidentify = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_done = nullptr;
    int m_suggestCursor = 0;
    int m_visibleForm = 0;
    bool m_searchActive = false;
    std::map<int, FindField> m_findFields;
    std::map<QString, QSplitter *> m_findFormSplitters;
    // Holds at most one search, and assigning another destroys the previous one. The iterator type
    // is only forward declared here, so the destructor must be defined where that type is
    // complete. Declared last, it is destroyed before the other members and before QDialog deletes
    // the child widgets.
    std::unique_ptr<COrderItemIdentifyIterator> m_running;
};
