#pragma once
// CLUTsDlg (dialog 176 "Look Up Table (LUT) Editor"): edits a settings block's list of look-up tables.
// A grid lists the tables by name (edited in place), each row holding a copy of its entry; the image
// component's editor control beside it edits the table of the row shown. The editor's table goes
// back to its row before every row change, removal, move and OK. OK rebuilds the list in row order
// with the edited names and answers the shown row's id; Cancel leaves the list. An Enter that ends a
// name's edit is the editor's: it never presses OK.
#include "controls/grid/gridctrl.h"
#include "model/images/lutlist.h"
#include "platform/ui/dialogs/dialog.h"

#include <memory>
#include <vector>

class CLUTsDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 176;
    static constexpr UINT IDC_GRID = 2503;
    static constexpr UINT IDC_EDITOR = 2504;
    static constexpr UINT IDC_NEW = 2505;
    static constexpr UINT IDC_REMOVE = 2506;
    static constexpr UINT IDC_UP = 2507;
    static constexpr UINT IDC_DOWN = 2509;
    static constexpr int ColName = 1;

    // `output`: the owner's tables are used on output (export, print) rather than on import.
    // `selectId`: the id of the table shown first.
    CLUTsDlg(LUTList &list, bool output, const CString &selectId, QWidget *parent);

    static const ui::DialogTemplate &Template();
    // After OK: the id of the table shown then; empty when none was.
    const CString &GetResultId() const { return m_resultId; }
    CGridCtrl &Grid() { return m_grid; }
    ILutEditor *Editor() const { return m_editor.get(); }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // The entry a row holds; null for rows that are not list rows.
    LUTEntry *entryOf(int row) const;
    void addRow(std::unique_ptr<LUTEntry> entry);
    // Gives the editor's table back to the entry shown.
    void giveBack();
    void showFocusRow();
    void rowDeleted(int row);
    void updateControls();
    void add();
    void remove();
    void move(int by);

    LUTList &m_list;
    BYTE m_output;
    CString m_selectId;
    CString m_resultId;
    std::vector<std::unique_ptr<LUTEntry>> m_entries; // the rows' copies, owned here
    LUTEntry *m_shown = nullptr;                      // the entry whose table the editor shows
    ComPtr<ILutEditor> m_editor;
    CGridCtrl m_grid;
};
