#pragma once
// CItemsDetailsImportSetupDlg (dialog 621): edits the details import settings. The file layout
// (fixed columns or delimited fields), how existing subjects are found and updated, how group names
// are formed, image matching and which image settings are taken, order import, and a grid of where
// each kind of value sits in a line: fixed rows, then one row per subject detail field of the open
// job, then "Label". The enabling rules are applied again after every click; OK writes the controls
// into the settings record (choices out of range become 0), Cancel leaves it untouched.
#include "controls/grid/gridctrl.h"
#include "controls/widgets/menulist.h"
#include "document/importexport/detailsimportsettings.h"
#include "model/details/detailsfields.h"
#include "platform/ui/dialogs/dialog.h"

class CTheDocument;

class CItemsDetailsImportSetupDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 621;
    static constexpr UINT IDC_FIXED = 2001;
    static constexpr UINT IDC_DELIMITED = 2002;
    static constexpr UINT IDC_DELIMITER = 2003;
    static constexpr UINT IDC_BY_TAB = 2004;
    static constexpr UINT IDC_BY_CHARACTER = 2005;
    static constexpr UINT IDC_SKIP_FIRST_LINE = 2006;
    static constexpr UINT IDC_GRID = 3126;
    static constexpr UINT IDC_LEAVE_EXISTING = 3129; // heads the details-mode radios 3129..3132
    static constexpr UINT IDC_MATCH_IMAGES = 3149;
    static constexpr UINT IDC_UNIQUE_FIELD = 3150;
    static constexpr UINT IDC_IMAGE_ID_TEXT = 3151;
    static constexpr UINT IDC_IMAGE_NUMBER = 3152; // heads the image-id kind radios 3152, 3153, 3514
    static constexpr UINT IDC_IMAGE_TAG = 3153;
    static constexpr UINT IDC_GROUPS_OFF = 3156;     // heads the group-name radios 3156, 3158, 3159
    static constexpr UINT IDC_MATCH_BY_ORDER = 3239; // heads the match-by radios 3239, 3240
    static constexpr UINT IDC_MATCH_BY_ID = 3240;
    static constexpr UINT IDC_GROUP_FOLDER_NAME = 3422;
    static constexpr UINT IDC_GROUP_ROW_NAME = 3423;
    static constexpr UINT IDC_IMAGE_SEQUENCE = 3514;
    static constexpr UINT IDC_SET_POSE = 3515;
    static constexpr UINT IDC_SET_PRIMARY = 3516;
    static constexpr UINT IDC_IMPORT_ORDER = 3522;
    static constexpr UINT IDC_SET_CROPPING = 3709;
    static constexpr UINT IDC_SET_CORRECTIONS = 3710;
    static constexpr UINT IDC_SET_MASK = 3799;
    static constexpr UINT IDC_SET_BACKGROUND = 3818;

    // Grid rows: the header, then 20 fixed rows from "Folder" to "Order", then one per field.
    static constexpr int kFirstFieldRow = 21;
    // Column 0 of "Folder" and "Label" (light grey).
    static constexpr COLORREF kMarkedRowColour = 14737632;

    // The field rows and list entries are the subject detail fields of `doc`'s open job.
    CItemsDetailsImportSetupDlg(CTheDocument &doc, QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();
    CGridCtrl &Grid() { return m_grid; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    void fillGrid(const DetailsImportSettings &settings);
    void fillUniqueList(const DetailsImportSettings &settings);
    // Re-reads the controls and enables, shows and greys what they allow.
    void applyRules();
    void showColumns();
    void greyRow(int row, bool enabled);
    void writeRow(int row, const ColumnPosition &position);
    ColumnPosition readRow(int row) const;
    int labelRow() const { return kFirstFieldRow + m_fields.GetCount(); }

    CDetailsFields m_fields;
    CGridCtrl m_grid;
    CMenuList m_unique;
    int m_nameWidth = 0; // column 0 sized to its names
    // Exchanged with the controls (check boxes and radio indexes).
    int m_fileType = 1;
    int m_byCharacter = 1; // 0 by TAB, 1 by the character in the edit
    CString m_delimiter;
    int m_skipFirstLine = 0;
    int m_uniqueItem = 0; // 0 none, 1 the key, n + 2 the n-th field
    int m_different = 0;
    int m_formGroup = 0;
    int m_formGroupNamed = 0;
    int m_formGroupRowNames = 0;
    int m_matchImages = 0;
    int m_matchBy = 0;
    int m_matchImage = 0;
    int m_importOrder = 0;
    int m_set[6] = {}; // pose, primary, background, cropping, corrections, mask
    // The flags without a control, carried through.
    bool m_chromakey = false, m_chromaProtect = false, m_retouch = false;
};
