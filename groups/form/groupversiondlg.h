#pragma once
// CGroupVersionDlg (dialog 675): the details of groups or group versions - the page template, the
// names format, the exclusion from online ordering, and either the version's code and description
// or the group's subtype. It starts from the values the caller gives, keeps current values and
// flags of what the user touched, and changes no job data but the job's remembered template folder.
#include "controls/grid/buttonlistctl.h"
#include "controls/widgets/ownerctl.h"
#include "document/storagetypes.h"
#include "model/groups/group.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/com/unknown.h"

#include <map>

class CTemplateSet;
class CTheDocument;
struct IImage;

class CGroupVersionDlg : public ui::Dialog, public CButtonListCtlOwner {
public:
    static constexpr UINT IDD = 675;
    static constexpr UINT IDC_SUBTYPE_LABEL = 3142;
    static constexpr UINT IDC_SUBTYPE = 3143;
    static constexpr UINT IDC_CODE_LABEL = 3136;
    static constexpr UINT IDC_CODE = 3137;
    static constexpr UINT IDC_DESCRIPTION_LABEL = 3138;
    static constexpr UINT IDC_DESCRIPTION = 3139;
    static constexpr UINT IDC_TEMPLATES_LABEL = 1005;
    static constexpr UINT IDC_ALL = 1008;
    static constexpr UINT IDC_FOLDER = 1009;
    static constexpr UINT IDC_FOLDERS = 1004;
    static constexpr UINT IDC_PAGES = 3134;
    static constexpr UINT IDC_PREVIEW = 3343;
    static constexpr UINT IDC_NAME_FORMAT = 3140;
    static constexpr UINT IDC_EXCLUDE = 3141;

    // Modes: a new version, details with a version among the items, details of groups only.
    enum Mode : int { NewVersion = 0, VersionDetails = 1, GroupDetails = 2 };

    // Change flags: which current values the user touched.
    static constexpr UINT kCodeChanged = 0x01;
    static constexpr UINT kDescriptionChanged = 0x02;
    static constexpr UINT kLayoutChanged = 0x04;
    static constexpr UINT kNameFormatChanged = 0x08;
    static constexpr UINT kExcludeChanged = 0x10;
    static constexpr UINT kSubTypeChanged = 0x20;

    // The preview of the chosen template's first orientation.
    class CPreviewCtl : public COwnerCtl {
    public:
        // Holds the item (null: none) and repaints.
        void SetImage(const ComPtr<IImage> &item);
        const ComPtr<IImage> &GetImage() const { return m_item; }
        // Button face, then the item fitted and centred on white in a grey frame.
        void DrawCtl(CDC *dc, const CRect &client, const CRect &update) override;

    private:
        ComPtr<IImage> m_item;
    };

    CGroupVersionDlg(CTheDocument &document, const CGroupVersion &version, const DescriptionPair &group, int mode,
                     QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

    // After IDOK: the current values and the change flags.
    const CGroupVersion &GetVersion() const { return m_version; }
    const DescriptionPair &GetGroupValues() const { return m_group; }
    UINT GetChangeFlags() const { return m_flags; }

    // The template buttons: a click chooses the template, a double click then ends as OK does.
    void OnListSelect(CButtonListCtl &list, const CString &key) override;
    void OnListClick(CButtonListCtl &list) override;
    void OnListDblClick(CButtonListCtl &list) override;

    CButtonListCtl &Pages() { return m_pages; }
    CPreviewCtl &Preview() { return m_preview; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    CTemplateSet *templateSet() const;
    void fillTemplateFolders();
    void fillTemplates();
    void setPreview(const CString &key);
    void chooseTemplate(const CString &key);
    void updateOk();
    void onFilterChanged();
    void onFolderChosen();
    // Reads an edit into a current value and sets its flag, unless the dialog is filling its controls.
    void onEdit(UINT id, CString &value, UINT flag);

    CTheDocument &m_document;
    CGroupVersion m_version;
    DescriptionPair m_group;
    int m_mode;
    UINT m_flags = 0;
    int m_filter = 0; // the radio choice: 0 all templates, 1 the folder's
    bool m_loading = false;
    std::map<CString, int> m_folderIndexes; // folder path (case-sensitive) -> combo entry
    CButtonListCtl m_pages;
    CPreviewCtl m_preview;
};
