#pragma once
// What the options tests share: their own settings file (written and read by Python's json as well),
// a password store of their own, and a fresh options object per test.
#include "controls/options/options.h"
#include "platform/settings/secretstore.h"
#include "tests/platform/settingsfixture.h"

#include <memory>

class OptionsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_secrets = makeSecrets();
        SetSecrets(m_secrets.get());
    }
    void TearDown() override
    {
        SetSecrets(nullptr);
        SettingsTest::TearDown();
    }
    // A memory store unless a test runs against the desktop's.
    virtual std::unique_ptr<SecretStore> makeSecrets()
    {
        return std::make_unique<SecretStore>(QStringLiteral("Brand/Product"), SecretStore::Backend::Memory);
    }

    // Python that opens the settings file (argv[1]) as `doc` and defines `settings(section)`: the
    // values of a section as {name: data}, and `store(section, values)`, which writes them. A section
    // name may hold a backslash to name a key below another.
    static QString withSettings(const QString &body)
    {
        return QStringLiteral(R"(
import json, os, sys
path = sys.argv[1]
doc = json.load(open(path)) if os.path.exists(path) else {
    'format': 'registry', 'version': 1, 'roots': {'HKEY_CURRENT_USER': {}}}
def section_node(name, make=False):
    node = doc['roots']['HKEY_CURRENT_USER']
    for part in ['Software', 'Brand', 'Product'] + name.split('\\'):
        if make:
            node = node.setdefault('keys', {}).setdefault(part, {})
        else:
            node = node.get('keys', {}).get(part, {})
    return node
def settings(name):
    return {k: v['data'] for k, v in section_node(name).get('values', {}).items()}
def types(name):
    return {k: v['type'] for k, v in section_node(name).get('values', {}).items()}
def store(name, values):
    node = section_node(name, True).setdefault('values', {})
    for k, v in values.items():
        node[k] = {'type': 'REG_DWORD', 'data': v & 0xFFFFFFFF} if isinstance(v, int) else {'type': 'REG_SZ', 'data': v}
    os.makedirs(os.path.dirname(path), exist_ok=True)
    json.dump(doc, open(path, 'w'))
)") + body;
    }

    // After a save with the database password remembered: no secret is in the settings file, and a
    // fresh load reads both passwords back from the password store.
    void expectPasswordsOnlyInTheStore()
    {
        QByteArray file;
        ASSERT_TRUE(runPython(withSettings("print(json.dumps(doc))"), &file));
        EXPECT_FALSE(file.contains("secret")) << file.constData();

        COptions back;
        back.Load();
        EXPECT_EQ(back.SQLPassword, CString(u"db secret"));
        EXPECT_TRUE(back.RememberSQLPassword);
        EXPECT_EQ(back.SQLPortalPassword, CString(u"portal secret"));
    }

    std::unique_ptr<SecretStore> m_secrets;
};
