#include "document/images/chromakeyhistory.h"

namespace {

int next(int index)
{
    return (index + 1) % ChromaKeyHistory::kSteps;
}

int previous(int index)
{
    return (index + ChromaKeyHistory::kSteps - 1) % ChromaKeyHistory::kSteps;
}

} // namespace

bool SameChromaKey(const ChromaKeyParameters &a, const ChromaKeyParameters &b)
{
    if (a.IsOn != b.IsOn || a.Method != b.Method || a.Opaque != b.Opaque || a.Garbage != b.Garbage)
        return false;
    if (a.Method == ChromaKeyParameters::ProfileKey)
        return a.Profile == b.Profile;
    return a.KeyColour == b.KeyColour && a.HueOffset == b.HueOffset && a.HueTolerance == b.HueTolerance &&
           a.HueSoftness == b.HueSoftness && a.LowThreshold == b.LowThreshold && a.HighThreshold == b.HighThreshold;
}

void ChromaKeyHistory::Record(ChromaKeyChange change)
{
    if (m_current != m_top) {
        m_top = m_current;
        m_steps[m_current].clear();
    }
    m_steps[m_current].append(std::move(change));
}

void ChromaKeyHistory::CloseStep()
{
    // After an Undo the list at current is a step to redo, not an open one: closing it would lose
    // the redo and count the undone step as done.
    if (m_steps[m_current].isEmpty() || m_current != m_top)
        return;
    m_current = next(m_current);
    if (m_current == m_first)
        m_first = next(m_first);
    m_top = m_current;
    m_steps[m_current].clear();
}

void ChromaKeyHistory::Undo(const Apply &apply)
{
    if (!CanUndo())
        return;
    m_current = previous(m_current);
    replay(apply, true);
}

void ChromaKeyHistory::Redo(const Apply &apply)
{
    if (!CanRedo())
        return;
    replay(apply, false);
    m_current = next(m_current);
}

void ChromaKeyHistory::replay(const Apply &apply, bool backwards)
{
    struct Replaying {
        bool &flag;
        ~Replaying() { flag = false; }
    } replaying{m_replaying};
    m_replaying = true;
    // A copy: applying must not see the list change under it.
    const QList<ChromaKeyChange> changes = m_steps[m_current];
    if (backwards) {
        for (auto it = changes.crbegin(); it != changes.crend(); ++it)
            apply(it->imageId, it->before);
    } else {
        for (const ChromaKeyChange &change : changes)
            apply(change.imageId, change.after);
    }
}
