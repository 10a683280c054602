#pragma once
// CTemplatePathsDlg (dialog 727, "Template Paths"): a workspace's template folders, one per row of
// a grid with New, Remove, the folder browser ("...") and the Up and Down buttons. The text comes in
// split at tab characters, each folder trimmed of blanks; OK joins the rows with tabs, empty rows
// too.
#include "app/optionspages.h"
#include "platform/ui/dialogs/dialog.h"

class CTemplatePathsDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 727;
    static constexpr UINT IDC_GRID = 3528;
    static constexpr UINT IDC_NEW = 3529;
    static constexpr UINT IDC_REMOVE = 3530;
    static constexpr UINT IDC_BROWSE = 3531;
    static constexpr UINT IDC_UP = 3532;
    static constexpr UINT IDC_DOWN = 3533;

    // `templates`: the folders separated by tabs; on OK the rows joined by tabs, empty rows too.
    CTemplatePathsDlg(CString &templates, QWidget *parent);

    static const ui::DialogTemplate &Template();
    CGridCtrl &Grid() { return m_editor.Grid(); }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CString &m_templates;
    TextListEditor m_editor;
};

// Folders as a workspace keeps them: joined with tab characters, empty ones included.
CString JoinTemplateFolders(const std::vector<CString> &folders);
