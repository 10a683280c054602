// The program's default packages with the options page's helpers, and the job's packages command,
// which does nothing for a database job.
#include "storetest.h"

#include "document/orders/defaultpackages.h"
#include "document/commands/documentcommands.h"
#include "tests/platform/settingsfixture.h"

namespace {

// Registers `editor` while it lives.
class ScopedEditor {
public:
    // Registering returns the editor that was there before. The destructor puts it back, so one
    // test's editor does not remain for the next.
    explicit ScopedEditor(PackagesEditor editor) : m_old(RegisterPackagesEditor(std::move(editor))) {}
    ~ScopedEditor() { RegisterPackagesEditor(m_old); }

private:
    PackagesEditor m_old;
};

// The default packages are one object shared by the whole process, so they are emptied before and
// after each test. The base class is set up first and torn down last, so both resets happen inside
// its settings.
class DefaultPackages : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        GetDefaultPackages() = CPackages();
    }
    void TearDown() override
    {
        GetDefaultPackages() = CPackages();
        SettingsTest::TearDown();
    }
    // What the profile holds now.
    static CPackages saved()
    {
        // Reads into a new object, so the checks see what was written to the profile and not what
        // is still in memory. Loading must succeed even when nothing has been saved.
        CPackages read;
        EXPECT_TRUE(read.LoadFromProfile());
        return read;
    }
};

// The editor changes the defaults in place, so its answer decides only whether they are saved. The
// first run adds GOLD1 and is not confirmed, leaving the profile empty; the second adds GOLD2 and
// is saved. Package names match in any case.
TEST_F(DefaultPackages, EditSavesOnlyWhatTheEditorConfirmed)
{
    EXPECT_FALSE(EditDefaultPackages(nullptr)); // no editor registered: nothing edited
    EXPECT_FALSE(saved().HasPackage(u"GOLD"));

    int runs = 0;
    bool confirm = false;
    // Declared after runs and confirm, which it captures by reference, so it is unregistered
    // before they go out of scope.
    ScopedEditor editor([&](QWidget *, CPackages &packages) {
        ++runs;
        EXPECT_EQ(&packages, &GetDefaultPackages()); // the defaults themselves
        packages.AddPackage(CString(QStringLiteral("GOLD%1").arg(runs)), u"Gold", COleCurrency(25, 0));
        return confirm;
    });
    EXPECT_FALSE(EditDefaultPackages(nullptr));
    EXPECT_TRUE(saved().IsEmpty());

    confirm = true;
    EXPECT_TRUE(EditDefaultPackages(nullptr));
    EXPECT_EQ(runs, 2);
    const CPackages back = saved();
    EXPECT_TRUE(back.HasPackage(u"gold2"));
    EXPECT_EQ(back.GetPackagePrice(u"GOLD2"), COleCurrency(25, 0));
}

TEST_F(DefaultPackages, SetCopiesAJobsPackagesAndSavesThem)
{
    CPackages job;
    job.SetDescription(u"job's own");
    // The second argument counts ten-thousandths, so this price is 10.50.
    job.AddPackage(u"A", u"Portrait", COleCurrency(10, 5000));
    job.AddProduct(u"X", COleCurrency(2, 0));
    job.SetDefaultProductPrice(COleCurrency(40, 0));
    EXPECT_TRUE(SetDefaultPackages(job));
    EXPECT_TRUE(GetDefaultPackages().HasProduct(u"x"));
    EXPECT_TRUE(GetDefaultPackages().GetDescription().IsEmpty()); // the description is not copied
    const CPackages back = saved();
    EXPECT_EQ(back.GetPackageDescription(u"A"), CString(u"Portrait"));
    EXPECT_EQ(back.GetProductPrice(u"X"), COleCurrency(2, 0));
    EXPECT_EQ(back.GetDefaultProductPrice(), COleCurrency(40, 0));
}

class PackagesStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    bool IsOpen() override { return open; }
    bool IsDatabaseJob() override { return database; }
    // Returns true whenever it is reached, so the document's answer shows whether the call got
    // this far.
    bool EditPackages(QWidget *) override
    {
        ++edits;
        return true;
    }
    bool open = true;
    bool database = false;
    int edits = 0;
};

// The command is enabled only for an open job that is not a database job. Editing itself is
// stopped only by a database job: with no job open the command is off, yet EditJobPackages still
// reaches the store.
TEST(JobPackages, TheCommandEditsAJobFilesPackagesAndIsOffForADatabaseJob)
{
    ScopedStoreKinds kinds(factoryOf<PackagesStore>());
    CTheDocument document(2);
    auto &store = static_cast<PackagesStore &>(*document.GetImplementation());
    struct Row {
        const char *what;
        bool open, database;
        bool enabled, edits;
    } rows[] = {{"job file", true, false, true, true},
                {"database job", true, true, false, false},
                {"no job", false, false, false, true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        store.open = r.open;
        store.database = r.database;
        store.edits = 0;
        ui::CmdUI ui(doccmd::kPackages);
        // Asks only for the command's state; the command itself is not run, so edits stays 0 until
        // the direct call below.
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &ui};
        document.OnCmdMsg(doccmd::kPackages, call);
        EXPECT_EQ(ui.enabled, r.enabled);
        EXPECT_EQ(document.EditJobPackages(nullptr), r.edits);
        EXPECT_EQ(store.edits, r.edits ? 1 : 0);
    }
}

} // namespace
