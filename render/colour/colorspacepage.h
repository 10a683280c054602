#pragma once
// CColorManagementBitmapsPpg: the "Bitmaps" page of the colour-management sheet, which chooses the
// colour space of the open job's bitmaps: None, a built-in space, the profile the job stores, an
// installed RGB input, colour-space or monitor profile, or an RGB profile file loaded from anywhere.
// Under the list: the choice's information and path, and a status line with "Set Default", which
// makes the choice the default space of new jobs at once.
#include "render/colour/profilelistpage.h"

#include <QRect>

class CTheDocument;
struct ColorManagementSettings;

// One line of the list: `kind` -1 None, -2 a profile, 1 to 9 a built-in space, 0 a separator (no
// description) or the load command; for None and built-in spaces `desc` is the shown name. The
// job's stored profile has kind -2 and no path.
struct ColorSpaceEntry : PrinterProfileEntry {
    int kind = 0;
};

constexpr UINT IDD_CM_BITMAPS = 658;
constexpr UINT IDC_CM_ICON = 3307;
constexpr UINT IDC_CM_SPACES = 3308;
constexpr UINT IDC_CM_SET_DEFAULT = 3312;

class CColorManagementBitmapsPpg : public CProfileEntriesPage<ColorSpaceEntry> {
public:
    // `settings` is the record "Set Default" changes; `key` the document colour-space key.
    explicit CColorManagementBitmapsPpg(ColorManagementSettings &settings, int key = -1);

    // Reads the job's colour space; false, with nothing selectable, when it cannot be read.
    bool LoadFromDocument(CTheDocument &document);
    // None, the nine spaces, a separator, the job's profile and a separator when it has one, the
    // installed RGB profiles that pass and a separator when there are any, "Load...". False when an
    // insertion was refused or the profiles cannot be listed.
    bool FillList();
    // Adds the profile at `path` (kind -2) at `index`: its position or an error code.
    int AddProfile(int index, const CString &path, bool anyDeviceClass, bool noCheck);
    // Selects the first entry of `kind` (and for kind -2 of `path`); a profile not listed is added
    // before "Load...". Its position or an error code.
    int SelectEntry(int kind, const CString &path, bool anyDeviceClass, bool noCheck);
    void UpdateStatus() override;

    const ColorSpaceEntry &Current() const { return m_current; }
    bool LoadFailed() const { return m_loadFailed; }

    // What OnApply found: whether the choice changed, its kind and path.
    bool changed = false;
    int chosenKind = 0;
    CString chosenPath;

protected:
    bool OnInitDialog() override;
    bool OnApply() override;

    bool isSeparator(int index) const override;
    bool isLoadCommand(int index) const override;
    bool drawsText(int index) const override;
    int selectBrowsed(const CString &path) override;
    void showEntryInfo(int index) override;

private:
    void setDefault();
    // Takes the profile at `path` (kind -2) and its texts into `entry`: 0 or an error code.
    int readProfileEntry(const CString &path, bool anyDeviceClass, bool noCheck, ColorSpaceEntry &entry) const;

    ColorManagementSettings &m_settings;
    int m_key;
    bool m_loadFailed = false;
    ColorSpaceEntry m_current;
    QRect m_textRect;
    QRect m_iconRect;
};

// Sets the page's information text for `entry`: None's and the built-in spaces' explanations, a
// profile's copyright text, else nothing.
void ShowColorSpaceInfo(CColorManagementBitmapsPpg &page, const ColorSpaceEntry &entry);
