#pragma once
// CQueueStatisticsDlg (dialog 192 "Queue Statistics"): the counts of the current queue or of all
// queues per description, price code, size code or unit (see CountQueuePages) in a grid, recounted
// whenever a choice changes, and their export to a text file. Both choices and the folder of the
// last export live in the program options ("Queue Statistics": "GroupBy", "All", "ExportPath").
#include "controls/grid/gridctrl.h"
#include "packs/queues/queuestatistics.h"
#include "platform/ui/dialogs/dialog.h"

class CTheDocument;

class CQueueStatisticsDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 192;
    static constexpr UINT IDC_GRID = 2700;
    static constexpr UINT IDC_BY_DESCRIPTION = 3370;
    static constexpr UINT IDC_BY_PRICE_CODE = 3371;
    static constexpr UINT IDC_BY_SIZE_CODE = 3378;
    static constexpr UINT IDC_BY_UNIT = 3380;
    static constexpr UINT IDC_SELECTED_QUEUE = 3373;
    static constexpr UINT IDC_ALL_QUEUES = 3374;
    static constexpr UINT IDC_EXPORT = 3372;

    // Grid columns.
    enum Column { ColGroup, ColTotal, ColUnprinted, ColHeld, ColumnCount };

    CQueueStatisticsDlg(CTheDocument &document, const CString &queueKey, QWidget *parent);

    static const ui::DialogTemplate &Template();
    CGridCtrl &Grid() { return m_grid; }
    const QueueStatistics &Table() const { return m_table; }

    // The export of control 3372 to `path` (what the save dialog's choice leads to); the file's
    // failures pass on.
    void ExportTo(const CString &path);

protected:
    // Sets up the grid and counts by the options' choices; a failure there is reported, leaving the
    // radio buttons unset and asking for no default focus.
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;

private:
    void setUpGrid();
    void recount();
    void fillGrid();
    // Radio clicks: the choices into the options, then a recount; errors go to the error boxes.
    void choiceChanged();
    void exportClicked();

    CTheDocument &m_document;
    CString m_queueKey;
    CGridCtrl m_grid;
    int m_groupBy = -1;
    int m_queues = -1; // 0 the selected queue, 1 all queues
    QueueStatistics m_table;
};

// Runs the dialog over the main window on the document's selected queue (command 33116).
void RunQueueStatistics(CTheDocument &document);
