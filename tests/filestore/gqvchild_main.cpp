// A second process for the tests: it runs one store operation on a job file and reports on its
// standard output, so that the test can kill it mid-way or hold a file open against its own opens.
//   save FILE C             open FILE, set the notes to 300000 times the character C, "ready",
//                           save, "done"
//   saveas FILE TARGET C    the same, saving as TARGET
//   savefull FILE C         the same as save, on a disk that takes no more than FILE's size
//                           (a file size limit): the save fails
//   compact FILE            open FILE, "ready", close and compact, "done"
//   addimage FILE           open FILE, add an image with a picture, "added", then wait for the
//                           input to end (the test kills it first)
//   hold FILE FLAGS [UID]   (as UID) open FILE, "open <read-only 0|1>" or "error <text>", then on each
//                           line "save" save and answer "saved", until the input ends
#include "app/controls/options.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/comclasses.h"
#include "platform/ui/prompter.h"
#include "platform/ui/winapp.h"

#include <QDialog>
#include <QFileDialog>

#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Picks one file in every file dialog.
class Picker : public ui::Prompter {
public:
    explicit Picker(QString file) : m_file(std::move(file)) {}
    int MessageBox(QWidget *, const CString &, const CString &, UINT) override { return 1; }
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

void say(const std::string &line)
{
    std::cout << line << std::endl;
}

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
    ui::WinApp app(argc, argv);
    StartFileStore();
    GetOptions().FileOnNew = false;
    CTheDocument document(2);
    CTheDocumentImpl &store = *document.GetImplementation();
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
            return 0;
        }
        store.OpenJob(file, 0);
        if (command == "addimage") {
            RegisterImagingClasses();
            IBitmapPtr picture;
            if (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                        reinterpret_cast<void **>(picture.put()))) ||
                FAILED(picture->Create(64, 48, 24, 0)))
                return 4;
            store.InsertImage(kIndividualImages, -1, ImageSource(picture.get()));
            say("added");
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            return 0;
        }
        if (command == "save" || command == "savefull" || command == "saveas")
            store.SetJobNotes(CString(QString(300000, QLatin1Char(argv[command == "saveas" ? 4 : 3][0]))));
        if (command == "savefull") {
            std::signal(SIGXFSZ, SIG_IGN); // writes past the limit fail with EFBIG instead
            const rlimit limit{rlim_t(QFileInfo(file.qstring()).size()), rlim_t(QFileInfo(file.qstring()).size())};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        Picker picker(command == "saveas" ? QString::fromLocal8Bit(argv[3]) : QString());
        ui::SetPrompter(&picker);
        say("ready");
        if (command == "save" || command == "savefull")
            store.SaveJob();
        else if (command == "saveas")
            store.SaveJobAs();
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
