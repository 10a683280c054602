#pragma once
// CActive: the activation mix-in of windows that work only while their mode or page shows (the
// orders view, its pages and bars). Whoever activates one goes through SetActive, so OnActivate
// runs only on a change, and inside it IsActive already answers the new state.
class CActive {
public:
    virtual ~CActive() = default;

    // Told that the object became active or inactive. Default: nothing.
    virtual void OnActivate(bool active) { (void)active; }

    // Nothing when the flag already holds `active`; else sets it, then calls OnActivate.
    void SetActive(bool active)
    {
        if (m_active == active)
            return;
        m_active = active;
        OnActivate(active);
    }
    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
};
