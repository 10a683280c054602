// The group version dialog over a job file store with group templates in folders: caption and
// modes, the folders combo, the template buttons, the flags of what the user touched, the job's
// template folder and the preview.
#include "groups/form/groupversiondlg.h"

#include "controls/options/options.h"
#include "tests/groups/grouplisttest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace grouppagetest {
namespace {

using subjectstest::u8;

// Runs the group version dialog without a modal loop and checks what it shows, what it stores and
// how it ends. The subclass builds and fills the controls, makes OK and Cancel callable and acts
// on the controls by id. The fixture writes templates into folders and opens dialogs on a version,
// a group and a mode. Results are read back from the change flags, the edited values, the
// document's template folder and the preview's pixels. The template filter is a global option that
// dialogs read and write, so the fixture sets it before each test and restores it afterwards.
class VersionDialog : public CGroupVersionDlg {
public:
    using CGroupVersionDlg::CGroupVersionDlg;
    // The controls must exist before OnInitDialog fills them. No event loop is started, so
    // result() stays 0 until a handler ends the dialog.
    void Open()
    {
        EnsureBuilt();
        OnInitDialog();
    }
    using CGroupVersionDlg::OnCancel;
    using CGroupVersionDlg::OnOK;

    bool OkEnabled() const { return GetDlgItem(IDOK)->isEnabled(); }
    // isHidden asks for the control's own hidden state. isVisible would also need the dialog
    // itself to be on screen and would be false for controls that are meant to show.
    bool Shown(UINT id) const { return !GetDlgItem(id)->isHidden(); }
    // The id must name a line edit, as the cast is not checked. In Qt setText emits textChanged
    // but not textEdited, and emits nothing when the text is the same as before.
    void Type(UINT id, const char *text) { static_cast<QLineEdit *>(GetDlgItem(id))->setText(QString(text)); }
    void Click(UINT id) { static_cast<QAbstractButton *>(GetDlgItem(id))->click(); }
    QComboBox *Folders() const { return static_cast<QComboBox *>(GetDlgItem(IDC_FOLDERS)); }
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < Folders()->count(); ++i)
            out.push_back(Folders()->itemText(i).toStdString());
        return out;
    }
    void ChooseFolder(const char *text)
    {
        // MatchFixedString on its own ignores case in Qt. The second flag is needed to tell "B/C"
        // from "b/C".
        const int index = Folders()->findText(QString(text), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        // A failed ASSERT leaves this method only. The calling test goes on, with the folder
        // unchanged.
        ASSERT_GE(index, 0) << text;
        Folders()->setCurrentIndex(index);
        // Qt emits activated for a choice made by the user and not for setCurrentIndex, so it is
        // emitted here to complete the imitation.
        emit Folders()->activated(index);
    }
    // The keys of the template buttons, "*" before the checked one.
    std::vector<std::string> Buttons()
    {
        std::vector<std::string> out;
        for (int row = Pages().GetFixedRowCount(); row < Pages().GetRowCount(false); ++row) {
            Variant key = Pages().GetRowData(row);
            // The key is turned into a string whatever type it was stored as, since bstrVal can be
            // read only from a string variant.
            key.changeType(VT_BSTR);
            out.push_back((Pages().IsRowSelected(row) ? "*" : "") + u8(CString(key.bstrVal)));
        }
        return out;
    }
    // Finds the key whether its button is checked or not and returns a grid row, which is the
    // index in Buttons() plus the fixed rows. The result is -1 if there is no such button.
    int RowOf(const char *key)
    {
        const std::vector<std::string> keys = Buttons();
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key || keys[i] == std::string("*") + key)
                return Pages().GetFixedRowCount() + int(i);
        return -1;
    }
};

class GroupVersionDlg : public grouplisttest::GroupListTest {
protected:
    void SetUp() override
    {
        GroupListTest::SetUp();
        uitest::App();
        // The option outlives the test, so its value is kept for TearDown. Starting from false
        // means that dialogs open on "all" unless a test sets it otherwise.
        m_savedFilter = GetOptions().FilterTemplates;
        GetOptions().FilterTemplates = false;
    }
    void TearDown() override
    {
        GetOptions().FilterTemplates = m_savedFilter;
        GroupListTest::TearDown();
    }
    // Group templates `<folder>/<key>.tgt`, 4 x 2 inches unless given.
    void templatesIn(std::initializer_list<std::pair<const char *, const char *>> list,
                     const PageSize &size = {3, 4, 2, 0})
    {
        for (const auto &[folder, key] : list) {
            // An empty folder name puts the template in the root, which needs no directory made.
            // "B/C" with "t1" gives the design "B/C/t1", and mkpath makes B on the way.
            if (*folder)
                QDir(templates.path()).mkpath(folder);
            MakeDesign((QString(folder).isEmpty() ? QString(key) : QString(folder) + "/" + key).toUtf8().constData(),
                       size, nullptr);
        }
    }
    std::unique_ptr<VersionDialog> open(int mode, const CGroupVersion &version = CGroupVersion(),
                                        const DescriptionPair &group = DescriptionPair())
    {
        auto dialog = std::make_unique<VersionDialog>(*document, version, group, mode);
        dialog->Open();
        return dialog;
    }
    static CGroupVersion version(const char *code, const char *layout = "", const char *format = "")
    {
        return {CString(code), CString("about"), CString(layout), CString(format), false};
    }

private:
    bool m_savedFilter = false;
};

TEST_F(GroupVersionDlg, CaptionAndFieldsByMode)
{
    auto added = open(CGroupVersionDlg::NewVersion);
    EXPECT_EQ(added->windowTitle().toStdString(), "Group New Version");
    EXPECT_TRUE(added->Shown(CGroupVersionDlg::IDC_CODE));
    EXPECT_TRUE(added->Shown(CGroupVersionDlg::IDC_DESCRIPTION));
    EXPECT_FALSE(added->Shown(CGroupVersionDlg::IDC_SUBTYPE_LABEL));
    EXPECT_FALSE(added->Shown(CGroupVersionDlg::IDC_SUBTYPE));

    auto groups = open(CGroupVersionDlg::GroupDetails, version("A"), {CString("Class"), CString("Staff")});
    EXPECT_EQ(groups->windowTitle().toStdString(), "Group Set Details");
    EXPECT_TRUE(groups->Shown(CGroupVersionDlg::IDC_SUBTYPE_LABEL));
    EXPECT_EQ(groups->GetDlgItemText(CGroupVersionDlg::IDC_SUBTYPE_LABEL), CString("&Subtype:"));
    EXPECT_EQ(groups->GetDlgItemText(CGroupVersionDlg::IDC_SUBTYPE), CString("Staff"));
    for (UINT id : {CGroupVersionDlg::IDC_CODE_LABEL, CGroupVersionDlg::IDC_CODE,
                    CGroupVersionDlg::IDC_DESCRIPTION_LABEL, CGroupVersionDlg::IDC_DESCRIPTION})
        EXPECT_FALSE(groups->Shown(id)) << id;
    EXPECT_EQ(groups->GetChangeFlags(), 0u) << "filling the controls is no change";

    auto versions = open(CGroupVersionDlg::VersionDetails, version("A"));
    EXPECT_EQ(versions->windowTitle().toStdString(), "Group Set Details");
    EXPECT_EQ(versions->GetDlgItemText(CGroupVersionDlg::IDC_CODE), CString("A"));
    EXPECT_EQ(versions->GetDlgItemText(CGroupVersionDlg::IDC_DESCRIPTION), CString("about"));
}

TEST_F(GroupVersionDlg, OkNeedsACodeOnlyForANewVersion)
{
    auto added = open(CGroupVersionDlg::NewVersion);
    EXPECT_FALSE(added->OkEnabled());
    // Called directly, because a disabled button does not stop the handler from being reached by
    // the keyboard. The handler has to check for the code itself.
    added->OnOK();
    EXPECT_EQ(added->result(), 0) << "Enter does not pass the disabled OK";
    added->Type(CGroupVersionDlg::IDC_CODE, "X");
    EXPECT_TRUE(added->OkEnabled());
    added->Type(CGroupVersionDlg::IDC_CODE, "");
    EXPECT_FALSE(added->OkEnabled());
    // These dialogs open on an empty version, so the code is missing here too and OK is enabled
    // all the same.
    for (int mode : {CGroupVersionDlg::VersionDetails, CGroupVersionDlg::GroupDetails})
        EXPECT_TRUE(open(mode)->OkEnabled()) << mode;
}

TEST_F(GroupVersionDlg, EachEditSetsItsValueAndFlag)
{
    // Each case names a control, the one flag it may set, the text to type and the way to read the
    // value back.
    struct Case {
        UINT id;
        UINT flag;
        const char *text;
        std::function<CString(CGroupVersionDlg &)> value;
    } cases[] = {
        {CGroupVersionDlg::IDC_CODE, CGroupVersionDlg::kCodeChanged, "C1",
         [](CGroupVersionDlg &d) { return d.GetVersion().Code; }},
        {CGroupVersionDlg::IDC_DESCRIPTION, CGroupVersionDlg::kDescriptionChanged, "D1",
         [](CGroupVersionDlg &d) { return d.GetVersion().Description; }},
        {CGroupVersionDlg::IDC_NAME_FORMAT, CGroupVersionDlg::kNameFormatChanged, "@Last",
         [](CGroupVersionDlg &d) { return d.GetVersion().NameFormat; }},
        {CGroupVersionDlg::IDC_SUBTYPE, CGroupVersionDlg::kSubTypeChanged, "Staff",
         [](CGroupVersionDlg &d) { return d.GetGroupValues().second; }},
    };
    for (const Case &c : cases) {
        // A fresh dialog for each case keeps flags from adding up, so the comparison also shows
        // that no other flag was set. The typed texts differ from the starting ones, or no change
        // would be signalled.
        auto dialog = open(CGroupVersionDlg::VersionDetails, version("A"), {CString("Group text"), CString()});
        dialog->Type(c.id, c.text);
        EXPECT_EQ(dialog->GetChangeFlags(), c.flag) << c.id;
        EXPECT_EQ(u8(c.value(*dialog)), c.text);
        EXPECT_EQ(u8(dialog->GetGroupValues().first), "Group text") << "the group description never changes";
    }
    auto dialog = open(CGroupVersionDlg::VersionDetails, version("A"));
    dialog->Click(CGroupVersionDlg::IDC_EXCLUDE);
    EXPECT_EQ(dialog->GetChangeFlags(), CGroupVersionDlg::kExcludeChanged);
    EXPECT_TRUE(dialog->GetVersion().ExcludeOnline);
    dialog->Click(CGroupVersionDlg::IDC_EXCLUDE);
    EXPECT_FALSE(dialog->GetVersion().ExcludeOnline);
}

TEST_F(GroupVersionDlg, FoldersComboFromPathPrefixesWithCase)
{
    // No template lies directly in B or b, yet both become entries, since "B/C" gives "B" and
    // "B/C". The root template t0 gives none. The pair B and b needs a file system that keeps case
    // apart.
    templatesIn({{"B/C", "t1"}, {"A", "t2"}, {"", "t0"}, {"b/C", "t3"}});
    document->SetTemplateFolder(CString("B/C"));
    auto dialog = open(CGroupVersionDlg::VersionDetails);
    // Two folders whose names differ in case are two folders.
    EXPECT_EQ(dialog->FolderEntries(), (std::vector<std::string>{"A", "B", "B/C", "b", "b/C"}));
    EXPECT_EQ(dialog->Folders()->currentText().toStdString(), "B/C");
    EXPECT_FALSE(dialog->Folders()->isEnabled()) << "\"all\" is chosen";

    // "b/c" differs from both "B/C" and "b/C" in case alone, so no entry may be selected for it.
    document->SetTemplateFolder(CString("b/c"));
    EXPECT_EQ(open(CGroupVersionDlg::VersionDetails)->Folders()->currentIndex(), -1)
        << "the job's folder is compared with case";
}

TEST_F(GroupVersionDlg, FolderButtonsShowTheRootThenEachPrefix)
{
    // "A/Bee" begins with the same characters as "A/B" but is another folder. Prefixes must be
    // compared by whole path parts, or "beside" would turn up among the buttons for "A/B".
    templatesIn({{"A/B", "deep"}, {"A", "mid"}, {"", "top"}, {"Other", "else"}, {"A/Bee", "beside"}});
    auto dialog = open(CGroupVersionDlg::VersionDetails, version("", "mid"));
    EXPECT_EQ(dialog->Buttons().size(), 5u) << "all templates";
    EXPECT_EQ(dialog->RowOf("mid") >= 0, true);
    EXPECT_EQ(dialog->Buttons()[size_t(dialog->RowOf("mid") - dialog->Pages().GetFixedRowCount())], "*mid");

    // The folder is set while the dialog is already open, so the click below has to take it from
    // the document.
    document->SetTemplateFolder(CString("A/B"));
    dialog->Click(CGroupVersionDlg::IDC_FOLDER);
    EXPECT_TRUE(GetOptions().FilterTemplates) << "the choice is stored at once";
    EXPECT_TRUE(dialog->Folders()->isEnabled());
    // For "A/B" the buttons come from the root, then A, then A/B: top, mid, deep. Templates in
    // Other and A/Bee are left out.
    EXPECT_EQ(dialog->Buttons(), (std::vector<std::string>{"top", "*mid", "deep"}));

    dialog->ChooseFolder("Other");
    EXPECT_EQ(u8(document->GetTemplateFolder()), "Other");
    // The version's layout is still "mid", which is not in the root or in Other, so no button is
    // checked. Leaving it out of the list must not change the version, as the flags at the end
    // confirm.
    EXPECT_EQ(dialog->Buttons(), (std::vector<std::string>{"top", "else"}));

    dialog->Click(CGroupVersionDlg::IDC_ALL);
    EXPECT_FALSE(GetOptions().FilterTemplates);
    EXPECT_EQ(dialog->Buttons().size(), 5u);
    EXPECT_EQ(dialog->GetChangeFlags(), 0u) << "the filter and the folder are no change of the version";
}

TEST_F(GroupVersionDlg, TheJobsFolderOnCancelAndOk)
{
    templatesIn({{"A", "t1"}, {"B", "t2"}});
    GetOptions().FilterTemplates = true;
    auto cancelled = open(CGroupVersionDlg::VersionDetails);
    cancelled->ChooseFolder("B");
    // The folder went into the document when it was chosen, and Cancel does not take it back.
    cancelled->OnCancel();
    EXPECT_EQ(u8(document->GetTemplateFolder()), "B") << "Cancel keeps a folder chosen";

    auto kept = open(CGroupVersionDlg::VersionDetails);
    kept->OnOK();
    EXPECT_EQ(kept->result(), IDOK);
    EXPECT_EQ(u8(document->GetTemplateFolder()), "B") << "\"folder\" keeps it at OK";

    // This case comes last because the click also turns the stored filter off, and a dialog opened
    // later would start on "all".
    auto all = open(CGroupVersionDlg::VersionDetails);
    all->Click(CGroupVersionDlg::IDC_ALL);
    all->OnOK();
    EXPECT_EQ(u8(document->GetTemplateFolder()), "") << "\"all\" clears it at OK";
}

TEST_F(GroupVersionDlg, TemplateButtonsChooseTheLayoutAndPreview)
{
    templatesIn({{"", "one"}, {"", "two"}});
    // A layout that names no template is accepted: the buttons are listed, none is checked and
    // there is no picture.
    auto unknown = open(CGroupVersionDlg::VersionDetails, version("A", "gone"));
    EXPECT_EQ(unknown->Buttons(), (std::vector<std::string>{"one", "two"})) << "nothing checked";
    EXPECT_FALSE(unknown->Preview().GetImage());

    auto dialog = open(CGroupVersionDlg::VersionDetails, version("A", "one"));
    EXPECT_TRUE(dialog->Preview().GetImage()) << "the chosen template's preview at once";
    EXPECT_EQ(dialog->GetChangeFlags(), 0u);
    // The handler is called as for a click on the row already chosen. The layout stays "one", yet
    // the flag is set.
    dialog->OnListClick(dialog->Pages());
    EXPECT_EQ(dialog->GetChangeFlags(), CGroupVersionDlg::kLayoutChanged) << "a click on the checked template counts";

    auto other = open(CGroupVersionDlg::VersionDetails, version("A", "one"));
    // Moving the focus is enough to choose a template. No click is sent here, and the layout, the
    // flag and the preview follow.
    other->Pages().SetFocusRow(other->RowOf("two"));
    EXPECT_EQ(u8(other->GetVersion().PageLayout), "two");
    EXPECT_EQ(other->GetChangeFlags(), CGroupVersionDlg::kLayoutChanged);
    EXPECT_TRUE(other->Preview().GetImage());

    other->OnListDblClick(other->Pages());
    EXPECT_EQ(other->result(), IDOK);

    auto added = open(CGroupVersionDlg::NewVersion, CGroupVersion());
    added->Pages().SetFocusRow(added->RowOf("one"));
    added->OnListDblClick(added->Pages());
    EXPECT_EQ(added->result(), 0) << "a double click ends as OK does: not without a code";
    // The refused double click left the dialog open with its layout chosen. Once there is a code
    // the same double click ends it, and "one" is still the layout.
    added->Type(CGroupVersionDlg::IDC_CODE, "N");
    added->OnListDblClick(added->Pages());
    EXPECT_EQ(added->result(), IDOK);
    EXPECT_EQ(u8(added->GetVersion().PageLayout), "one");
}

// The preview control drawn into a memory picture of 300 x 200.
QImage drawPreview(CGroupVersionDlg &dialog)
{
    devicetest::MemoryTarget target(300, 200);
    dialog.Preview().DrawCtl(&target.dc, CRect(0, 0, 300, 200), CRect(0, 0, 300, 200));
    return target.pixels();
}

TEST_F(GroupVersionDlg, PreviewIsFittedOnWhiteInAGreyFrame)
{
    templatesIn({{"", "wide"}});
    templatesIn({{"", "turned"}}, {3, 4, 2, 0.25});
    QFile broken(templates.filePath("broken.tgt"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a template");
    broken.close();

    // The paper is the largest rectangle of the template's proportions that fits 300 x 200,
    // centred. For 4 x 2 the scale is min(300/4, 200/2) = 75, giving 300 x 150 from y 25 to 175.
    // Turned to 2 x 4 it is min(150, 50) = 50, giving 100 x 200 from x 100 to 200.
    struct Case {
        const char *key;
        int left, top, right, bottom; // the white paper
    } cases[] = {{"wide", 0, 25, 300, 175}, {"turned", 100, 0, 200, 200}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        auto dialog = open(CGroupVersionDlg::VersionDetails, version("A", c.key));
        ASSERT_TRUE(dialog->Preview().GetImage()) << "a turned template is previewed by its bounding frame";
        const QImage pixels = drawPreview(*dialog);
        const QColor buttonFace = [] {
            const COLORREF c = GetSysColor(COLOR_BTNFACE);
            return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
        }();
        const int midX = (c.left + c.right) / 2, midY = (c.top + c.bottom) / 2;
        EXPECT_EQ(pixels.pixel(midX, midY), qRgb(255, 255, 255));
        EXPECT_EQ(pixels.pixel(c.left + 1, c.top + 1), qRgb(255, 255, 255));
        EXPECT_EQ(pixels.pixel(c.right - 2, c.bottom - 2), qRgb(255, 255, 255));
        // The paper fills the control in one direction, so the frame has room only on the other
        // two sides and is checked there. Right and bottom are exclusive: with rows 25 to 174
        // white, the frame lies on rows 24 and 175.
        if (c.top > 0) {
            EXPECT_EQ(pixels.pixel(midX, c.top - 1), qRgb(0x80, 0x80, 0x80));
            EXPECT_EQ(pixels.pixel(midX, c.bottom), qRgb(0x80, 0x80, 0x80));
            EXPECT_EQ(pixels.pixel(midX, 5), buttonFace.rgb());
        } else {
            EXPECT_EQ(pixels.pixel(c.left - 1, midY), qRgb(0x80, 0x80, 0x80));
            EXPECT_EQ(pixels.pixel(c.right, midY), qRgb(0x80, 0x80, 0x80));
            EXPECT_EQ(pixels.pixel(5, midY), buttonFace.rgb());
        }
    }

    auto none = open(CGroupVersionDlg::VersionDetails, version("A", "broken"));
    EXPECT_FALSE(none->Preview().GetImage()) << "a template that cannot be read leaves the preview empty";
    const QImage empty = drawPreview(*none);
    // The centre would be white if paper had been drawn. Having the colour of a point near the
    // corner, it shows plain background.
    EXPECT_EQ(empty.pixel(150, 100), empty.pixel(2, 2));
}

} // namespace
} // namespace grouppagetest
