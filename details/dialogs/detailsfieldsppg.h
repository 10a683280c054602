#pragma once
// CDetailsFieldsPpg (page template 503): one level's detail fields in a grid, a row per field with
// its name, type and special role, below a heading row. Fields defined outside the job (level 0 or
// 1) are read-only rows that stay in place. The rows are checked (no two names alike without regard
// to case, no special role twice) when the page is left, on OK and before the tags dialog opens.
#include "controls/grid/gridctrl.h"
#include "details/dialogs/detailsfieldsdlg.h"
#include "model/details/detailsfields.h"
#include "model/details/detailstags.h"

#include <vector>

class CDetailsFieldsPpg : public CDetailsFieldsDlg::CMyPropertyPage {
public:
    static constexpr UINT IDD = 503;
    static constexpr UINT IDC_GRID = 3001;
    static constexpr UINT IDC_ADD = 3002;
    static constexpr UINT IDC_REMOVE = 3003;
    static constexpr UINT IDC_UP = 3004;
    static constexpr UINT IDC_DOWN = 3005;
    static constexpr UINT IDC_AS_TAGS = 3032;

    // Grid columns after the fixed one.
    static constexpr int ColName = 1;
    static constexpr int ColType = 2;
    static constexpr int ColSpecial = 3;

    // The page captioned by string `captionId` edits `fields` (replaced on OK) and `tags` (null: the
    // level has none, and "As &tags ..." is hidden), offering the special roles `roles` in order.
    CDetailsFieldsPpg(CDetailsFieldsDlg &sheet, UINT captionId, std::vector<int> roles, CDetailsFields &fields,
                      CDetailsTags *tags);

    // Template 503 with the caption of string `captionId`.
    static const ui::DialogTemplate &Template(UINT captionId);

    CGridCtrl &Grid() { return m_grid; }
    // The list the rows make, identifiers carried over from the level's list; false, after telling
    // the user and putting the focus on the offending cell, for a duplicate name or special role.
    bool Validate(CDetailsFields &result);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    bool OnKillActive() override;
    // Replaces the level's list and tags with the page's.
    bool OnApply() override;

private:
    struct Moves {
        bool remove = false;
        bool up = false;
        bool down = false;
    };

    void setUpGrid();
    void appendRow(const CDetailsField &field);
    bool locked(int row) const;
    Moves moves() const;
    void refreshButtons();
    void add();
    void remove();
    void move(int by);
    void editTags();
    // Makes the cell the focus, tells the user string `message`, and answers false.
    bool refuse(int row, int col, UINT message);

    std::vector<int> m_roles;
    CDetailsFields &m_fields;
    CDetailsTags *m_tags;
    CDetailsTags m_tagCopy;
    CGridCtrl m_grid;
};
