#pragma once
// Base of the application framework's own exceptions. They are thrown by pointer
// (`throw new CSomeException(...)`), report themselves, and the catcher deletes them.
#include "foundation/errors/messagebox.h"
#include "platform/text/cstring.h"
#include "platform/com/hresult.h"

class CException {
public:
    CException() = default;
    CException(const CException &) = delete;
    CException &operator=(const CException &) = delete;
    virtual ~CException() = default;

    // The exception's message; false when it has none.
    virtual bool GetErrorMessage(CString &message) const = 0;
    // The HRESULT handed to COM callers for this exception.
    virtual HRESULT GetResult() const { return E_UNEXPECTED; }

    // Shows the message in a report box of `type` (a warning icon unless `type` names one), or
    // "No error message is available." when there is none.
    void ReportError(UINT type = MB_OK) const;
    void Delete() { delete this; }
};

// The report of a framework exception's message: as CException::ReportError shows it.
void ReportFrameworkMessage(CString message, UINT type);
