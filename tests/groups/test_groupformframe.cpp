// The form pages mode over a job file store: the selection from the list, the three commands with
// the version dialog driven by a script, what they store (read back through the document), and the
// preview cells.
#include "groups/form/groupformframe.h"

#include "controls/appchannel.h"
#include "controls/widgets/mysplitterwnd.h"
#include "foundation/events/events.h"
#include "groups/form/groupformviews.h"
#include "groups/form/groupversiondlg.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/groups/grouplisttest.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace grouppagetest {
namespace {

using subjectstest::u8;

// The frame whose version dialog is opened without its modal loop and handled by `script`, which
// answers how it ends.
class ScriptedFormFrame : public CGroupFormFrame {
public:
    using CGroupFormFrame::CGroupFormFrame;
    // Left empty, the dialog ends with IDCANCEL. The script runs inside the frame's command
    // handler, so its changes are in place before the handler goes on.
    std::function<int(CGroupVersionDlg &)> script;
    // Stays -1 until a dialog has been opened, so a command that opens none can't pass for one of
    // the modes.
    int dialogMode = -1;
    // The values as offered to the user, taken before the script edits them.
    CGroupVersion shownVersion;
    DescriptionPair shownGroup;

protected:
    // Replaces the modal run, so a test can call a command and check the stores on the next line
    // without an event loop.
    int RunVersionDialog(CGroupVersionDlg &dialog) override
    {
        dialog.Create(nullptr);
        shownVersion = dialog.GetVersion();
        shownGroup = dialog.GetGroupValues();
        // The mode is worked out from what the dialog shows: first the title, then whether the
        // subtype edit is hidden. isHidden is used because isVisible would also be false when only
        // the parent isn't shown.
        dialogMode = dialog.windowTitle().endsWith("New Version")                   ? CGroupVersionDlg::NewVersion
                     : dialog.GetDlgItem(CGroupVersionDlg::IDC_SUBTYPE)->isHidden() ? CGroupVersionDlg::VersionDetails
                                                                                    : CGroupVersionDlg::GroupDetails;
        const int result = script ? script(dialog) : IDCANCEL;
        // The dialog must be ended with the script's answer before returning, since no modal loop
        // does it.
        dialog.EndDialog(result);
        return result;
    }
};

// Replaces the whole text of the edit. The cast is unchecked, so the id must name a line edit.
void type(CGroupVersionDlg &dialog, UINT id, const char *text)
{
    static_cast<QLineEdit *>(dialog.GetDlgItem(id))->setText(QString(text));
}

// Counts the stores of each group's versions and pairs.
class StoreCounter : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        // The cast gives null for other events, which pass uncounted.
        if (auto *versions = dynamic_cast<GroupVersionsChangedEvent *>(&e))
            ++versionStores[u8(versions->id)];
        return 0;
    }
    // Keyed by group id. A group gets an entry only with its first store, so an empty map means
    // that no versions were stored at all.
    std::map<std::string, int> versionStores;
};

class GroupFormFrame : public grouplisttest::GroupListTest {
protected:
    // The order matters: the base makes the document, the templates exist before the frame is
    // built, and the counter is attached last.
    void SetUp() override
    {
        GroupListTest::SetUp();
        uitest::App();
        RegisterGroupFormFrame();
        templatesIn({"one", "two"});
        frame = std::make_unique<ScriptedFormFrame>(document.get(), nullptr);
        document->Attach(&stores);
    }
    void TearDown() override
    {
        // The counter and the frame both hang on the document, so they go before the base tears
        // down.
        document->Detach(&stores);
        frame.reset();
        GroupListTest::TearDown();
    }
    // The keys are the names that a version's page layout refers to, as "one" and "two" do in the
    // tests.
    void templatesIn(std::initializer_list<const char *> keys)
    {
        for (const char *key : keys)
            MakeDesign(key, {3, 4, 2, 0}, nullptr);
    }
    // The fields are filled by position: code, description, page layout, name format and a flag
    // that is off here.
    static CGroupVersion version(const char *code, const char *layout = "", const char *format = "")
    {
        return {CString(code), CString(), CString(layout), CString(format), false};
    }
    // A group with versions of the codes; their ids in order.
    std::pair<CString, std::vector<LONG>> groupWith(const char *folderName, std::vector<const char *> codes,
                                                    const char *layout = "", const char *format = "")
    {
        // The group itself gets the same layout and format as its versions, so selecting both
        // gives a common value to offer.
        CGroupVersions versions = base(layout, format);
        std::vector<LONG> ids;
        for (const char *code : codes)
            ids.push_back(versions.AddVersion(version(code, layout, format)));
        return {group(folder(folderName), "", versions), ids};
    }
    // Asks through the frame's command routing, as a menu would, so the wiring of the id is
    // covered as well as the condition behind it.
    bool enabled(UINT id)
    {
        ui::CmdUI state(id);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &state};
        frame->OnCmdMsg(id, call);
        return state.enabled;
    }

    // The frames store their splitter and bars in settings of their own.
    gqvtest::IsolatedSettings isolated;
    // Held by pointer because it can be built only once SetUp has the document, and must be gone
    // before the base's TearDown.
    std::unique_ptr<ScriptedFormFrame> frame;
    StoreCounter stores;
};

TEST_F(GroupFormFrame, TheListsSelectionIsTheFramesAndEnablesTheCommands)
{
    for (UINT id :
         {CGroupFormFrame::ID_SET_DETAILS, CGroupFormFrame::ID_NEW_VERSION, CGroupFormFrame::ID_REMOVE_VERSIONS})
        EXPECT_FALSE(enabled(id)) << id << " with nothing selected";

    // The group is added after the frame was built, so the list must pick it up by itself: one
    // header row, one for the group and one for the version make 3.
    const auto [a, ids] = groupWith("Room A", {"V1"});
    CGridCtrl &grid = frame->ListView().List().Grid();
    ASSERT_EQ(grid.GetRowCount(), 3) << "the list refreshed on the new group and its version";
    // Row 0 is the header, so row 1 is the group. In the selection, version id 0 stands for the
    // group itself.
    grid.SetSelectedRows(1, 1);
    EXPECT_EQ(frame->GetSelection(), (GroupVersionIDs{{a, 0}}));
    EXPECT_EQ(frame->ImagesView().Cells().GetCellCount(), 1);
    for (UINT id :
         {CGroupFormFrame::ID_SET_DETAILS, CGroupFormFrame::ID_NEW_VERSION, CGroupFormFrame::ID_REMOVE_VERSIONS})
        EXPECT_TRUE(enabled(id)) << id;

    // A double click on a row runs set details.
    frame->script = [](CGroupVersionDlg &) { return IDCANCEL; };
    // Only the group's row is selected, so the dialog opens for group details rather than version
    // details.
    grid.SendMessageToParent(1, 1, GVN_DBLCLICK);
    EXPECT_EQ(frame->dialogMode, CGroupVersionDlg::GroupDetails);

    // The job closing empties the list and then the previews.
    document->Broadcast(FileClosingEvent());
    // The header row always remains, so an empty list counts 1.
    EXPECT_EQ(grid.GetRowCount(), 1);
    document->Broadcast(FileCloseEvent());
    EXPECT_EQ(frame->ImagesView().Cells().GetCellCount(), 0);
}

TEST_F(GroupFormFrame, SetDetailsOnTwoVersionsKeepsTheirCodesUntouched)
{
    const auto [a, ids] = groupWith("Room A", {"A", "B"});
    // Only versions are selected. Their codes differ, so the code edit opens empty, and pressing
    // OK with it still empty must not wipe "A" and "B". The typed format does go to both.
    frame->SetSelection({{a, ids[0]}, {a, ids[1]}});
    frame->script = [](CGroupVersionDlg &dialog) {
        type(dialog, CGroupVersionDlg::IDC_NAME_FORMAT, "@Last");
        return IDOK;
    };
    frame->OnSetDetails();
    EXPECT_EQ(frame->dialogMode, CGroupVersionDlg::VersionDetails);
    EXPECT_EQ(u8(frame->shownVersion.Code), "") << "codes A and B have nothing in common";
    const CGroupVersions stored = document->GetGroupPageVersion(a);
    EXPECT_EQ(u8(stored.GetVersion(ids[0]).Code), "A");
    EXPECT_EQ(u8(stored.GetVersion(ids[1]).Code), "B");
    EXPECT_EQ(u8(stored.GetVersion(ids[0]).NameFormat), "@Last");
    EXPECT_EQ(u8(stored.GetVersion(ids[1]).NameFormat), "@Last");
    EXPECT_EQ(u8(stored.base.NameFormat), "") << "the group itself was not selected";
}

TEST_F(GroupFormFrame, SetDetailsOnAGroupAndItsVersion)
{
    const auto [a, ids] = groupWith("Room A", {"A"});
    // One version in the selection is enough for the version mode, even beside a group. The layout
    // and format then apply to both, the code to the version alone.
    frame->SetSelection({{a, 0}, {a, ids[0]}});
    frame->script = [](CGroupVersionDlg &dialog) {
        type(dialog, CGroupVersionDlg::IDC_CODE, "NEW");
        // The templates follow the fixed rows, so the row one past the first picks the second
        // template, "two".
        dialog.Pages().SetFocusRow(dialog.Pages().GetFixedRowCount() + 1);
        return IDOK;
    };
    frame->OnSetDetails();
    EXPECT_EQ(frame->dialogMode, CGroupVersionDlg::VersionDetails);
    const CGroupVersions stored = document->GetGroupPageVersion(a);
    EXPECT_EQ(u8(stored.GetVersion(ids[0]).Code), "NEW");
    EXPECT_EQ(u8(stored.base.Code), "") << "the code goes to versions only";
    EXPECT_EQ(u8(stored.base.PageLayout), "two");
    EXPECT_EQ(u8(stored.GetVersion(ids[0]).PageLayout), "two");
}

TEST_F(GroupFormFrame, SetDetailsOnGroupsSetsTheSubtypeAndWritesNothingUnchanged)
{
    // The layouts agree and the formats differ, so the dialog should offer "one" and an empty
    // format. The empty format left alone must not replace "@First" or "@Last".
    const auto [a, unusedA] = groupWith("Room A", {}, "one", "@First");
    const auto [b, unusedB] = groupWith("Room B", {}, "one", "@Last");
    document->SetGroupPageDescription(a, {CString("Class A"), CString()});
    frame->SetSelection({{a, 0}, {b, 0}});
    // Creating the groups stores versions too, so the count starts afresh just before the command.
    stores.versionStores.clear();
    frame->script = [](CGroupVersionDlg &dialog) {
        type(dialog, CGroupVersionDlg::IDC_SUBTYPE, "Staff");
        return IDOK;
    };
    frame->OnSetDetails();
    EXPECT_EQ(frame->dialogMode, CGroupVersionDlg::GroupDetails);
    EXPECT_EQ(u8(frame->shownVersion.PageLayout), "one");
    EXPECT_EQ(u8(frame->shownVersion.NameFormat), "");
    for (const CString &id : {a, b})
        EXPECT_EQ(u8(document->GetGroupPageDescription(id).second), "Staff");
    EXPECT_EQ(u8(document->GetGroupPageDescription(a).first), "Class A") << "the description is never changed";
    EXPECT_EQ(u8(document->GetGroupPageVersion(a).base.NameFormat), "@First");
    EXPECT_EQ(u8(document->GetGroupPageVersion(b).base.NameFormat), "@Last");
    // The subtype is stored with the description and not with the versions, so changing it alone
    // must raise no versions event.
    EXPECT_TRUE(stores.versionStores.empty()) << "unchanged versions are not stored";

    // Cancel changes nothing.
    frame->script = [](CGroupVersionDlg &dialog) {
        type(dialog, CGroupVersionDlg::IDC_SUBTYPE, "Other");
        return IDCANCEL;
    };
    frame->OnSetDetails();
    EXPECT_EQ(u8(document->GetGroupPageDescription(a).second), "Staff");
}

TEST_F(GroupFormFrame, NewVersionIsAddedOncePerGroupWithAllFiveValues)
{
    const auto [a, ids] = groupWith("Room A", {"A", "B"}, "one", "@First");
    const auto [b, none] = groupWith("Room B", {}, "one", "@First");
    // Room A is selected three times, as itself and through two versions, yet must gain a single
    // version: 2 become 3 there, and 0 become 1 in Room B.
    frame->SetSelection({{a, 0}, {a, ids[0]}, {a, ids[1]}, {b, 0}});
    frame->script = [](CGroupVersionDlg &dialog) {
        // Checked before the code is typed. The code always opens empty for a new version, even
        // when the other values are prefilled.
        EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled()) << "a new version needs a code";
        type(dialog, CGroupVersionDlg::IDC_CODE, "C");
        type(dialog, CGroupVersionDlg::IDC_DESCRIPTION, "third");
        return IDOK;
    };
    frame->OnNewVersion();
    EXPECT_EQ(frame->dialogMode, CGroupVersionDlg::NewVersion);
    EXPECT_EQ(u8(frame->shownVersion.Code), "");
    EXPECT_EQ(u8(frame->shownVersion.PageLayout), "one") << "the common template is offered";
    EXPECT_EQ(u8(frame->shownVersion.NameFormat), "@First");
    for (const CString &id : {a, b}) {
        const CGroupVersions stored = document->GetGroupPageVersion(id);
        // GetVersionAt takes a position, not an id. The new version is appended, so it's at the
        // last one, which is 2 of 0 to 2 for Room A.
        const CGroupVersion added = stored.GetVersionAt(stored.GetOrder().size() - 1);
        EXPECT_EQ(u8(added.Code), "C");
        EXPECT_EQ(u8(added.Description), "third");
        EXPECT_EQ(u8(added.PageLayout), "one") << "untouched values are taken too";
        EXPECT_EQ(u8(added.NameFormat), "@First");
    }
    EXPECT_EQ(document->GetGroupPageVersion(a).GetOrder().size(), 3u);
    EXPECT_EQ(document->GetGroupPageVersion(b).GetOrder().size(), 1u);
}

TEST_F(GroupFormFrame, RemoveVersionsAsksAndStoresEachGroupOnce)
{
    uitest::ScriptedPrompter prompter;
    const auto [a, ids] = groupWith("Room A", {"V1", "V2", "V3"});
    const auto [b, bIds] = groupWith("Room B", {"W1"});

    // Only groups: the question, then nothing.
    frame->SetSelection({{a, 0}, {b, 0}});
    stores.versionStores.clear();
    // Answers are set before each command, because the question is asked and answered while the
    // command runs.
    prompter.answers = {IDYES};
    frame->OnRemoveVersions();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(u8(prompter.boxes[0].text), "Are you sure you want to remove these versions?");
    EXPECT_TRUE(stores.versionStores.empty());

    // No stops.
    frame->SetSelection({{a, ids[1]}});
    prompter.answers = {IDNO};
    frame->OnRemoveVersions();
    EXPECT_EQ(document->GetGroupPageVersion(a).GetOrder().size(), 3u);

    // The groups are mixed and Room A's own row lies between its versions, so the removals must be
    // gathered by group first. Id 0 is passed over, and V1 is all that remains.
    frame->SetSelection({{b, bIds[0]}, {a, ids[1]}, {a, 0}, {a, ids[2]}});
    prompter.answers = {IDYES};
    frame->OnRemoveVersions();
    EXPECT_EQ(document->GetGroupPageVersion(a).GetOrder(), (std::vector<LONG>{ids[0]}));
    EXPECT_TRUE(document->GetGroupPageVersion(b).GetOrder().empty());
    // Room A loses two versions in one store, not two. The counter wasn't cleared after the
    // earlier steps, so a store made by the answer No would also show up here as a 2.
    EXPECT_EQ(stores.versionStores, (std::map<std::string, int>{{u8(a), 1}, {u8(b), 1}}));
}

TEST_F(GroupFormFrame, ApreviewWithoutItsTemplateShowsThePrimaryImage)
{
    const CString photo = photograph(300, 200);
    // No template was made under this name; the fixture has only "one" and "two". The photo is
    // given to this group alone.
    CGroupVersions versions = base("missing");
    const LONG v = versions.AddVersion(version("X", "missing"));
    const CString a = group(room, "", versions, {photo});
    const CString b = group(folder("Room B"), "", base("one"));
    frame->SetSelection({{a, v}, {b, 0}});
    CGroupFormImagesView &view = frame->ImagesView();
    // The cells follow the order of the selection. The flag adds the page layout to the caption,
    // as in "Room B - one".
    EXPECT_EQ(u8(view.Caption(0, false)), "Room 1 [X]");
    EXPECT_EQ(u8(view.Caption(1, true)), "Room B - one");

    struct Case {
        int index;
        bool photograph; // the orange quadrant shows
    } cases[] = {{0, true}, {1, false}};
    for (const Case &c : cases) {
        devicetest::MemoryTarget target(240, 200);
        // Draws one cell straight into a bitmap of 240 by 200, so nothing has to be on screen.
        view.OwnerDrawCell(&view.Cells(), &target.dc, c.index, CRect(0, 0, 240, 200), CRect(0, 0, 240, 200), 0);
        const QImage pixels = target.pixels();
        int orange = 0, white = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 240; ++x) {
                const QColor p = pixels.pixelColor(x, y);
                // Adding the condition counts a pixel as 1 when it holds. The tests are loose
                // bounds on red, green and blue, because scaling the photo can blend its colours.
                orange += p.red() > 200 && p.blue() < 80 && p.green() < 180;
                white += p == Qt::white;
            }
        // Of 48,000 pixels, 500 is about 1 percent and 5,000 about 10, so stray edge pixels decide
        // neither check.
        EXPECT_EQ(orange > 500, c.photograph) << c.index;
        EXPECT_EQ(white > 5000, !c.photograph) << c.index << ": the page is drawn on white";
        EXPECT_EQ(pixels.pixel(0, 100), qRgb(255, 255, 255)) << "the cell's light edge";
        EXPECT_EQ(pixels.pixel(239, 100), qRgb(0x40, 0x40, 0x40)) << "the cell's dark edge";
    }
}

TEST_F(GroupFormFrame, DesignsChangeRepaintsThePreviewsOnceAfterAQuarterSecond)
{
    // Time moves only through Advance, so the wait is tested exactly and without sleeping.
    uitest::ManualClock clock;
    const auto [a, ids] = groupWith("Room A", {});
    frame->SetSelection({{a, 0}});
    COwnerCellCtl &cells = frame->ImagesView().Cells();
    // Selecting the group must leave no redraw waiting, or the checks below would prove nothing
    // about the designs change.
    EXPECT_FALSE(cells.IsRedrawPending());
    AppChannel().Broadcast(DesignsChange());
    clock.Advance(200);
    AppChannel().Broadcast(DesignsChange());
    clock.Advance(200);
    // By now 400 ms have passed since the first change but only 200 since the second. A wait
    // counted from the first would have ended at 250.
    EXPECT_TRUE(cells.IsRedrawPending()) << "the second change restarted the wait";
    clock.Advance(60);
    // 260 ms after the second change the quarter second is over and the repaint is no longer
    // pending.
    EXPECT_FALSE(cells.IsRedrawPending());
}

TEST_F(GroupFormFrame, AModeFrameMadeBeforeAnyJobShowsAnEmptyList)
{
    // The database kinds start without a store and without a job.
    CTheDocument withoutStore(0);
    // Built on its own document, since the fixture's already has a store and a job.
    ScriptedFormFrame early(&withoutStore, nullptr);
    early.ActivateMode();
    EXPECT_EQ(early.ListView().List().Grid().GetRowCount(), 1);
    // The new-file event reaches the list while there's still no store, and it must cope and keep
    // just its header row.
    withoutStore.Broadcast(FileNewEvent());
    EXPECT_EQ(early.ListView().List().Grid().GetRowCount(), 1);
}

TEST_F(GroupFormFrame, SplitterGivesTheListThreeTenthsOnceShown)
{
    ScriptedFormFrame placed(document.get(), nullptr);
    // The size is set before the mode is activated, so the share is taken from a known width:
    // three tenths of 1000 is 300.
    placed.resize(1000, 600);
    placed.ActivateMode();
    // Lets pending layout events run before the column is measured.
    QCoreApplication::processEvents();
    int current = 0, minimum = 0;
    placed.Splitter().GetColumnInfo(0, current, minimum);
    EXPECT_NEAR(current, 300, 8);
    // The minimum is given as 50 horizontal dialog units, so it's converted here in the same way
    // instead of being compared with a fixed pixel count.
    EXPECT_EQ(minimum, ui::DialogUnits::Standard().X(50));
    EXPECT_EQ(placed.GetMenuId(), 601u);
    EXPECT_NE(placed.GetToolBar(), nullptr) << "toolbar 600 with its pictures";
}

} // namespace
} // namespace grouppagetest
