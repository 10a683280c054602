#pragma once
// A chosen printer as the program keeps it: its name, its driver settings (none until fetched) and
// the colour profile to use with it (empty: the printer's own).
#include "platform/text/cstring.h"
#include "platform/printing/devmode.h"

#include <optional>

class QWidget;

class PrinterChoice {
public:
    PrinterChoice() = default;
    explicit PrinterChoice(const CString &name) : m_name(name) {}

    const CString &GetName() const { return m_name; }
    // The driver settings; null when there are none.
    DEVMODE *GetDevMode() { return m_devMode ? &*m_devMode : nullptr; }
    const DEVMODE *GetDevMode() const { return m_devMode ? &*m_devMode : nullptr; }

    // Fetches the printer's settings: with `withDialog` the user edits them (starting from the
    // current ones, else the printer's defaults), otherwise the current ones are kept or the
    // defaults taken. Answers IDOK (1), the new settings then replacing the old, or IDCANCEL (2)
    // when cancelled or when the printer cannot be opened, the settings left as they were.
    int UpdateDevMode(QWidget *parent, bool withDialog);
    // Whether the printer's driver name contains "(Z)", the mark of a driver that prints to files;
    // false when the printer cannot be opened.
    bool IsFileDriver() const;

    // The chosen profile; else the printer's own (a name relative to the colour directory when it
    // lies there, else its path); empty without a printer or when the printer names none.
    CString GetProfileName() const;
    void SetProfileName(const CString &profile) { m_profile = profile; }
    void ClearProfileName() { m_profile.Empty(); }

    // The settings values prefix + "Name", prefix + "DevMode" and prefix + "ICMProfile" of
    // `section`. A "DevMode" value that is missing, empty or not a whole record this program wrote
    // reads as no settings, which are fetched when the printer is next opened.
    void Load(const CString &section, const CString &prefix);
    // Writes the name and the settings (an empty value when there are none); writes the profile,
    // or deletes its value when the profile is empty.
    void Save(const CString &section, const CString &prefix) const;

private:
    CString m_name;
    std::optional<DEVMODE> m_devMode;
    CString m_profile;
};
