#pragma once
// The program's command line, read from the copy of argv made before the Qt application took its
// own options. An argument starting with "-" is a switch without that "-" ("-FIN12" -> "FIN12");
// one starting with "/" is a switch only when it has no other "/" and names no existing file or
// folder ("/FIN12" is a switch, "/home/a/job.gqv" a file). Qt's own options ("-platform x",
// "-style x", "-reverse" ...) are reserved and skipped with their values. The first other
// argument is the file.
#include "platform/text/cstring.h"

#include <QStringList>
#include <vector>

struct CommandLine {
    CString fileName;              // empty when none was named
    std::vector<CString> switches; // in order, without their prefix
    // No splash when a switch is "Embedding" or "Automation", without regard to case.
    bool showSplash = true;
};

// `args` without the program name.
CommandLine ParseCommandLine(const QStringList &args);
