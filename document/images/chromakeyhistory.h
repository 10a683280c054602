#pragma once
// The document's undo history of image chroma keys: a ring of 16 steps, each a list of changes
// (image id, settings before, settings after). The step at `current` is open and collects changes;
// steps first..current-1 can be undone, current..top-1 redone. Closing a step on a full ring drops
// the oldest, so at most 15 steps can be undone. In memory only; never stored with the job.
#include "model/images/chromakey.h"
#include "platform/text/cstring.h"

#include <QList>

#include <array>
#include <functional>

struct ChromaKeyChange {
    CString imageId;
    ChromaKeyParameters before;
    ChromaKeyParameters after;
};

// Whether two settings key alike: on flag, method and both area lists equal, then for a profile key
// the profile, for a hue key the colour, the three angles and the two thresholds.
bool SameChromaKey(const ChromaKeyParameters &a, const ChromaKeyParameters &b);

class ChromaKeyHistory {
public:
    static constexpr int kSteps = 16;
    // Sets an image's settings while a step is replayed.
    using Apply = std::function<void(const CString &imageId, const ChromaKeyParameters &settings)>;

    // Appends the change to the open step; when steps could be redone they are dropped first.
    void Record(ChromaKeyChange change);
    // Closes the open step when it holds changes (an empty one stays open) and opens an empty one.
    // Nothing right after an Undo, when the step at current is one to redo.
    void CloseStep();
    bool CanUndo() const { return m_current != m_first; }
    bool CanRedo() const { return m_current != m_top; }
    // Steps back and applies that step's settings before, last change first. Nothing when no step
    // can be undone.
    void Undo(const Apply &apply);
    // Applies the open step's settings after, first change first, then steps on. Nothing when no step
    // can be redone.
    void Redo(const Apply &apply);
    // True while Undo or Redo applies settings, which then are not recorded again.
    bool IsReplaying() const { return m_replaying; }

private:
    void replay(const Apply &apply, bool backwards);

    std::array<QList<ChromaKeyChange>, kSteps> m_steps;
    int m_first = 0;
    int m_top = 0;
    int m_current = 0;
    bool m_replaying = false;
};
