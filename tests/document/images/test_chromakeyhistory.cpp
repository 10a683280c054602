// The chroma-key undo history of the document over the job file store: what the store holds
// afterwards, read back with GetImageChromaKey, and the order in which it was written.
#include "documentimagestest.h"

namespace docimages {
namespace {

// Sets the switch and the key colour only, so two keys made with the same colour are equal in
// their other settings too. The colour doubles as the mark by which the tests tell one change from
// another.
ChromaKeyParameters keyed(LONG colour)
{
    ChromaKeyParameters key;
    key.IsOn = 1;
    key.KeyColour = colour;
    return key;
}

// The images whose chroma key the store changed, by label, in order.
class KeyWrites : public EventSink {
public:
    // Keeps a reference, not a copy: the fixture builds this sink before its constructor body adds
    // the images, and their labels must still be found later.
    explicit KeyWrites(std::map<CString, std::string> &labels) : m_labels(labels) {}
    int OnEvent(EventSource *, Event &e) override
    {
        // Other events are passed over. An image without a label would be listed as an empty
        // string, since the map lookup adds one.
        if (auto *changed = dynamic_cast<ImageChromaKeyChangeEvent *>(&e))
            images.push_back(m_labels[changed->id]);
        return 0;
    }
    std::vector<std::string> images;

private:
    std::map<CString, std::string> &m_labels;
};

class ChromaKeyUndo : public DocumentImages {
protected:
    ChromaKeyUndo()
    {
        a = addGroupImage("a");
        b = addGroupImage("b");
        c = addGroupImage("c");
        // Attached after the three images exist, so adding them cannot put entries in the list.
        document->Attach(&writes);
    }
    LONG colourOf(const CString &image) { return document->GetImageChromaKey(image).KeyColour; }
    std::vector<LONG> colours() { return {colourOf(a), colourOf(b), colourOf(c)}; }

    CString a, b, c;
    KeyWrites writes{labels};
};

TEST_F(ChromaKeyUndo, EqualSettingsRecordNothingAndLeaveTheJobUnchanged)
{
    document->SetImageChromaKey(a, keyed(5));
    document->CloseUndoStep();
    // Saving clears the modified mark, so the later IsModified check speaks of the second setting
    // alone.
    ASSERT_TRUE(document->SaveJob());
    ChromaKeyParameters same = keyed(5);
    same.Profile = "not used by a hue key";
    writes.images.clear();
    document->SetImageChromaKey(a, same);
    // Closing a step in which nothing was recorded must not add an empty one, or the single Undo
    // below would not bring the colour back to 0.
    document->CloseUndoStep();
    EXPECT_TRUE(writes.images.empty());
    EXPECT_FALSE(document->IsModified());
    document->Undo();
    EXPECT_EQ(colourOf(a), 0);
    EXPECT_FALSE(document->CanUndo()) << "only the real change was a step";
}

TEST_F(ChromaKeyUndo, AStepOfThreeImagesUndoesBackwardsAndRedoesForwards)
{
    document->SetImageChromaKey(a, keyed(1));
    document->SetImageChromaKey(b, keyed(2));
    document->SetImageChromaKey(c, keyed(3));
    EXPECT_FALSE(document->CanUndo()) << "the step is still open";
    document->CloseUndoStep();
    ASSERT_TRUE(document->CanUndo());

    writes.images.clear();
    document->Undo();
    // Undo takes the step's changes from last to first; the order within one step is what is
    // checked here.
    EXPECT_EQ(writes.images, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(colours(), (std::vector<LONG>{0, 0, 0}));
    EXPECT_FALSE(document->CanUndo());

    writes.images.clear();
    document->Redo();
    EXPECT_EQ(writes.images, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(colours(), (std::vector<LONG>{1, 2, 3}));
    EXPECT_FALSE(document->CanRedo());
}

TEST_F(ChromaKeyUndo, SixteenClosedStepsLeaveFifteenToUndo)
{
    for (LONG colour = 1; colour <= 16; ++colour) {
        document->SetImageChromaKey(a, keyed(colour));
        document->CloseUndoStep();
    }
    int undone = 0;
    // The bound of 20 ends the loop even if CanUndo stays true.
    for (; document->CanUndo() && undone < 20; ++undone)
        document->Undo();
    // Sixteen steps run from colour 0 to 16. With the step from 0 to 1 gone, fifteen undos lead
    // from 16 down to 1.
    EXPECT_EQ(undone, 15);
    EXPECT_EQ(colourOf(a), 1) << "the first step was dropped";
}

TEST_F(ChromaKeyUndo, AChangeAfterUndoDropsTheRedo)
{
    document->SetImageChromaKey(a, keyed(1));
    document->CloseUndoStep();
    document->SetImageChromaKey(a, keyed(2));
    document->CloseUndoStep();
    document->Undo();
    ASSERT_TRUE(document->CanRedo());
    document->SetImageChromaKey(b, keyed(7));
    // The redo goes as soon as the change is made, while its step is still open and although it
    // concerns another image.
    EXPECT_FALSE(document->CanRedo());
    document->CloseUndoStep();
    document->Redo();
    // A redo that had survived would have set a back to 2.
    EXPECT_EQ(colours(), (std::vector<LONG>{1, 7, 0}));
    document->Undo();
    document->Undo();
    EXPECT_EQ(colours(), (std::vector<LONG>{0, 0, 0}));
}

} // namespace
} // namespace docimages
