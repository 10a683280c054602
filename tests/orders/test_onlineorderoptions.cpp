/*
 * Checks that a portal password saved through the options stays out of the settings file and still
 * reaches the server in the request built from them. The fixture makes the application and the
 * settings, then skips unless the environment names the keyring run. The test saves, looks into
 * the settings file, loads again and compares the login the service logged.
 */
#include "controls/options/options.h"
#include "orders/online/onlineorderrequest.h"
#include "tests/controls/optionstest.h"
#include "tests/orders/orderservice.h"
#include "tests/platform/ui/uitest.h"

#include <QUuid>

#include <gtest/gtest.h>

// The portal settings with the password in a real desktop store; runs under with_keyring.sh.
class OnlineOrderKeyring : public OptionsTest {
protected:
    void SetUp() override
    {
        // The application first: made later, it would take back the names the settings fixture sets.
        uitest::App();
        OptionsTest::SetUp();
        if (qgetenv("TESSALIN_SECRET_TESTS") != "keyring")
            GTEST_SKIP() << "runs under with_keyring.sh";
    }
    std::unique_ptr<SecretStore> makeSecrets() override
    {
        // The random UUID gives each store a name of its own, so a password left by an earlier run
        // cannot be read back.
        return std::make_unique<SecretStore>(QStringLiteral("Brand/Product-") + QUuid::createUuid().toString());
    }
};

TEST_F(OnlineOrderKeyring, TheRequestOfTheOptionsSendsThePasswordKeptOutsideTheSettingsFile)
{
    OrderService &service = OrderService::Get();
    {
        COptions saved;
        saved.Load();
        saved.SQLPortalHost = CString(service.Base(OrderService::Http) + QStringLiteral("/portal"));
        saved.SQLPortalUsername = u"studio";
        saved.SQLPortalPassword = u"portal secret \u00e4";
        saved.Save();
    }
    EXPECT_FALSE(Secrets().InMemoryOnly());
    QByteArray file;
    ASSERT_TRUE(runPython(withSettings("print(json.dumps(doc))"), &file));
    EXPECT_FALSE(file.contains("secret")) << file.constData();
    EXPECT_TRUE(file.contains("/portal")) << file.constData();

    // Blank options are loaded anew, so the password sent must come from what Save stored, not
    // from memory.
    GetOptions() = COptions();
    GetOptions().Load();
    service.SetScenario({});
    EXPECT_EQ(OnlineOrderRequestFromOptions().Get(u"vzf/poses/J").statusCode, 200u);
    const QList<QJsonObject> requests = service.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["target"].toString(), QStringLiteral("/portal/vzf/poses/J"));
    const QByteArray authorization = HeaderOf(requests[0], "Authorization");
    ASSERT_TRUE(authorization.startsWith("Basic "));
    EXPECT_EQ(QString::fromUtf8(PythonBase64Decode(authorization.mid(6))),
              QStringLiteral("studio:portal secret \u00e4"));
    // The options outlive the test; the reset keeps this login from later ones.
    GetOptions() = COptions();
}
