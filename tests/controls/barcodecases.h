#pragma once
// Typing cases of the barcode capture, shared by the QTest run (time by hand) and the run under
// Xvfb (real keys from xdotool, real time). A step types its keys ("\r" is Enter, "\n" a line
// feed), then pauses; the events it raises and what the edit field has received by its end are
// listed with it.
#include "foundation/events/events.h"

#include <QKeyEvent>
#include <QObject>
#include <QString>
#include <string>
#include <typeinfo>
#include <vector>

namespace barcodetest {

struct Step {
    const char *keys;
    int pauseMs;
    std::vector<std::string> events; // "Kind:code"
    QString received;                // by the end of the step, Enter as "\r"
};

struct Case {
    const char *what;
    std::vector<Step> steps;
};

inline const std::vector<Case> &Cases()
{
    static const std::vector<Case> cases{
        {"slash then a letter within the limit", {{"/", 149, {}, ""}, {"a", 0, {}, "/a"}}},
        {"slash then a pause", {{"/", 149, {}, ""}, {"", 1, {}, "/"}}},
        {"prefix then a pause", {{"/%", 149, {}, ""}, {"", 1, {}, "/%"}}},
        {"prefix and a letter of no type", {{"/%x", 0, {}, "/%x"}}},
        {"lower-case type letter", {{"/%s1234", 0, {}, ""}, {"\r", 0, {"Subject:1234"}, ""}}},
        {"second prefix finishes the first scan",
         {{"/%I12", 0, {}, ""}, {"/%", 0, {"Image:12"}, ""}, {"O99\r", 0, {"Order:99"}, ""}}},
        {"key scan with an empty code", {{"/%K\r", 0, {"Key:"}, ""}}},
        {"unfinished scan times out silently", {{"/%T123", 149, {}, ""}, {"", 1, {}, ""}}},
        {"enter after the prefix is no scan", {{"/%\r", 0, {}, "/%\r"}}},
        {"gaps just under the limit keep the scan open",
         {{"/", 149, {}, ""}, {"%", 149, {}, ""}, {"H", 149, {}, ""}, {"1", 149, {}, ""}, {"\r", 0, {"Height:1"}, ""}}},
        {"customer scan", {{"/%.42\r", 0, {"Customer:42"}, ""}}},
        {"a line feed ends a scan as Enter does", {{"/%K12\n", 0, {"Key:12"}, ""}}},
        {"a prefix at the start of a code stays in it", {{"/%S/%1\r", 0, {"Subject:/%1"}, ""}}},
        {"retouch, details, pose, command and ticket scans",
         {{"/%R1\r/%D2\r/%P3\r/%C4\r/%T5\r", 0, {"Retouch:1", "Details:2", "Pose:3", "Command:4", "Ticket:5"}, ""}}},
    };
    return cases;
}

// "Kind" of a barcode event, "other" for any other event.
inline std::string KindOf(const Event &event)
{
    const std::type_info &type = typeid(event);
    const std::pair<const std::type_info *, const char *> kinds[] = {
        {&typeid(BCSubjectEvent), "Subject"}, {&typeid(BCImageEvent), "Image"},       {&typeid(BCOrderEvent), "Order"},
        {&typeid(BCRetouchEvent), "Retouch"}, {&typeid(BCDetailsEvent), "Details"},   {&typeid(BCPoseEvent), "Pose"},
        {&typeid(BCCommandEvent), "Command"}, {&typeid(BCTicketEvent), "Ticket"},     {&typeid(BCKeyEvent), "Key"},
        {&typeid(BCHeightEvent), "Height"},   {&typeid(BCCustomerEvent), "Customer"},
    };
    for (const auto &kind : kinds)
        if (*kind.first == type)
            return kind.second;
    return "other";
}

// What reaches a widget (as its event filter) in key presses, Enter as "\r".
class KeyLog : public QObject {
public:
    QString received;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            received += static_cast<QKeyEvent *>(event)->text();
        return false;
    }
};

// Records the barcode events raised on a source.
struct EventRecorder : EventSink {
    std::vector<std::string> events;
    bool keyHandledFlagSeenFalse = true;
    int OnEvent(EventSource *, Event &event) override
    {
        const auto *scan = dynamic_cast<const BCEvent *>(&event);
        if (!scan)
            return 0;
        if (const auto *key = dynamic_cast<const BCKeyEvent *>(&event))
            keyHandledFlagSeenFalse = keyHandledFlagSeenFalse && !key->handled;
        events.push_back(KindOf(event) + ":" + scan->code.qstring().toStdString());
        return 0;
    }
};

} // namespace barcodetest
