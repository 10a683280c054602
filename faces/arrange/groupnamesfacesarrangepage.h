#pragma once
// The face-naming wizard's last page: Arrange and Reset buttons over a table of the name rows, one
// editable name per row. The table is refilled with the group rule's names whenever the model reports
// an arrangement, replacing names typed before; an edited name goes to the model's row names.
#include <QWizardPage>

class GroupNamesFacesModel;
class QTableWidget;

class GroupNamesFacesArrangePage : public QWizardPage {
    Q_OBJECT
public:
    // The model is the caller's and outlives the page.
    GroupNamesFacesArrangePage(GroupNamesFacesModel *model, QWidget *parent = nullptr);

signals:
    void arrange();
    void reset();

public slots:
    void facesArranged();
    void linesChanged(int row, int column);

private:
    // Gives the model's rows in use the names of the program's group row-naming rule.
    void makeRowNames();

    GroupNamesFacesModel *m_model;
    QTableWidget *m_lines;
};
