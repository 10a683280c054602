/*
 * Keeps one printer's name, driver settings and colour profile, and moves them between the printer
 * backend and the program's profile store. Whatever concerns the driver is asked of the backend by
 * printer name at each call; only the settings are held here. UpdateDevMode fills them from the
 * backend, Load and Save carry them as a binary block beside the two texts. Load and Save must be
 * given the same section and prefix to find each other's values.
 */
#include "print/printerchoice.h"

#include "platform/colour/colourdirectory.h"
#include "platform/printing/printers.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"

#include <QDir>

#include <memory>

namespace {

// The mark by which a driver says that it prints to files.
constexpr char16_t kFileDriverMark[] = u"(Z)";

// A path inside the colour directory as its name there; any other path as it is.
QString colourDirectoryName(const QString &path)
{
    // The trailing slash keeps a sibling out: with the folder "/c/colour", "/c/colour2/a.icc" does
    // not count as inside, while "/c/colour/lab/a.icc" becomes "lab/a.icc".
    const QString folder = QDir::cleanPath(ColourDirectory()) + QLatin1Char('/');
    const QString clean = QDir::cleanPath(path);
    return clean.startsWith(folder) ? clean.mid(folder.size()) : path;
}

} // namespace

int PrinterChoice::UpdateDevMode(QWidget *parent, bool withDialog)
{
    PrinterBackend &backend = GetPrinterBackend();
    const QString name = m_name.qstring();
    // The settings to start from: the current ones, else the printer's defaults.
    std::optional<DEVMODE> settings = m_devMode ? m_devMode : backend.DefaultSettings(name);
    // The driver name is asked for even when settings are held, because it tells whether the
    // printer can still be opened.
    if (!settings || !backend.DriverName(name))
        return IDCANCEL;
    // The dialog edits the local copy, so a cancel leaves m_devMode untouched.
    if (withDialog && backend.EditSettings(parent, name, *settings) != IDOK)
        return IDCANCEL;
    m_devMode = std::move(settings);
    return IDOK;
}

bool PrinterChoice::IsFileDriver() const
{
    const std::optional<QString> driver = GetPrinterBackend().DriverName(m_name.qstring());
    return driver && driver->contains(QString::fromUtf16(kFileDriverMark));
}

CString PrinterChoice::GetProfileName() const
{
    if (!m_profile.IsEmpty())
        return m_profile;
    if (m_name.IsEmpty())
        return CString();
    const QString file = GetPrinterBackend().ProfileFile(m_name.qstring());
    return file.isEmpty() ? CString() : CString(colourDirectoryName(file));
}

void PrinterChoice::Load(const CString &section, const CString &prefix)
{
    m_name = GetProfileString(section.GetString(), (prefix + u"Name").GetString(), u"");
    // Cleared first, so that the former printer's settings cannot stay under the new name when no
    // block is stored.
    m_devMode.reset();
    BYTE *data = nullptr;
    UINT bytes = 0;
    if (GetProfileBinary(section.GetString(), (prefix + u"DevMode").GetString(), &data, &bytes)) {
        const std::unique_ptr<BYTE[]> owned(data);
        m_devMode = DEVMODE::Read(QByteArray(reinterpret_cast<const char *>(data), int(bytes)));
    }
    m_profile = GetProfileString(section.GetString(), (prefix + u"ICMProfile").GetString(), u"");
}

void PrinterChoice::Save(const CString &section, const CString &prefix) const
{
    WriteProfileString(section.GetString(), (prefix + u"Name").GetString(), m_name.GetString());
    const QByteArray block = m_devMode ? m_devMode->Store() : QByteArray();
    WriteProfileBinary(section.GetString(), (prefix + u"DevMode").GetString(),
                       reinterpret_cast<const BYTE *>(block.constData()), UINT(block.size()));
    WriteProfileString(section.GetString(), (prefix + u"ICMProfile").GetString(),
                       m_profile.IsEmpty() ? nullptr : m_profile.GetString());
}
