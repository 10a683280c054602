/*
 * Walks the arguments once and tests each in turn as a Qt option, as a switch and last as the file
 * name, so the order of the tests settles what an argument becomes.
 */
#include "app/commandline.h"

#include <QFileInfo>

namespace {

// Qt's options that take a value, then those that stand alone.
const QStringList kQtOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "name",          "title"};
const QStringList kQtOptions = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

} // namespace

CommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine line;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        QString switchText;
        bool isSwitch = false;
        // A lone "-" or "/" is too short for a switch and counts as a file name. An empty argument
        // leaves the name empty, so a later one can still fill it.
        if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            switchText = arg.mid(1);
            if (kQtOptionsWithValue.contains(switchText)) {
                // With {"-style", "x", "a.gqv"} i goes from 0 to 1 here and to 2 by the loop, so
                // "a.gqv" becomes the file.
                ++i; // its value
                continue;
            }
            if (kQtOptions.contains(switchText))
                continue;
            isSwitch = true;
        } else if (arg.startsWith(QLatin1Char('/')) && arg.size() > 1 && !arg.mid(1).contains(QLatin1Char('/')) &&
                   !QFileInfo::exists(arg)) {
            switchText = arg.mid(1);
            isSwitch = true;
        }
        if (isSwitch) {
            line.switches.emplace_back(switchText);
            if (switchText.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0 ||
                switchText.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0)
                line.showSplash = false;
        } else if (line.fileName.IsEmpty()) {
            line.fileName = CString(arg);
        }
    }
    return line;
}
