// The image preview size dialog over a fake list of prepared sizes, and the File menu's preview
// commands end to end through the document with a fake store that offers the choice.
#include "tests/images/imagesdlgtest.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "foundation/events/events.h"
#include "images/imagepreviewdlg.h"
#include "platform/ui/window/cmdrouter.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using imagestest::ImagesDialogTest;

// Checks how a list of prepared sizes turns into lines and a chosen size, and how that choice
// travels on to the options and the document's listeners. FakeSizes hands the dialog a given list
// and notes the keys it was asked for, while the free helpers read the controls as the dialog
// runs. PreparedSizesStore puts the same dialog behind a document's store, and DraftEvents counts
// what the document then raises. The draft sizes live in options shared beyond one test, so the
// old values are put back afterwards.
class FakeSizes : public CImagePreviewSizes {
public:
    QList<int> GetPreparedSizes(int key) override
    {
        keys.push_back(key);
        return sizes;
    }
    QList<int> sizes;
    std::vector<int> keys;
};

// Gives null if the control is not a list widget. The callers use the result unchecked, so the
// dialog must be the preview size dialog.
QListWidget *sizeList(QWidget &dialog)
{
    return qobject_cast<QListWidget *>(static_cast<ui::Dialog &>(dialog).GetDlgItem(CImagePreviewDlg::IDC_SIZES));
}

QStringList lines(QWidget &dialog)
{
    QStringList texts;
    for (int i = 0; i < sizeList(dialog)->count(); ++i)
        texts << sizeList(dialog)->item(i)->text();
    return texts;
}

// An empty string means that no line is selected. This looks at the selection and not at the
// current row, which can differ.
QString selected(QWidget &dialog)
{
    const QList<QListWidgetItem *> items = sizeList(dialog)->selectedItems();
    return items.isEmpty() ? QString() : items.front()->text();
}

bool okEnabled(QWidget &dialog)
{
    return static_cast<ui::Dialog &>(dialog).GetDlgItem(IDOK)->isEnabled();
}

// Saves the draft size under key -1 before each test and restores it afterwards, as the tests
// overwrite it freely.
class ImagePreviewDlg : public ImagesDialogTest {
protected:
    void SetUp() override
    {
        ImagesDialogTest::SetUp();
        m_saved = GetOptions().GetImageDraftSize(kKey);
    }
    void TearDown() override { GetOptions().SetImageDraftSize(kKey, m_saved); }
    static constexpr int kKey = -1;

private:
    int m_saved = 0;
};

TEST_F(ImagePreviewDlg, ListsTheThumbnailFirstAndSelectsTheCurrentSize)
{
    struct Case {
        QList<int> sizes;
        int current;
        QStringList lines;
        QString selected;
    };
    // Size 0 stands for the thumbnail, which is listed even when the store has no sizes. The
    // others keep the store's order, so 80 stays behind 1000. A current size of 500 matches no
    // line and leaves nothing selected.
    const Case cases[] = {
        {{}, 0, {"[thumbnail]"}, "[thumbnail]"},
        {{250, 1000, 80}, 1000, {"[thumbnail]", "250Kb", "1000Kb", "80Kb"}, "1000Kb"},
        {{250, 1000}, 0, {"[thumbnail]", "250Kb", "1000Kb"}, "[thumbnail]"},
        {{250, 1000}, 500, {"[thumbnail]", "250Kb", "1000Kb"}, QString()},
    };
    for (const Case &c : cases) {
        FakeSizes store;
        store.sizes = c.sizes;
        // The dialog learns the current size from the options and not from its constructor's
        // arguments, so this comes before it is made.
        GetOptions().SetImageDraftSize(kKey, c.current);
        CImagePreviewDlg dialog(store, kKey, nullptr);
        const int result = run<CImagePreviewDlg>(dialog, [&](CImagePreviewDlg &d) {
            EXPECT_EQ(d.windowTitle(), "Image Preview");
            EXPECT_EQ(lines(d), c.lines);
            EXPECT_EQ(selected(d), c.selected);
            EXPECT_EQ(okEnabled(d), !c.selected.isEmpty()) << "OK only with a selection";
            static_cast<QDialog &>(d).reject();
        });
        EXPECT_EQ(result, IDCANCEL);
        // The store is asked once for each dialog, with the key passed through unchanged.
        EXPECT_EQ(store.keys, std::vector<int>{kKey});
    }
}

TEST_F(ImagePreviewDlg, PickingALineEnablesOkAndADoubleClickChoosesIt)
{
    FakeSizes store;
    store.sizes = {250, 1000};
    // A size the store does not offer, so the dialog opens with nothing selected.
    GetOptions().SetImageDraftSize(kKey, 500);
    CImagePreviewDlg dialog(store, kKey, nullptr);
    const int result = run<CImagePreviewDlg>(dialog, [&](CImagePreviewDlg &d) {
        QListWidget *list = sizeList(d);
        EXPECT_FALSE(okEnabled(d));
        list->setCurrentRow(1);
        EXPECT_TRUE(okEnabled(d));
        // Clearing the selection must disable OK again.
        list->clearSelection();
        EXPECT_FALSE(okEnabled(d));
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "OK without a selection does nothing";
        // Row 0 is the thumbnail, so row 2 is the second prepared size, and the chosen size below
        // is the number 1000 and not the line's text.
        QListWidgetItem *line = list->item(2);
        list->setCurrentItem(line);
        // The list's double-click signal, as a double click on the line gives it.
        emit list->itemDoubleClicked(line);
        // Without this way out, a dialog that stayed open would keep the modal loop, and the test,
        // running for ever.
        if (d.isVisible()) {
            ADD_FAILURE() << "a double click did not close the dialog";
            static_cast<QDialog &>(d).reject();
        }
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetChosenSize(), 1000);
}

// A store that keeps prepared sizes: the job file store with the choice a database store offers.
class PreparedSizesStore : public CTheDocumentGQV, public CImagePreviewSizes {
public:
    explicit PreparedSizesStore(CTheDocument *owner) : CTheDocumentGQV(owner), m_owner(owner) {}
    bool CanShowImagePreviews() override { return true; }
    bool ShowImagePreviews(int kind) override
    {
        CImagePreviewDlg dialog(*this, kind, nullptr);
        // Cancel and a choice equal to the current size end the same way: the options stay as they
        // are and no event is raised.
        if (dialog.DoModal() != IDOK || dialog.GetChosenSize() == GetOptions().GetImageDraftSize(kind))
            return false;
        // Stored before the event goes out, so a listener that reads the options finds the new
        // size.
        GetOptions().SetImageDraftSize(kind, dialog.GetChosenSize());
        m_owner->RaiseEvent(ImageDraftSizeChanged());
        return true;
    }
    // Key -2 has a list of its own, so the size that ends up chosen tells which key a command
    // sent.
    QList<int> GetPreparedSizes(int key) override { return key == -2 ? QList<int>{2000} : QList<int>{100, 400}; }

private:
    CTheDocument *m_owner;
};

class DraftEvents : public EventSink {
public:
    int OnEvent(EventSource *, Event &event) override
    {
        // The comparison adds 1 for a draft size event and 0 for any other kind.
        count += dynamic_cast<ImageDraftSizeChanged *>(&event) != nullptr;
        return 0;
    }
    int count = 0;
};

TEST_F(ImagePreviewDlg, ThePreviewCommandsReachTheStoreWithTheirKeys)
{
    // The fixture looks after key -1 only, so this test restores key -2 itself.
    const int savedGroup = GetOptions().GetImageDraftSize(-2);
    {
        // The job file store offers no choice: the commands are disabled.
        for (UINT id : {32835u, 32880u, 32881u}) {
            ui::CmdUI cmd(id);
            ui::UpdateCommand(*document, cmd);
            EXPECT_FALSE(cmd.enabled) << id;
        }
        // Registering hands back the previous entry for kind 2, which is put back below once the
        // document made with this store is gone.
        const CTheDocument::StoreKind previous = CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) { return std::make_unique<PreparedSizesStore>(owner); }, [] { return true; }});
        {
            // Hides the fixture's document of the same name inside this block.
            CTheDocument document(2);
            DraftEvents events;
            document.Attach(&events);
            struct Case {
                UINT command;
                int key;
                int row;
                int size;
                int events;
            };
            // Traced from 100 under -1 and 0 under -2: row 2 gives 400 and the first event. The
            // same 400 again adds none, row 1 of the other list gives 2000 and the second event,
            // and the thumbnail row sets 0 and raises the third.
            const Case cases[] = {
                {32835, -1, 2, 400, 1}, {32881, -1, 2, 400, 1}, {32880, -2, 1, 2000, 2}, {32881, -1, 0, 0, 3}};
            GetOptions().SetImageDraftSize(-1, 100);
            GetOptions().SetImageDraftSize(-2, 0);
            for (const Case &c : cases) {
                // Set before the command, because the command does not return until its modal
                // dialog has closed.
                onNextModal([&](QWidget &d) {
                    sizeList(d)->setCurrentRow(c.row);
                    static_cast<QPushButton *>(static_cast<ui::Dialog &>(d).GetDlgItem(IDOK))->click();
                });
                EXPECT_TRUE(ui::ExecuteCommand(document, c.command)) << c.command;
                EXPECT_EQ(GetOptions().GetImageDraftSize(c.key), c.size) << c.command;
                EXPECT_EQ(events.count, c.events) << c.command << ": the same size again raises nothing";
            }
            // The sink is declared after the document and so is destroyed first. Detaching keeps
            // the document from holding on to a dead listener.
            document.Detach(&events);
        }
        CTheDocument::RegisterStoreKind(2, previous);
    }
    GetOptions().SetImageDraftSize(-2, savedGroup);
}

} // namespace
