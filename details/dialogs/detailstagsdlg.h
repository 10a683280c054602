#pragma once
// CDetailsTagsDlg (dialog 543, "Details Tag Text"): edits the identifying text of one level's tag
// record, plain text and "@<field>" markers; the fields of the level are offered for insertion
// from the "Insert field:" picture. OK changes that text alone; Cancel changes nothing.
#include "model/details/detailsfields.h"
#include "model/details/detailstags.h"
#include "platform/ui/dialogs/dialog.h"

class CDetailsTagsDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 543;
    static constexpr UINT IDC_TEXT = 3102;
    static constexpr UINT IDC_USE_DEFAULT = 3103;
    static constexpr UINT IDC_SPECIFIC = 3104;
    static constexpr UINT IDC_INSERT_FIELD = 3031;

    // `fields` may be null: nothing is offered for insertion.
    CDetailsTagsDlg(CDetailsTags &tags, const CDetailsFields *fields, QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

    // The entry of the record that holds the identifying text.
    static constexpr int kIdentifyingEntry = 1;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // With the focus in the text box: a menu of the fields at `screenPos`; the chosen one's marker
    // replaces the selection, undoably.
    void insertField(const QPoint &screenPos);

    CDetailsTags &m_tags;
    const CDetailsFields *m_fields;
    CString m_text;
    int m_choice = 1; // "Specific"
};
