#pragma once
// CFolderSelectDlg (dialog 677, "Select Folder"): the user picks one folder of the open job from a
// tree built from the root down, each folder's children sorted by name; optionally a first item
// "[none]" stands for the root. OK (or a double click) takes the selected item; without one OK does
// nothing and is disabled.
#include "platform/ui/dialogs/dialog.h"

#include <QTreeWidget>

#include <map>

class CTheDocument;

class CFolderSelectDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 677;
    static constexpr UINT IDC_FOLDERS = 3016;

    // `folderId` is selected when the tree has it (the root: "[none]" with `offerNone`).
    CFolderSelectDlg(CTheDocument &doc, const CString &folderId, QWidget *parent = nullptr, bool offerNone = false);

    // After OK, the chosen folder; the root (empty) for "[none]". Before, the folder given.
    const CString &GetFolderId() const { return m_folderId; }

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // Every folder reached from the root by its children, each one once: a parent cycle in an
    // older job file neither hangs the walk nor shows a folder twice.
    void addFolders();
    QTreeWidgetItem *addItem(QTreeWidgetItem *parent, const CString &text, const CString &folderId);
    void updateOk();

    CTheDocument &m_doc;
    CString m_folderId;
    bool m_offerNone;
    QTreeWidget m_tree;
    std::vector<QIcon> m_images;
    std::map<CString, QTreeWidgetItem *> m_items;
    std::map<const QTreeWidgetItem *, CString> m_ids;
};
