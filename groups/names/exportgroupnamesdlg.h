#pragma once
// CExportGroupNamesDlg (dialog 688, "Export"): the folders whose groups the group names export
// writes, ticked in a tree under "All" (the job), and the extra exported items, one field name a
// line. Ticking an item ticks everything under it; unticking an item below "All" unticks "All" too,
// its other folders keeping their ticks. OK is enabled while a folder is ticked.
#include "model/objectid.h"
#include "platform/ui/dialogs/dialog.h"

#include <QTreeWidget>

#include <map>
#include <set>

class CTheDocument;

class CExportGroupNamesDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 688;
    static constexpr UINT IDC_FOLDERS = 3143;
    static constexpr UINT IDC_EXTRA = 3352;

    // `extra`: the extra items as the settings keep them, field names separated by TABs.
    CExportGroupNamesDlg(CTheDocument &doc, const CString &extra, QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

    // After OK: the ticked folders in the order of their ids, and the extra items TAB-separated.
    const std::set<CString, IdLess> &GetTicked() const { return m_ticked; }
    const CString &GetExtra() const { return m_extra; }
    // The tree item of a folder (the empty id: "All"); null for a folder the tree lacks.
    QTreeWidgetItem *ItemOf(const CString &folderId) const;
    // A click on the item's check box.
    void Toggle(QTreeWidgetItem *item);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    QTreeWidgetItem *addItem(QTreeWidgetItem *parent, const CString &text, const CString &folderId, int image);
    void addFolders(QTreeWidgetItem *root);
    void setTick(QTreeWidgetItem *item, bool ticked);
    void updateOk();

    CTheDocument &m_doc;
    CString m_extra;
    QTreeWidget m_tree;
    std::vector<QIcon> m_images;
    std::set<CString, IdLess> m_ticked;
    std::map<CString, QTreeWidgetItem *, IdLess> m_items;
    std::map<const QTreeWidgetItem *, CString> m_ids;
    bool m_changing = false;
};
