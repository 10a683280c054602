#pragma once
// CColorManagementPrinterPpg: the "Printer" page, which chooses the ICC profile of the current print
// output: a profile associated with the printer (printer output), an installed printer, colour-space
// or monitor profile (other outputs), or any profile file loaded from anywhere. It serves the
// colour-management sheet and, alone in a sheet captioned "Color Management", the print setup,
// which reads GetProfile() after OK.
#include "platform/printing/devmode.h"
#include "render/colour/profilelistpage.h"

#include <optional>

constexpr UINT IDD_CM_PRINTER = 659;
constexpr UINT IDC_CM_HEADING = 3304;
constexpr UINT IDC_CM_HEADING_LINE = 3305;
constexpr UINT IDC_CM_PROFILES = 3311;

class CColorManagementPrinterPpg : public CProfileEntriesPage<PrinterProfileEntry> {
public:
    CColorManagementPrinterPpg();

    // The output (print settings' output type), its printer's name and settings (copied whole;
    // null for none) and the current profile. Always true.
    bool SetOutput(int output, const CString &printerName, const DEVMODE *devMode, const CString &profile);
    // The chosen profile (the given one until the page applies).
    const CString &GetProfile() const { return m_profile; }
    int GetOutput() const { return m_output; }
    const CString &GetPrinterName() const { return m_printerName; }
    const std::optional<DEVMODE> &GetDevMode() const { return m_devMode; }

    // Under a wait cursor: the printer's profiles (printer output) or every installed profile, those
    // that pass, a separator when any did, "Load...", then `profile` selected (added unchecked before
    // "Load..." when missing). False when "Load..." could not be inserted or nothing could be listed.
    bool FillList(const CString &profile);
    // Adds the profile at `path` at `index`: its position or an error code.
    int AddProfile(int index, const CString &path, bool anyDeviceClass, bool noCheck);
    // Selects the entry of `path`, adding it before "Load..." when missing.
    int SelectEntry(const CString &path, bool anyDeviceClass, bool noCheck);

protected:
    bool OnInitDialog() override;
    // The chosen profile becomes GetProfile(). In the colour-management sheet its apply; alone, an
    // empty profile is refused with a box.
    bool OnApply() override;

    bool isSeparator(int index) const override;
    bool isLoadCommand(int index) const override;
    int selectBrowsed(const CString &path) override;
    void showEntryInfo(int index) override;

private:
    void setHeading();

    CString m_profile;
    int m_output = -1;
    CString m_printerName;
    std::optional<DEVMODE> m_devMode;
};
