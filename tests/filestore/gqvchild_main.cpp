// A second process for the tests: it runs one store operation on a job file and reports on its
// standard output, so that the test can kill it mid-way or hold a file open against its own opens.
//   save FILE C             open FILE, set the notes to 300000 times the character C, "ready",
//                           save, "done"
//   savefull FILE C         the same as save, on a disk that takes no more than FILE's size
//                           (a file size limit): the save fails
//   savelimit FILE C BYTES  the same as save under a file size limit of BYTES: "error <text>" or
//                           "saved"; after a line of input the limit is lifted and the save retried:
//                           "done"
//   saveas FILE TARGET C    the same, saving as TARGET
//   copy FILE TARGET        open FILE, "ready", save a copy to TARGET, "done"
//   compact FILE [FLAGS]    open FILE (with FLAGS), "ready", close and compact, "done"
//   addimage FILE           open FILE, add an image with a picture, "added", then wait for the
//                           input to end (the test kills it first)
//   addfull FILE            open FILE, add an image under a file size limit of FILE's size:
//                           "added" or "error <text>"; lift the limit, save, "done"
//   hold FILE FLAGS [UID]   (as UID) open FILE, "open <read-only 0|1>" or "error <text>", then on each
//                           line "save" save and answer "saved" or "not saved", until the input ends
// Every message box is written as "message <text>" and answered with OK. As the program does,
// the child ignores SIGXFSZ: a write past a file size limit fails with EFBIG. With GQVCHILD_DIE_PAST
// set to a number of bytes, the operation after "ready" runs under that limit with SIGXFSZ at its
// default instead: the system kills the child at its first write past it, inside the operation.
#include "controls/options/options.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "imaging/include/hvz/imaging.h"
#include "noisepicture.h"
#include "platform/com/comclasses.h"
#include "platform/ui/prompter.h"
#include "platform/ui/window/winapp.h"

#include <QDialog>
#include <QFileDialog>

#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// One line of output: the line breaks of a message become blanks.
void say(std::string line)
{
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::cout << line << std::endl;
}

// Sets the soft file size limit (the hard one stays, so that it can be lifted again).
void limitFileSize(rlim_t bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    setrlimit(RLIMIT_FSIZE, &limit);
}

void liftFileSizeLimit()
{
    limitFileSize(RLIM_INFINITY);
}

// Picks one file in every file dialog.
class Picker : public ui::Prompter {
public:
    explicit Picker(QString file) : m_file(std::move(file)) {}
    int MessageBox(QWidget *, const CString &text, const CString &, UINT) override
    {
        say("message " + text.qstring().toStdString());
        return 1;
    }
    void Beep() override {}
    bool InputText(QWidget *, const CString &, const CString &, CString &) override { return false; }
    int RunDialog(QDialog &d) override
    {
        auto &box = static_cast<QFileDialog &>(d);
        box.setOption(QFileDialog::DontConfirmOverwrite);
        box.selectFile(m_file);
        d.accept();
        return d.result();
    }

private:
    QString m_file;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const std::string command = argv[1];
    const CString file(QString::fromLocal8Bit(argv[2]));
    if (command == "hold" && argc > 4) {
        const uid_t uid = uid_t(std::stoul(argv[4]));
        if (setgid(uid) != 0 || setuid(uid) != 0)
            return 3;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    ui::WinApp app(argc, argv);
    StartFileStore();
    GetOptions().FileOnNew = false;
    CTheDocument document(2);
    CTheDocumentImpl &store = *document.GetImplementation();
    Picker picker(command == "saveas" || command == "copy" ? QString::fromLocal8Bit(argv[3]) : QString());
    ui::SetPrompter(&picker);
    try {
        if (command == "hold") {
            try {
                store.OpenJob(file, UINT32(std::stoul(argv[3])));
            } catch (const std::exception &e) {
                say(std::string("error ") + e.what());
                return 0;
            }
            say(std::string("open ") + (store.IsReadOnly() ? "1" : "0"));
            std::string line;
            while (std::getline(std::cin, line))
                if (line == "save")
                    say(store.SaveJob() ? "saved" : "not saved");
            ui::SetPrompter(nullptr);
            return 0;
        }
        store.OpenJob(file, command == "compact" && argc > 3 ? UINT32(std::stoul(argv[3])) : 0);
        if (command == "addimage") {
            RegisterImagingClasses();
            const IBitmapPtr picture = gqvtest::MakeNoisePicture(64, 48);
            if (!picture)
                return 4;
            store.InsertImage(kIndividualImages, -1, ImageSource(picture.get()));
            say("added");
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            return 0;
        }
        if (command == "addfull") {
            RegisterImagingClasses();
            const IBitmapPtr picture = gqvtest::MakeNoisePicture(800, 600);
            if (!picture)
                return 4;
            limitFileSize(rlim_t(QFileInfo(file.qstring()).size()));
            try {
                store.InsertImage(kIndividualImages, -1, ImageSource(picture.get()));
                say("added");
            } catch (const std::exception &e) {
                say(std::string("error ") + e.what());
            } catch (...) {
                say("error of the picture layer"); // a _com_error
            }
            liftFileSizeLimit();
            store.SetJobNotes(CString("after the failed add"));
            store.SaveJob();
            say("done");
            return 0;
        }
        if (command == "save" || command == "savefull" || command == "saveas" || command == "savelimit")
            store.SetJobNotes(CString(QString(300000, QLatin1Char(argv[command == "saveas" ? 4 : 3][0]))));
        if (command == "savefull")
            limitFileSize(rlim_t(QFileInfo(file.qstring()).size()));
        say("ready");
        if (const QByteArray diePast = qgetenv("GQVCHILD_DIE_PAST"); !diePast.isEmpty()) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            std::signal(SIGXFSZ, SIG_DFL);
            limitFileSize(rlim_t(diePast.toULongLong()));
        }
        if (command == "save" || command == "savefull")
            store.SaveJob();
        else if (command == "savelimit") {
            limitFileSize(rlim_t(std::stoull(argv[4])));
            try {
                store.SaveJob();
                say("saved");
            } catch (const std::exception &e) {
                say(std::string("error ") + e.what());
            }
            std::string retry;
            std::getline(std::cin, retry);
            liftFileSizeLimit();
            store.SaveJob();
        } else if (command == "saveas")
            store.SaveJobAs();
        else if (command == "copy")
            store.SaveCopyToFile(CString(QString::fromLocal8Bit(argv[3])));
        else if (command == "compact")
            store.CloseAndCompactJob();
        else
            return 2;
        ui::SetPrompter(nullptr);
        say("done");
    } catch (const std::exception &e) {
        say(std::string("error ") + e.what());
        return 1;
    }
    return 0;
}
