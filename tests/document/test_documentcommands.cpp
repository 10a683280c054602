// The document's commands that hand over to the store: look-ups and previews follow the store's
// answers and pass the image kind of the command; detail fields and properties open over the main
// window.
#include "storetest.h"

#include "document/commands/documentcommands.h"

namespace {

class CommandStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    bool IsOpen() override { return true; }
    bool CanLookupSubject() override { return can; }
    bool LookupSubject() override { return note("LookupSubject"); }
    bool CanLookupImage() override { return can; }
    bool LookupImage() override { return note("LookupImage"); }
    bool CanShowImagePreviews() override { return can; }
    bool ShowImagePreviews(int kind) override { return note("ShowImagePreviews " + std::to_string(kind)); }
    void EditDetailFields(QWidget *) override { note("EditDetailFields"); }
    void ShowJobProperties(QWidget *) override { note("ShowJobProperties"); }

    bool note(std::string name)
    {
        calls.push_back(std::move(name));
        return true;
    }
    bool can = false;
};

TEST(DocumentCommands, ForwardedCommandsReachTheStoreAndFollowItsEnabling)
{
    ScopedStoreKinds kinds(factoryOf<CommandStore>());
    CTheDocument document(2);
    auto &store = static_cast<CommandStore &>(*document.GetImplementation());
    using namespace doccmd;
    const struct {
        UINT id;
        const char *call;
        bool followsStore; // enabled by the store's Can... answer, else by an open job
    } rows[] = {{kLookupSubject, "LookupSubject", true},
                {kLookupImage, "LookupImage", true},
                {kImagePreviews, "ShowImagePreviews -1", true},
                {kImagePreviewsToo, "ShowImagePreviews -1", true},
                {kGroupImagePreviews, "ShowImagePreviews -2", true},
                {kProperties, "ShowJobProperties", false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.call);
        for (bool can : {false, true}) {
            store.can = can;
            ui::CmdUI ui(r.id);
            ui::CmdCall update{ui::CN_UPDATE_COMMAND_UI, &ui};
            document.OnCmdMsg(r.id, update);
            EXPECT_EQ(ui.enabled, r.followsStore ? can : true);
        }
        store.calls.clear();
        EXPECT_TRUE(document.OnCmdMsg(r.id));
        EXPECT_EQ(store.calls, std::vector<std::string>{r.call});
    }
}

} // namespace
