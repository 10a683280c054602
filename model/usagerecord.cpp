/*
 * Fills, stores and compares the record of who saved a job file and with which program. Write and
 * Read handle the same fields in the same order, so a change to one needs the other. Build gathers
 * its parts separately, and one that can't be found doesn't stop the rest.
 */
#include "model/usagerecord.h"

#include "model/versioninfo.h"
#include "platform/text/datetime.h"
#include "platform/ui/strings.h"

#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

void CUsageRecord::Write(Archive &ar) const
{
    ar.WriteSchema(0x0100);
    ar.WriteString(applicationTitle);
    ar.WriteString(buildText);
    ar.WriteDword(reserved);
    ar.WriteString(user);
    ar.WriteString(computer);
    ar.WriteQword(time);
    ar.Write(reservedBytes.data(), ULONG(reservedBytes.size()));
}

void CUsageRecord::Read(Archive &ar)
{
    ar.ReadKnownSchema(1, "documentfile", __LINE__);
    ar.ReadString(applicationTitle);
    ar.ReadString(buildText);
    ar.ReadDword(reserved);
    ar.ReadString(user);
    ar.ReadString(computer);
    ar.ReadQword(time);
    // Zeroed first, so that a short read leaves zeros and not old bytes at the end.
    reservedBytes.fill(0);
    ar.Read(reservedBytes.data(), ULONG(reservedBytes.size())); // a short read here is not an error
    empty = false;
}

// Includes the empty mark, so a cleared record that is written and read back no longer equals the
// original.
bool operator==(const CUsageRecord &a, const CUsageRecord &b)
{
    return a.applicationTitle == b.applicationTitle && a.buildText == b.buildText && a.reserved == b.reserved &&
           a.user == b.user && a.computer == b.computer && a.time == b.time && a.reservedBytes == b.reservedBytes &&
           a.empty == b.empty;
}

void CUsageRecord::Build()
{
    applicationTitle = ui::LoadString(ui::IDS_APPLICATION_TITLE);
    CVersionInfo version;
    // The link is resolved to the real path of the running program.
    if (version.Load(CString(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()))) {
        // A private build is told by computer, user and date joined with commas, any other by its
        // product version.
        buildText = (version.GetFileFlags() & VersionBlock::kPrivateBuild)
                        ? version.GetString(u"BuildComputer") + u"," + version.GetString(u"BuildUser") + u"," +
                              version.GetString(u"BuildDate")
                        : version.GetString(u"ProductVersion");
    }
    // The whole host name: names longer than 15 characters are common here.
    computer = QSysInfo::machineHostName();
    // Goes by the effective user; the USER variable serves only when the account has no entry.
    const passwd *account = getpwuid(geteuid());
    user = account && account->pw_name ? CString(account->pw_name) : CString(qEnvironmentVariable("USER"));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Cuts the time to whole seconds.
    now.wMilliseconds = 0;
    DATE date = 0;
    time = SystemTimeToVariantTime(&now, &date) ? date : 0;
    empty = false;
}
