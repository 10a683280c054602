#include "print/filesend/sendtolab.h"

#include "controls/busy/busyindicator.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/errors/myexception.h"
#include "foundation/files/savefile.h"
#include "foundation/text/pathtexts.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"
#include "print/filesend/filesendas.h"
#include "print/filesend/filesendsettings.h"
#include "print/filesend/filesendsetupdlg.h"
#include "print/filesend/ftpupload.h"
#include "print/filesend/sendfiles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {

constexpr UINT32 kOpenPlain = 1;

// The temporary folder, with a trailing separator; raises when it is not a folder we can write in.
CString tempFolder()
{
    const QString path = QDir::tempPath();
    const QFileInfo info(path);
    if (!info.isDir() || !info.isWritable())
        savefile::RaiseFileError(info.exists() ? EACCES : ENOENT);
    return AddTrailingBackslash(CString(path));
}

// A folder of its own in the temporary folder for the copy of the job, "~kq<job>.gqv.XXXXXX": it goes
// with this send, and one a killed send left goes with the next send of the job.
class JobCopyFolder {
public:
    explicit JobCopyFolder(const CString &jobName)
        : m_name(MakeValidFileName(jobName) + CString(".gqv")), m_folder(tempFolder() + m_name)
    {
        savefile::SaveFolder::RemoveLeftovers(tempFolder() + m_name);
        if (const int error = m_folder.Create())
            savefile::RaiseFileError(error);
    }
    // The job copy's path in the folder.
    CString JobCopy() const { return AddTrailingBackslash(m_folder.Path()) + m_name; }

private:
    CString m_name;
    savefile::SaveFolder m_folder;
};

struct Destination {
    CString local;  // B: the archive or folder written (with FTP, named after the job in the temporary folder)
    CString remote; // C: its name at the lab (FTP only)
    std::unique_ptr<CFileSendAs> as;
};

// The destination by the settings; false when the user cancelled. With FTP the archive or folder
// is written beside a path of the job's in the temporary folder and uploaded from there, never put
// in place: it goes with the destination, and a killed send's with the next send of the job.
bool chooseDestination(CTheDocument &document, const CString &jobName, Destination &d)
{
    FileSendValues &settings = GetFileSendSettings();
    QWidget *owner = ui::AfxGetMainWnd();
    if (settings.AsZIP) {
        if (settings.ViaFTP) {
            if (ui::AfxMessageBox(CString("Do you want create a ZIP file and upload it to the lab?"), MB_OKCANCEL) !=
                IDOK)
                return false;
            d.local = tempFolder() + MakeValidFileName(jobName) + CString(".zip");
            d.remote = settings.Prefix + jobName + CString(".zip");
        } else {
            const CString filter =
                CString("ZIP Files") + CString("  (*.zip)|*.zip|") + CString("All Files") + CString(" (*.*)|*.*||");
            ui::FileDialog dialog(false, CString(".zip"), jobName + CString(".zip"),
                                  OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                                      OFN_CREATEPROMPT | OFN_ENABLESIZING,
                                  filter, owner);
            dialog.SetTitle(CString("ZIP file to create"));
            dialog.SetInitialFolder(settings.ZIPPath.IsEmpty() ? GetOptions().FilesPath : settings.ZIPPath);
            if (dialog.DoModal() != IDOK)
                return false;
            d.local = dialog.GetPathName();
            CString folder = d.local, name;
            SplitPath(folder, name);
            settings.ZIPPath = folder;
        }
        d.as = std::make_unique<CFileSendAs_ZIP>(d.local);
        return true;
    }
    if (settings.ViaFTP) {
        if (ui::AfxMessageBox(CString("Do you want create a folder and upload it to the lab?"), MB_OKCANCEL) != IDOK)
            return false;
        d.local = tempFolder() + MakeValidFileName(jobName) + CString(".job");
        d.remote = settings.Prefix + jobName;
    } else {
        const CString start = settings.FolderPath.IsEmpty() ? GetDirectory(document.GetJobPath()) : settings.FolderPath;
        CString chosen;
        if (!ui::BrowseForFolder(owner, start, CString("Path to create a send folder in"), chosen))
            return false;
        if (chosen != start)
            settings.FolderPath = chosen;
        d.local = AddTrailingBackslash(chosen) + jobName + CString(".job");
    }
    d.as = std::make_unique<CFileSendAs_Folder>(AddTrailingBackslash(d.local));
    return true;
}

// The job copy and the files it uses, written into the destination. False when the copy of a
// database job was not made (the export has told the user).
bool createOutput(CTheDocument &document, const CString &jobName, CFileSendAs &as)
{
    const FileSendValues &settings = GetFileSendSettings();
    const std::vector<SendFile> files = CollectSendFiles(document, jobName, settings.IncludeImages);
    const JobCopyFolder copyFolder(jobName);
    const CString jobCopy = copyFolder.JobCopy();
    if (document.IsDatabaseJob()) {
        if (!document.ExportToJobFile(jobCopy, true, true, settings.IncludeOffer))
            return false;
    } else {
        document.SaveCopyToFile(jobCopy);
    }
    {
        CTheDocument copy(kFileStoreKind);
        if (!copy.OpenJob(jobCopy, kOpenPlain))
            throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
        copy.ReduceFilePathsToNames();
        copy.SaveJob();
        copy.CloseJob();
    }
    as.AddFile(jobCopy, jobName + CString(".gqv"));
    for (const SendFile &file : files)
        as.AddFile(file.source, file.innerName);
    return true;
}

} // namespace

void SendToLab(CTheDocument &document)
{
    CFileSendSetupDlg setup(ui::AfxGetMainWnd());
    if (setup.DoModal() != IDOK)
        return;
    const CString jobName = document.IsDatabaseJob() ? document.GetJobName() : GetFileTitle(document.GetJobPath());
    Destination d;
    if (!chooseDestination(document, jobName, d))
        return;
    CDocumentFreeze freeze(document);
    ui::WaitCursor wait;
    const bool viaFtp = GetFileSendSettings().ViaFTP;
    CString written;
    {
        CBusyIndicator busy(CString("Creating file(s) to send ... please wait."));
        if (!createOutput(document, jobName, *d.as))
            return;
        if (viaFtp)
            written = d.as->FinishBeside();
        else
            d.as->Finish();
    }
    if (viaFtp)
        UploadToLab(written, d.remote, GetFileSendSettings().AsZIP);
}
