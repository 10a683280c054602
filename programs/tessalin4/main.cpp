// Tessalin4: the program. Started as "Tessalin4 --busy-box" it is the busy indicator's helper
// process instead, and as "Tessalin4 --create-database" it creates or updates a job database.
#include "controls/busy/busyprocess.h"
#include "app/appstrings.h"
#include "app/ostrelapp.h"
#include "filestore/filestore.h"
#include "foundation/errors/errorreport.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/luteditor.h"
#include "print/outputs/printpagecache.h"
#include "programs/tessalin4/settingstable.h"
#include "programs/tessalin4/startlayers.h"
#include "sql/connect.h"
#include "sql/mysql.h"

#include <QStringList>
#include <csignal>
#include <cstring>

int main(int argc, char **argv)
{
    // A write past the file size limit (ulimit -f) then fails with EFBIG, which the user is told as
    // a full disk, instead of killing the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], "--busy-box") == 0)
        return RunBusyBox(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--create-database") == 0)
        return sql::RunCreateDatabase(argc, argv);
    // The command line as given, before the Qt application removes its own options.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Each layer's start-up, lowest first (the order of TESSALIN_FOLDERS): it registers what the
    // layers below ask of it. The image component's classes come first, as OLE registered them.
    RegisterImagingClasses();
    RegisterImagingWidgetClasses();
    StartFoundation();
    StartFileStore();
    StartApp();
    StartLayersAboveApp();
    StartupHooks hooks;
    hooks.settings = kSettingsTable;
    hooks.settingsCount = kSettingsTableSize;
    hooks.releasePrintPageCache = ReleasePrintPageCache;
    hooks.initSqlLibrary = [] { sql::InitSqlLibrary(); };
    hooks.connectSql = sql::ConnectSqlDatabase;
    hooks.exitSqlLibrary = sql::ExitSqlLibrary;
    COstrelApp app(argc, argv, args, hooks);
    if (!app.InitInstance())
        return app.AbortStart();
    return app.Run();
}
