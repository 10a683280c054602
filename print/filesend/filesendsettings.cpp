/*
 * Holds the one set of file-send settings in memory and moves it between there and the profile,
 * with the password going to the secret store instead. Load and save run the same table, exchange,
 * and a Pass object decides the direction. The setup dialog and the upload work on the set
 * directly, while the options pages go through Store, which reaches only the FileSendSettings
 * part.
 */
#include "print/filesend/filesendsettings.h"

#include "platform/settings/profile.h"
#include "platform/settings/secretstore.h"

namespace {

constexpr const char16_t *kFileSendSection = u"File Send";
constexpr const char16_t *kPassword = u"FTP LogonPassword";
// The password store's key: section and value, so it cannot meet another section's password.
constexpr const char16_t *kPasswordSecret = u"File Send\\FTP LogonPassword";

// Loading hands the current value over as the default, so a key absent from the profile leaves its
// field unchanged.
class Pass {
public:
    explicit Pass(bool saving) : m_saving(saving) {}

    void flag(const char16_t *key, bool &value)
    {
        if (m_saving)
            WriteProfileInt(kFileSendSection, key, value ? 1 : 0);
        else
            value = GetProfileInt(kFileSendSection, key, value ? 1 : 0) != 0;
    }
    void number(const char16_t *key, int &value)
    {
        if (m_saving)
            WriteProfileInt(kFileSendSection, key, value);
        else
            value = int(GetProfileInt(kFileSendSection, key, value));
    }
    void text(const char16_t *key, CString &value)
    {
        if (m_saving)
            WriteProfileString(kFileSendSection, key, value);
        else
            value = GetProfileString(kFileSendSection, key, value);
    }
    // Kept in the password store; a profile value is moved there at load and removed at save.
    void password(CString &value)
    {
        if (m_saving) {
            Secrets().Write(kPasswordSecret, value);
            WriteProfileString(kFileSendSection, kPassword, nullptr);
            return;
        }
        const CString old = GetProfileString(kFileSendSection, kPassword);
        if (!old.IsEmpty()) {
            // The store receives the password before the profile loses it, so a stop between the
            // two steps leaves it in both places and not in neither.
            Secrets().Write(kPasswordSecret, old);
            WriteProfileString(kFileSendSection, kPassword, nullptr);
        }
        value = old.IsEmpty() ? Secrets().Read(kPasswordSecret) : old;
    }

private:
    bool m_saving;
};

// The one table for both directions: a field added here is loaded and saved alike. The keys are
// the names in existing profiles, so renaming one would lose the value stored under it.
void exchange(FileSendValues &v, Pass &p)
{
    p.flag(u"AsZIP", v.AsZIP);
    p.text(u"Prefix", v.Prefix);
    p.text(u"FolderPath", v.FolderPath);
    p.text(u"ZIPPath", v.ZIPPath);
    p.flag(u"ViaFTP", v.ViaFTP);
    p.text(u"FTP Host", v.FTPHost);
    p.number(u"FTP Port", v.FTPPort);
    p.flag(u"FTP LogonAnonymous", v.FTPLogonAnonymous);
    p.text(u"FTP LogonUser", v.FTPLogonUser);
    p.password(v.FTPLogonPassword);
    p.text(u"FTP Directory", v.FTPDirectory);
    p.flag(u"FTP Passive", v.FTPPassive);
    p.text(u"My Details", v.MyDetails);
    p.number(u"IncludeImages", v.IncludeImages);
    p.flag(u"IncludeOffer", v.IncludeOffer);
}

class Store : public FileSendSettingsStore {
public:
    FileSendSettings Get() const override { return GetFileSendSettings(); }
    void Set(const FileSendSettings &settings) override
    {
        // Assigns only the base part: the two paths and the images and offer choices keep their
        // values. The change is in memory until SaveFileSendSettings runs.
        static_cast<FileSendSettings &>(GetFileSendSettings()) = settings;
    }
};

} // namespace

FileSendValues &GetFileSendSettings()
{
    static FileSendValues values;
    return values;
}

void LoadFileSendSettings()
{
    Pass pass(false);
    exchange(GetFileSendSettings(), pass);
}

void SaveFileSendSettings()
{
    Pass pass(true);
    exchange(GetFileSendSettings(), pass);
}

FileSendSettingsStore &GetFileSendSettingsStore()
{
    static Store store;
    return store;
}
