// The template file dialogs: filters, extension and flags by kind, the folder they start in and
// keep, and the designer's two open commands.
#include "templatetest.h"

#include "controls/options/options.h"
#include "templates/designfiledialogs.h"
#include "templates/designkinds.h"

namespace {

using namespace templatetest;

// Holds the FilesPath option over each test. The dialogs write that process-wide option when a
// file is chosen, so without the restore a temporary folder would leak into later tests.
class DesignFileDialogs : public TemplateTest {
protected:
    void SetUp() override { m_folder = GetOptions().FilesPath; }
    void TearDown() override { GetOptions().FilesPath = m_folder; }
    CString m_folder;
};

TEST_F(DesignFileDialogs, FiltersAndFolders)
{
    struct Case {
        const char *what;
        int type;
        bool save;
        QStringList filters;
        const char *suffix;
        QFileDialog::AcceptMode mode;
    } cases[] = {
        {"group templates, save", 4, true, {"Template files (*.tgt)", "All Files (*)"}, "tgt", QFileDialog::AcceptSave},
        {"any kind, open", -1, false, {"All Files (*)"}, "", QFileDialog::AcceptOpen},
        {"pack layouts, open", 0, false, {"All Files (*)"}, "", QFileDialog::AcceptOpen},
    };
    QDir(dir.path()).mkdir("sub");
    const QString chosen = path(QStringLiteral("sub/x.tgt"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, since the successful choice that ends the previous case has
        // moved FilesPath to "sub/" and the start folder is checked below.
        GetOptions().FilesPath = CString(dir.path());
        prompter.onDialog = [&](QDialog &d) {
            auto &box = static_cast<QFileDialog &>(d);
            EXPECT_EQ(box.windowTitle(), "Title");
            EXPECT_EQ(box.nameFilters(), c.filters);
            EXPECT_EQ(box.defaultSuffix(), c.suffix);
            EXPECT_EQ(box.acceptMode(), c.mode);
            EXPECT_EQ(box.directory().absolutePath(), dir.path());
            // Rejecting after the checks makes the first call double as the cancel case: it
            // returns false and leaves the location at KindNone.
            return int(QDialog::Rejected);
        };
        CDesignLocation location;
        EXPECT_FALSE(ChooseDesignFile(nullptr, "Title", c.type, c.save, location));
        EXPECT_EQ(location.kind, CDesignLocation::KindNone);

        WriteFile(chosen, "x");
        PickFile(chosen);
        ASSERT_TRUE(ChooseDesignFile(nullptr, "Title", c.type, c.save, location));
        EXPECT_EQ(location.kind, CDesignLocation::KindFile);
        EXPECT_EQ(location.path, CString(chosen));
        // The option takes the folder of the chosen file with its trailing slash, for opening as
        // well as saving.
        EXPECT_EQ(GetOptions().FilesPath, CString(path(QStringLiteral("sub/"))));
    }
}

TEST_F(DesignFileDialogs, OpenCommands)
{
    const QString file = MakeTemplate(QStringLiteral("page.tgt"), 5, 0, {"Default"});
    // With no handler to choose a file, both commands must come back without a template.
    prompter.onDialog = nullptr;
    EXPECT_FALSE(OpenDesignTemplateWithDialog(nullptr, false));
    EXPECT_FALSE(OpenDesignTemplateOfKind(4, nullptr, false));

    PickFile(file);
    std::unique_ptr<CDesignTemplate> any = OpenDesignTemplateWithDialog(nullptr, true);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->GetType(), 5) << "the kind the file names";
    any.reset();
    std::unique_ptr<CDesignTemplate> group = OpenDesignTemplateOfKind(4, nullptr, false);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetType(), 4) << "the kind asked for, whatever the file holds";
    EXPECT_TRUE(group->IsOpen());
    // Kind 3 lies in the gap of the type codes, so the result is empty although a valid file was
    // picked.
    EXPECT_FALSE(OpenDesignTemplateOfKind(3, nullptr, false));

    const QString text = path(QStringLiteral("text.tgt"));
    WriteFile(text, "text");
    PickFile(text);
    // A picked file that is not a template raises, which keeps it apart from the empty result of a
    // cancelled dialog.
    EXPECT_ANY_THROW(OpenDesignTemplateWithDialog(nullptr, false));
}

} // namespace
