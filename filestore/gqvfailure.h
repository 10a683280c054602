#pragma once
// How the job file store reports failures: a failed compound-file or system call raises
// CMyException with its code and the system's text for it (where in the store it failed goes to the
// log, never to the user); the lifetime operations that talk to the user raise their message
// followed by "Error: " and the system's text.
#include "foundation/errors/myexception.h"
#include "platform/text/cstring.h"

[[noreturn]] void RaiseStoreFailure(HRESULT hr, int line);
// "Cannot open file as it is invalid." with the code of an unreadable job file.
[[noreturn]] void RaiseInvalidFile();
// Whether a compound-file code says the file is damaged (a broken sector chain or directory).
bool IsDamage(HRESULT hr);
// A failed read of the job file: damage (a broken sector chain or directory) raises the invalid-file
// failure, anything else the store's "hr" failure.
[[noreturn]] void RaiseReadFailure(HRESULT hr, int line);
// "<message> Error: <system text of hr>" with the code hr.
[[noreturn]] void RaiseUserFailure(HRESULT hr, UINT messageId);
