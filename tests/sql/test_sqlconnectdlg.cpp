// The connect dialog offscreen: when OK is possible, what it refuses, where the settings and a
// remembered password go, and the window it makes during start-up.
#include "sql/sqlconnectdlg.h"
#include "tests/controls/optionstest.h"
#include "tests/platform/ui/uitest.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QUuid>

#include <memory>

namespace {

// Opens the connect dialog without a modal loop, types into its edits through Qt, presses OK and
// checks the options that result. The fixture resets the global options and fills in four valid
// texts, since the dialog takes its contents from them and writes them back on OK. A scripted
// prompter collects the message boxes and has to exist before the click that may raise one. The
// last fixture repeats the password case with a real desktop store and is skipped unless the
// environment asks for it.
const UINT kEdits[] = {IDC_SQL_HOST, IDC_SQL_USERNAME, IDC_SQL_PASSWORD, IDC_SQL_DATABASE};

class SqlConnectDlgTest : public OptionsTest {
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        // The dialog is a widget, and Qt needs its application object before the first widget is
        // made.
        uitest::App();
        // The options are global, so a password or a flag left by one test would otherwise reach
        // the next; TearDown resets them for the same reason.
        GetOptions() = COptions();
        COptions &options = GetOptions();
        options.SQLHost = u"dbserver:3307";
        options.SQLUsername = u"studio";
        options.SQLPassword = u"db secret";
        options.SQLDbName = u"jobs_2026";
    }
    void TearDown() override
    {
        GetOptions() = COptions();
        OptionsTest::TearDown();
    }

    // Create returns at once, so the test can work the controls while result() stays 0 until the
    // dialog ends. Options must be set before this call, as the dialog shows what they hold when
    // it opens.
    std::unique_ptr<CSqlConnectDlg> Open(QWidget *owner = nullptr)
    {
        auto dialog = std::make_unique<CSqlConnectDlg>(owner);
        EXPECT_TRUE(dialog->Create());
        return dialog;
    }
    // Gives null both for a missing id and for a control of another class.
    static QLineEdit *Edit(CSqlConnectDlg &dialog, UINT id) { return qobject_cast<QLineEdit *>(dialog.GetDlgItem(id)); }
    static QAbstractButton *Button(CSqlConnectDlg &dialog, UINT id)
    {
        return qobject_cast<QAbstractButton *>(dialog.GetDlgItem(id));
    }
};

} // namespace

TEST_F(SqlConnectDlgTest, OkNeedsAllFourTexts)
{
    auto dialog = Open();
    for (UINT id : kEdits)
        ASSERT_TRUE(Edit(*dialog, id)) << id;
    EXPECT_EQ(Edit(*dialog, IDC_SQL_HOST)->text(), "dbserver:3307");
    EXPECT_EQ(Edit(*dialog, IDC_SQL_PASSWORD)->echoMode(), QLineEdit::Password);
    QAbstractButton *ok = Button(*dialog, IDOK);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->isEnabled());
    // One edit is emptied at a time while the other three stay filled, so each is shown to block
    // OK by itself.
    for (UINT id : kEdits) {
        SCOPED_TRACE(id);
        const QString kept = Edit(*dialog, id)->text();
        Edit(*dialog, id)->setText(QString());
        EXPECT_FALSE(ok->isEnabled());
        Edit(*dialog, id)->setText(kept);
        EXPECT_TRUE(ok->isEnabled());
    }
    GetOptions().SQLPassword = CString();
    // OK must also be right when the dialog opens, not only after a text has changed.
    EXPECT_FALSE(Button(*Open(), IDOK)->isEnabled()) << "an empty password from the settings";
}

TEST_F(SqlConnectDlgTest, OkRefusesABadHostTextOrDatabaseNameWithAWarningAndWritesNothing)
{
    // 65536 is one above the highest port, ":3306" has no host, and the hyphen and the backtick
    // are outside the letters, digits and underscores a database name may use.
    struct Case {
        UINT id;
        const char16_t *text;
        // Null where only the fact of a warning is checked and not its wording.
        const char16_t *message;
    } cases[] = {
        {IDC_SQL_HOST, u"dbserver:65536", u"'dbserver:65536' is not a valid host:port name"},
        {IDC_SQL_HOST, u":3306", u"':3306' is not a valid host:port name"},
        {IDC_SQL_DATABASE, u"jobs-2026",
         u"'jobs-2026' is not a valid database name: use 1 to 59 letters, digits and underscores."},
        {IDC_SQL_DATABASE, u"jobs`; DROP", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(CString(c.text).qstring().toStdString());
        uitest::ScriptedPrompter prompter;
        auto dialog = Open();
        Edit(*dialog, c.id)->setText(CString(c.text).qstring());
        // This field is valid and changed on purpose: if OK stored the fields one by one before
        // checking them all, the new name would show up in the options below.
        Edit(*dialog, IDC_SQL_USERNAME)->setText("changed");
        Button(*dialog, IDOK)->click();
        ASSERT_EQ(prompter.boxes.size(), 1u);
        if (c.message)
            EXPECT_EQ(prompter.boxes[0].text, CString(c.message));
        EXPECT_EQ(prompter.boxes[0].flags, UINT(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(dialog->result(), 0) << "still open";
        EXPECT_EQ(GetOptions().SQLUsername, CString(u"studio"));
    }
}

TEST_F(SqlConnectDlgTest, OkWritesTheSettingsAndCancelDoesNot)
{
    {
        auto dialog = Open();
        Edit(*dialog, IDC_SQL_USERNAME)->setText("other");
        dialog->EndDialog(IDCANCEL);
        EXPECT_EQ(GetOptions().SQLUsername, CString(u"studio"));
    }
    uitest::ScriptedPrompter prompter;
    auto dialog = Open();
    Edit(*dialog, IDC_SQL_HOST)->setText("db2");
    Edit(*dialog, IDC_SQL_USERNAME)->setText("other");
    Edit(*dialog, IDC_SQL_PASSWORD)->setText("new secret");
    Edit(*dialog, IDC_SQL_DATABASE)->setText("jobs_2027");
    Button(*dialog, IDOK)->click();
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_TRUE(prompter.boxes.empty()) << "not remembered: no word about the password store";
    const COptions &options = GetOptions();
    EXPECT_EQ(options.SQLHost, CString(u"db2"));
    EXPECT_EQ(options.SQLUsername, CString(u"other"));
    EXPECT_EQ(options.SQLPassword, CString(u"new secret"));
    EXPECT_EQ(options.SQLDbName, CString(u"jobs_2027"));
    EXPECT_FALSE(options.RememberSQLPassword);
    // A fresh object loads what was saved, not what the global options hold: the host is there,
    // while the password that was not remembered is missing.
    COptions saved;
    saved.Load();
    EXPECT_EQ(saved.SQLHost, CString(u"db2"));
    EXPECT_TRUE(saved.SQLPassword.IsEmpty());
}

TEST_F(SqlConnectDlgTest, WithoutAPasswordStoreARememberedPasswordIsKeptForThisRunAndSaidSoOnce)
{
    // The second round has a new dialog and a new prompter and still expects no box, so the notice
    // is not tied to either object.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        uitest::ScriptedPrompter prompter;
        auto dialog = Open();
        Button(*dialog, IDC_SQL_REMEMBER_PASSWORD)->setChecked(true);
        Button(*dialog, IDOK)->click();
        EXPECT_EQ(dialog->result(), IDOK);
        EXPECT_TRUE(GetOptions().RememberSQLPassword);
        EXPECT_EQ(prompter.boxes.size(), round == 0 ? 1u : 0u);
    }
    QByteArray file;
    ASSERT_TRUE(runPython(withSettings("print(json.dumps(doc))"), &file));
    // The password is "db secret", so searching the whole document for the word finds it under any
    // key.
    EXPECT_FALSE(file.contains("secret")) << file.constData();
}

TEST_F(SqlConnectDlgTest, WithoutAVisibleOwnerItIsAWindowOfItsOwn)
{
    QWidget hidden;
    // An owner that is not visible is dropped: the dialog gets no parent, while the shown owner
    // below is kept as one.
    auto alone = Open(&hidden);
    EXPECT_TRUE(alone->isWindow());
    EXPECT_EQ(alone->parentWidget(), nullptr);
    QWidget shown;
    shown.show();
    // Declared after its owner, the dialog is destroyed first. The other way round the owner would
    // delete a child that the unique_ptr still holds.
    auto owned = Open(&shown);
    EXPECT_EQ(owned->parentWidget(), &shown);
}

class SqlConnectDlgKeyring : public SqlConnectDlgTest {
protected:
    void SetUp() override
    {
        SqlConnectDlgTest::SetUp();
        // The base SetUp has run by now, and TearDown still follows a skip, so the options are
        // reset either way.
        if (qgetenv("TESSALIN_SECRET_TESTS") != "keyring")
            GTEST_SKIP() << "runs under with_keyring.sh";
    }
    std::unique_ptr<SecretStore> makeSecrets() override
    {
        // The random name gives each run a store entry of its own, so no password from an earlier
        // run is found.
        return std::make_unique<SecretStore>(QStringLiteral("Brand/Product-") + QUuid::createUuid().toString());
    }
};

TEST_F(SqlConnectDlgKeyring, ARememberedPasswordRoundTripsInTheDesktopStoreAndNotTheSettingsFile)
{
    uitest::ScriptedPrompter prompter;
    auto dialog = Open();
    Button(*dialog, IDC_SQL_REMEMBER_PASSWORD)->setChecked(true);
    Button(*dialog, IDOK)->click();
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_TRUE(prompter.boxes.empty());
    // Without this check a store that had fallen back to memory could pass the round trip below.
    EXPECT_FALSE(Secrets().InMemoryOnly());
    QByteArray file;
    ASSERT_TRUE(runPython(withSettings("print(json.dumps(doc))"), &file));
    EXPECT_FALSE(file.contains("secret")) << file.constData();
    COptions back;
    back.Load();
    EXPECT_EQ(back.SQLPassword, CString(u"db secret"));
    EXPECT_TRUE(back.RememberSQLPassword);
    EXPECT_EQ(Button(*Open(), IDC_SQL_REMEMBER_PASSWORD)->isChecked(), true);
}
