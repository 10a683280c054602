/*
 * Exercises the document's undo history for chroma keys against a store that only remembers keys
 * and logs writes. Each test sets keys through the document, closes the step with CloseUndoStep
 * and then replays it with Undo or Redo, judging the result by the store's write log or by the key
 * it now holds. A change cannot be undone until its step is closed, so the order of set, close and
 * undo matters throughout. The last test needs no document and checks directly the comparison that
 * decides whether two keys count as equal.
 */
#include "storetest.h"

#include <map>

namespace {

// Leaves every other field at its default, so two keys from here differ in colour alone, and the
// default method is one that compares the colour.
ChromaKeyParameters hueKey(LONG colour)
{
    ChromaKeyParameters key;
    key.IsOn = 1;
    key.KeyColour = colour;
    return key;
}

// Keeps each image's chroma key and logs every write as "image=colour".
class ChromaKeyStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    // The map's operator[] creates a default key for an image it has not met, which is why undoing
    // an image's first change shows up as colour 0.
    ChromaKeyParameters GetImageChromaKey(const CString &imageId) override { return keys[imageId]; }
    void SetImageChromaKey(const CString &imageId, const ChromaKeyParameters &key) override
    {
        keys[imageId] = key;
        writes.push_back(imageId.qstring().toStdString() + "=" + std::to_string(key.KeyColour));
    }
    std::map<CString, ChromaKeyParameters> keys;
    std::vector<std::string> writes;
};

class ChromaKeyUndo : public testing::Test {
protected:
    ChromaKeyUndo() : m_document(2), store(static_cast<ChromaKeyStore &>(*m_document.GetImplementation())) {}

    LONG colourOf(const char16_t *image) { return store.keys[image].KeyColour; }

    // Must stay above m_document: members are built in declaration order, and the document's store
    // has to come from this factory for the cast in the constructor to be valid.
    ScopedStoreKinds m_kinds{factoryOf<ChromaKeyStore>()};
    CTheDocument m_document;
    ChromaKeyStore &store;
};

TEST_F(ChromaKeyUndo, SettingsThatKeyAlikeAreNeitherWrittenNorRecorded)
{
    // Goes straight into the map, past the document, so the history and the write log both start
    // empty.
    store.keys[u"a"] = hueKey(5);
    ChromaKeyParameters same = hueKey(5);
    same.Profile = "ignored by a hue key";
    m_document.SetImageChromaKey(u"a", same);
    m_document.CloseUndoStep();
    EXPECT_TRUE(store.writes.empty());
    EXPECT_FALSE(m_document.CanUndo());
}

TEST_F(ChromaKeyUndo, AStepUndoesLastChangeFirstAndRedoesInOrder)
{
    m_document.SetImageChromaKey(u"a", hueKey(1));
    m_document.SetImageChromaKey(u"b", hueKey(2));
    m_document.SetImageChromaKey(u"c", hueKey(3));
    EXPECT_FALSE(m_document.CanUndo()); // the step is still open
    m_document.CloseUndoStep();
    ASSERT_TRUE(m_document.CanUndo());
    EXPECT_FALSE(m_document.CanRedo());

    // Drops the three writes made while setting the keys, so the next comparison sees only what
    // the undo wrote.
    store.writes.clear();
    m_document.Undo();
    EXPECT_EQ(store.writes, (std::vector<std::string>{"c=0", "b=0", "a=0"}));
    EXPECT_FALSE(m_document.CanUndo());
    EXPECT_TRUE(m_document.CanRedo());

    store.writes.clear();
    m_document.Redo();
    EXPECT_EQ(store.writes, (std::vector<std::string>{"a=1", "b=2", "c=3"}));
    EXPECT_TRUE(m_document.CanUndo());
    EXPECT_FALSE(m_document.CanRedo());
}

TEST_F(ChromaKeyUndo, FullRingKeepsTheLastFifteenSteps)
{
    // Step n takes the colour from n-1 to n. With room for fifteen steps, the sixteenth pushes out
    // the step 0 -> 1, so undoing all that is left runs from 16 down to 1 and never reaches 0.
    for (LONG colour = 1; colour <= 16; ++colour) {
        m_document.SetImageChromaKey(u"a", hueKey(colour));
        m_document.CloseUndoStep();
    }
    int undone = 0;
    while (m_document.CanUndo()) {
        m_document.Undo();
        ++undone;
    }
    EXPECT_EQ(undone, 15);
    EXPECT_EQ(colourOf(u"a"), 1); // the first step was dropped
    int redone = 0;
    while (m_document.CanRedo()) {
        m_document.Redo();
        ++redone;
    }
    EXPECT_EQ(redone, 15);
    EXPECT_EQ(colourOf(u"a"), 16);
}

TEST_F(ChromaKeyUndo, AChangeAfterUndoDropsTheRedo)
{
    for (LONG colour : {1, 2}) {
        m_document.SetImageChromaKey(u"a", hueKey(colour));
        m_document.CloseUndoStep();
    }
    m_document.Undo();
    ASSERT_TRUE(m_document.CanRedo());
    // The redo of 1 -> 2 is lost as soon as a new change is set, even on another image and before
    // its step is closed.
    m_document.SetImageChromaKey(u"b", hueKey(7));
    EXPECT_FALSE(m_document.CanRedo());
    m_document.CloseUndoStep();
    // Takes back only b, from 7 to 0. The colour of a stays 1, so the dropped step 1 -> 2 has left
    // nothing behind in the undo list.
    m_document.Undo();
    EXPECT_EQ(colourOf(u"b"), 0);
    EXPECT_EQ(colourOf(u"a"), 1);
}

TEST_F(ChromaKeyUndo, ClosingRightAfterUndoKeepsTheRedo)
{
    m_document.SetImageChromaKey(u"a", hueKey(1));
    m_document.CloseUndoStep();
    m_document.Undo();
    m_document.CloseUndoStep(); // e.g. a sampling click that changed nothing
    EXPECT_FALSE(m_document.CanUndo());
    ASSERT_TRUE(m_document.CanRedo());
    m_document.Redo();
    EXPECT_EQ(colourOf(u"a"), 1);
}

TEST_F(ChromaKeyUndo, ReplayedSettingsAreNotRecordedAndEqualOnesAreSkipped)
{
    m_document.SetImageChromaKey(u"a", hueKey(1));
    // Both changes to the same image stay separate within the step; they are not merged into one
    // change 0 -> 2.
    m_document.SetImageChromaKey(u"a", hueKey(2));
    m_document.CloseUndoStep();
    store.writes.clear();
    m_document.Undo();
    // Last change first: 2 -> 1, then 1 -> 0.
    EXPECT_EQ(store.writes, (std::vector<std::string>{"a=1", "a=0"}));
    store.keys[u"a"] = hueKey(1); // changed outside the history
    store.writes.clear();
    m_document.Redo();
    EXPECT_EQ(store.writes, (std::vector<std::string>{"a=2"})); // 0 -> 1 is skipped
    // Replaying recorded nothing: the one step is undone again, and then nothing is left.
    store.writes.clear();
    // The undo still restores 1 and then 0, although the redo before it wrote only one of its two
    // changes.
    m_document.Undo();
    EXPECT_EQ(store.writes, (std::vector<std::string>{"a=1", "a=0"}));
    EXPECT_FALSE(m_document.CanUndo());
}

TEST(SameChromaKey, ComparesWhatTheMethodUses)
{
    const auto profile = [](const char *text) {
        ChromaKeyParameters key;
        key.Method = ChromaKeyParameters::ProfileKey;
        key.IsOn = 1;
        key.Profile = text;
        return key;
    };
    // Differs from the plain profile key only in fields that a hue key uses, so the two must still
    // count as equal.
    ChromaKeyParameters profileOtherHue = profile("p");
    profileOtherHue.KeyColour = 99;
    profileOtherHue.LowThreshold = 0.5f;
    ChromaKeyParameters hueOtherTolerance = hueKey(1);
    hueOtherTolerance.HueTolerance = 11;
    ChromaKeyParameters hueOtherHigh = hueKey(1);
    hueOtherHigh.HighThreshold = 0.3f;
    ChromaKeyParameters withOpaque = hueKey(1);
    withOpaque.Opaque.push_back({1, 10, 10, 20, 20});
    ChromaKeyParameters withGarbage = hueKey(1);
    withGarbage.Garbage.push_back({1, 10, 10, 20, 20});
    ChromaKeyParameters off = hueKey(1);
    off.IsOn = 0;
    const struct {
        const char *what;
        ChromaKeyParameters a, b;
        bool same;
    } cases[] = {
        {"profile key ignores the hue fields", profile("p"), profileOtherHue, true},
        {"profile key compares the profile", profile("p"), profile("q"), false},
        {"hue key ignores the profile", hueKey(1),
         [] {
             auto k = hueKey(1);
             k.Profile = "x";
             return k;
         }(),
         true},
        {"hue key compares the colour", hueKey(1), hueKey(2), false},
        {"hue key compares the angles", hueKey(1), hueOtherTolerance, false},
        {"hue key compares the thresholds", hueKey(1), hueOtherHigh, false},
        {"opaque areas", hueKey(1), withOpaque, false},
        {"garbage areas", hueKey(1), withGarbage, false},
        {"on flag", hueKey(1), off, false},
        {"method", hueKey(1),
         [] {
             auto k = hueKey(1);
             // Every other field stays the same, so only the differing method can make this pair
             // unequal.
             k.Method = ChromaKeyParameters::ProfileKey;
             return k;
         }(),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SameChromaKey(c.a, c.b), c.same);
        // Swapping the operands catches a comparison that picks its fields by the method of one
        // side only.
        EXPECT_EQ(SameChromaKey(c.b, c.a), c.same);
    }
}

} // namespace
