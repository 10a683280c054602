#pragma once
// Error callbacks of the loading operations: when a picture file cannot be read, the callback
// decides whether to try again. Each holds a pointer to its caller's failure flag (may be null).
// The silent one records the failure; the interactive one asks the user.
#include "platform/text/cstring.h"

class OnError {
public:
    explicit OnError(bool *failed = nullptr) : m_failed(failed) {}
    virtual ~OnError() = default;
    // True tries the load again.
    virtual bool OnErrorMessage(const CString &message) = 0;

protected:
    void setFailed()
    {
        if (m_failed)
            *m_failed = true;
    }
    bool *failedFlag() const { return m_failed; }

private:
    bool *m_failed;
};

// The silent callback: records the failure and never asks for a retry.
class OnErrorIgnore : public OnError {
public:
    using OnError::OnError;
    bool OnErrorMessage(const CString &) override
    {
        setFailed();
        return false;
    }
};

// The interactive callback: asks with the application's message box (warning icon, Abort, Retry and
// Ignore). Retry answers true, Ignore false. Abort sets the failure flag and answers false, or, when
// there is no flag, raises the COM error E_ABORT.
class OnErrorAbortRetryIgnore : public OnError {
public:
    using OnError::OnError;
    bool OnErrorMessage(const CString &message) override;
};
