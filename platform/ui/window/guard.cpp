/*
 * Turns an exception caught at a boundary into a report, rethrowing it to learn its type.
 * HandleCurrentException deals with memory exhaustion itself and passes the rest to the policy's
 * own report, the registered handler or the built-in one.
 */
#include "platform/ui/window/guard.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"

#include <QtDebug>
#include <exception>
#include <new>

namespace ui {
namespace {

void builtInHandler(bool show)
{
    CString text;
    try {
        // With no exception in flight this would end the program, hence the need to be inside a
        // catch handler.
        throw;
    } catch (const std::exception &e) {
        text = CString(e.what());
    } catch (...) {
        // Of no known kind: no text, so the box shows the unexpected-error text.
    }
    if (!show)
        return;
    if (text.IsEmpty())
        text = LoadString(IDS_UNEXPECTED_ERROR);
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

CurrentExceptionHandler registered = nullptr;

void showOutOfMemory()
{
    try {
        AfxMessageBox(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR);
    } catch (...) {
        qCritical("out of memory");
    }
}

} // namespace

CurrentExceptionHandler RegisterCurrentExceptionHandler(CurrentExceptionHandler handler)
{
    CurrentExceptionHandler previous = registered;
    registered = handler;
    return previous;
}

void Policy::HandleCurrentException() const
{
    CurrentExceptionHandler handler = registered ? registered : builtInHandler;
    try {
        // The inner try sorts the original exception; the outer one catches whatever the reporting
        // throws.
        try {
            throw;
        } catch (const std::bad_alloc &) {
            if (m_kind != Kind::Swallow)
                showOutOfMemory();
            return;
        } catch (...) {
            // An empty report function falls through to the handler, which then shows the
            // exception.
            if (m_kind == Kind::ReportAs && m_report)
                m_report();
            else
                handler(m_kind != Kind::Swallow);
        }
    } catch (const std::bad_alloc &) {
        // Reporting itself ran out of memory.
        showOutOfMemory();
    } catch (...) {
        qCritical("an error report failed");
    }
}

} // namespace ui
