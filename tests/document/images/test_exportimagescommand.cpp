// The images export command of the document's message map: enabled while a job is open, it runs the
// dialog the images layer registered.
#include "documentimagestest.h"

#include "document/commands/documentcommands.h"

namespace docimages {
namespace {

// Asks in the way a menu does, with an update call. Both flags are required, so a command that
// nobody answered does not count as enabled.
bool enabled(CTheDocument &document)
{
    ui::CmdUI ui(doccmd::kExportImages);
    ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &ui};
    document.OnCmdMsg(doccmd::kExportImages, call);
    return ui.handled && ui.enabled;
}

class ExportImagesCommand : public DocumentImages {
protected:
    ExportImagesCommand()
    {
        // Registering answers the dialog that was set before, which the destructor puts back. The
        // lambda holds this fixture, so it must not stay registered after it.
        m_previous = CTheDocument::RegisterImagesExportDialog(
            [this](QWidget *, CTheDocument &shownFor) { runs.push_back(&shownFor); });
    }
    ~ExportImagesCommand() override { CTheDocument::RegisterImagesExportDialog(m_previous); }

    std::vector<CTheDocument *> runs;

private:
    CTheDocument::ImagesExportDialog m_previous;
};

TEST_F(ExportImagesCommand, RunsTheRegisteredDialogWhileAJobIsOpen)
{
    ASSERT_TRUE(enabled(*document));
    EXPECT_TRUE(document->OnCmdMsg(doccmd::kExportImages));
    EXPECT_EQ(runs, std::vector<CTheDocument *>{document.get()});

    ASSERT_TRUE(document->CloseJob());
    // The dialog is still registered, so it is the closed job that disables the command.
    EXPECT_FALSE(enabled(*document));
}

TEST_F(ExportImagesCommand, WithoutADialogNothingHappens)
{
    CTheDocument::RegisterImagesExportDialog({});
    // The command still counts as handled, but neither a dialog nor a message appears.
    EXPECT_TRUE(document->OnCmdMsg(doccmd::kExportImages));
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(prompter.boxes.empty());
}

} // namespace
} // namespace docimages
