#pragma once
// "Row Names Setup": edits a copy of a set of row-naming rules in a modal Qt dialog.
#include "model/groups/rownames.h"

#include <QButtonGroup>
#include <QDialog>

class QCheckBox;
class QLineEdit;

class RowNamesDlg : public QDialog {
public:
    // Which optional rows the dialog shows.
    enum Flags { ShowOn = 0x1, ShowDelimiter = 0x2, ShowPrependAppend = 0x4 };

    RowNamesDlg(QWidget *parent, const RowNamesSettings &settings, int flags);

    // Shows the dialog over its parent, which is disabled meanwhile; true when OK was pressed, the
    // edited rules then being in Settings(). Rows not shown keep their values.
    virtual bool Run();
    const RowNamesSettings &Settings() const { return m_settings; }

private:
    void fill();
    void readBack();

    RowNamesSettings m_settings;
    int m_flags;
    QCheckBox *m_on;
    QButtonGroup m_naming;
    QButtonGroup m_order;
    QCheckBox *m_backNameOn;
    QLineEdit *m_backName;
    QCheckBox *m_frontNameOn;
    QLineEdit *m_frontName;
    QCheckBox *m_override1On;
    QLineEdit *m_override1Single;
    QCheckBox *m_override3On;
    QLineEdit *m_override3Middle;
    QLineEdit *m_replaceRow;
    QLineEdit *m_delimiter;
    QLineEdit *m_prepend;
    QLineEdit *m_append;
};
