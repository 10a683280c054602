#pragma once
// The exception net at every boundary where Qt calls our code (window handlers, timers, posted
// messages, signals): nothing may unwind through Qt's frames. A guard runs the code, catches
// everything and reports it by the boundary's policy, then answers the boundary's failure result.
// Classifying and showing an exception belongs to foundation, which registers its reporter here.
#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

namespace ui {

// How a guard treats a caught exception. std::bad_alloc is always shown with the fixed
// out-of-memory text (string IDS_OUT_OF_MEMORY), except under Swallow.
class Policy {
public:
    // Shown by the registered reporter (the default).
    static Policy Report() { return Policy(Kind::Report, {}); }
    // Dropped unseen; framework exceptions are still deleted.
    static Policy Swallow() { return Policy(Kind::Swallow, {}); }
    // Shown by `report`, called inside the catch handler (it may rethrow with `throw;` to classify).
    static Policy ReportAs(std::function<void()> report) { return Policy(Kind::ReportAs, std::move(report)); }

    // Handles the exception being caught; call only inside a catch handler. Never throws.
    void HandleCurrentException() const;

private:
    enum class Kind { Report, Swallow, ReportAs };
    Policy(Kind kind, std::function<void()> report) : m_kind(kind), m_report(std::move(report)) {}

    Kind m_kind;
    std::function<void()> m_report;
};

// What foundation registers: called inside a catch handler, it shows the exception (`show`) or only
// disposes of it (deleting a framework exception). Without one, a std::exception's what() or the
// unexpected-error text is shown in an error box through the prompter, and Swallow does nothing.
using CurrentExceptionHandler = void (*)(bool show);
// Installs `handler` (null: the built-in one) and answers the one installed before.
CurrentExceptionHandler RegisterCurrentExceptionHandler(CurrentExceptionHandler handler);

// Runs `fn`; true when it returned, false when it threw (the exception handled by `policy`).
template <class Fn> bool Guard(const Policy &policy, Fn &&fn)
{
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        policy.HandleCurrentException();
        return false;
    }
}
template <class Fn> bool Guard(Fn &&fn)
{
    return Guard(Policy::Report(), std::forward<Fn>(fn));
}

// Runs `fn` and answers its result, or `failure` when it threw.
template <class T, class Fn> T GuardResult(const Policy &policy, T failure, Fn &&fn)
{
    T result = failure;
    Guard(policy, [&] { result = std::forward<Fn>(fn)(); });
    return result;
}

namespace detail {
// Calls `fn` with the signal's arguments when it takes them, else with none.
template <class Fn, class... Args> void callWithOrWithout(Fn &fn, Args &&...args)
{
    if constexpr (std::is_invocable_v<Fn &, Args...>)
        fn(std::forward<Args>(args)...);
    else
        fn();
}
} // namespace detail

// QObject::connect with `fn` run inside a guard. `fn` takes the signal's arguments or none.
template <class Sender, class Signal, class Fn>
QMetaObject::Connection Connect(const Sender *sender, Signal signal, const QObject *receiver, Fn fn,
                                Policy policy = Policy::Report())
{
    return QObject::connect(
        sender, signal, receiver, [fn = std::move(fn), policy = std::move(policy)](auto &&...args) mutable {
            Guard(policy, [&] { detail::callWithOrWithout(fn, std::forward<decltype(args)>(args)...); });
        });
}

} // namespace ui
