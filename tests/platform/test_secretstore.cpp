/*
 * Tests the secret store with its memory backend, with a desktop keyring and without a session
 * bus. The memory tests run anywhere, while the other two skip themselves unless an environment
 * variable selects them. Each test works under a random service name, writes and reads by key, and
 * checks whether the store reports that it holds secrets in memory only.
 */
#include "platform/settings/secretstore.h"

#include "tests/platform/ui/uitest.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

// The desktop-store tests run only from their own CTest entries: on a private session bus with an
// unlocked gnome-keyring ("keyring", through with_keyring.sh) or with no bus at all ("nobus"), never
// against the user's own keyring.
bool runningWith(const char *setting)
{
    // An unset variable gives an empty array, which matches neither setting, so a plain run skips
    // both desktop tests.
    return qgetenv("TESSALIN_SECRET_TESTS") == setting;
}

QString freshService()
{
    // The random part keeps secrets left over in a real keyring by an earlier run from being found
    // by this one.
    return QStringLiteral("Brand/Test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

TEST(SecretStore, MemoryStoreKeepsSecretsForTheRunOnly)
{
    SecretStore store(freshService(), SecretStore::Backend::Memory);
    EXPECT_TRUE(store.InMemoryOnly());
    // A missing secret reads as an empty string.
    EXPECT_EQ(store.Read(u"SQL\\Password"), CString());
    EXPECT_TRUE(store.Write(u"SQL\\Password", u"s3cret"));
    EXPECT_EQ(store.Read(u"SQL\\Password"), CString(u"s3cret"));
    EXPECT_EQ(SecretStore(freshService(), SecretStore::Backend::Memory).Read(u"SQL\\Password"), CString());
    EXPECT_TRUE(store.Remove(u"SQL\\Password"));
    EXPECT_EQ(store.Read(u"SQL\\Password"), CString());
    // Taking the notice also clears it, so a second call returns false and the user is told once.
    EXPECT_TRUE(store.TakeMemoryOnlyNotice());
    EXPECT_FALSE(store.TakeMemoryOnlyNotice()) << "said once";
}

TEST(SecretStore, TheProgramsStoreCanBeReplaced)
{
    SecretStore mine(freshService(), SecretStore::Backend::Memory);
    // Remembered before the swap, so that the end of the test can prove the same object is back.
    SecretStore &own = Secrets();
    SetSecrets(&mine);
    EXPECT_EQ(&Secrets(), &mine);
    // Null restores the program's own store. It has to happen before `mine` goes out of scope, or
    // Secrets() would refer to a destroyed object.
    SetSecrets(nullptr);
    EXPECT_EQ(&Secrets(), &own);
}

TEST(SecretStoreKeyring, SecretsRoundTripThroughTheDesktopStore)
{
    if (!runningWith("keyring"))
        GTEST_SKIP() << "runs under with_keyring.sh (CTest entry SecretStoreKeyring)";
    uitest::App();
    const QString service = freshService();
    // No backend is named, which leaves the choice to the store. InMemoryOnly below confirms that
    // it reached the desktop.
    SecretStore store(service);
    EXPECT_EQ(store.Read(u"SQL\\Password"), CString());
    // A non-ASCII letter and a space check that the text survives the trip through the keyring
    // unchanged.
    EXPECT_TRUE(store.Write(u"SQL\\Password", u"p\u00e4ss word"));
    EXPECT_TRUE(store.Write(u"SQL\\PortalPassword", u"portal"));
    EXPECT_FALSE(store.InMemoryOnly());

    // Another store of the same service reads what the desktop store keeps.
    SecretStore again(service);
    EXPECT_EQ(again.Read(u"SQL\\Password"), CString(u"p\u00e4ss word"));
    EXPECT_EQ(again.Read(u"SQL\\PortalPassword"), CString(u"portal"));
    EXPECT_EQ(SecretStore(freshService()).Read(u"SQL\\Password"), CString()) << "services are apart";

    EXPECT_TRUE(again.Remove(u"SQL\\Password"));
    // Removing twice succeeds, so callers need not check first whether a secret exists.
    EXPECT_TRUE(again.Remove(u"SQL\\Password")) << "removing what is not there";
    EXPECT_EQ(store.Read(u"SQL\\Password"), CString());
    EXPECT_FALSE(store.InMemoryOnly());
    // Nothing fell back to memory, so there is nothing to tell the user.
    EXPECT_FALSE(store.TakeMemoryOnlyNotice());
}

TEST(SecretStoreNoBus, WithoutADesktopStoreSecretsStayInMemory)
{
    if (!runningWith("nobus"))
        GTEST_SKIP() << "runs without a session bus (CTest entry SecretStoreWithoutBus)";
    uitest::App();
    SecretStore store(freshService());
    // False means the secret was not stored on the desktop. It is still kept in memory, and the
    // read below returns it.
    EXPECT_FALSE(store.Write(u"SQL\\Password", u"s3cret"));
    EXPECT_TRUE(store.InMemoryOnly());
    EXPECT_EQ(store.Read(u"SQL\\Password"), CString(u"s3cret"));
    EXPECT_TRUE(store.TakeMemoryOnlyNotice());
    EXPECT_FALSE(store.TakeMemoryOnlyNotice());
    // Unlike the write, a removal in this state reports success.
    EXPECT_TRUE(store.Remove(u"SQL\\Password"));
    EXPECT_EQ(store.Read(u"SQL\\Password"), CString());
}
