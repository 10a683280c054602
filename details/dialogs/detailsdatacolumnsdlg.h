#pragma once
// DetailsDataColumnsDlg: chooses which kinds of column the details data pages show and in which
// order. It edits the program-wide details column list of the options (pairs of column kind and
// shown flag): the items are ticked or unticked and moved up or down as a block; OK replaces the
// list, Cancel leaves it untouched.
#include <QDialog>

class QListWidget;
class QPushButton;

class DetailsDataColumnsDlg : public QDialog {
    Q_OBJECT
public:
    // Made over `parent` (the calling page) and filled from the options' column list.
    explicit DetailsDataColumnsDlg(QWidget *parent);

    // Runs the dialog centred over the parent, which is disabled meanwhile; true when accepted
    // (the column list then holds the new order and ticks).
    bool Run();

    QListWidget *List() const { return m_list; }
    QPushButton *UpButton() const { return m_up; }
    QPushButton *DownButton() const { return m_down; }

public slots:
    // Enables the arrows: up unless the top row is selected, down unless the bottom one is.
    void reset();
    // Moves the selected items, as one block, one row above the former top.
    void moveUp();
    // Moves the selected items, as one block, one row below the former bottom.
    void moveDown();
    // Makes the items in their order the options' column list, then accepts.
    void accept() override;

private:
    // Takes the selected items out in `order` and inserts them from row `row` on, stepping by
    // `step`; keeps the current item and the selection.
    void moveSelection(bool ascending, int firstRow, int step);

    QListWidget *m_list;
    QPushButton *m_up;
    QPushButton *m_down;
};
