#pragma once
// CTheDocumentGQV: the job file store. It keeps a whole job in one transacted compound file (".gqv")
// that stays open from create or open to close, holds every topic in memory while the job is open,
// reads the file whole on open and writes what changed on save, committing once.
//
// Parts: documentfilegqv.cpp (container and lifetime), jobfilelayout.cpp (header, file-level
// streams, the read, write and clear passes), documentsettingsgqv.cpp (identity, template folder,
// aspect ratios, properties, default detail fields), documentnotesgqv.cpp (notes). Operations of
// topics not stored yet come from GqvPendingOperations and raise E_NOTIMPL.
#include "filestore/pendingoperations.h"
#include "foundation/events.h"
#include "model/images/aspectratios.h"
#include "model/orders/offer.h"
#include "model/usagerecord.h"
#include "platform/storageinterfaces.h"

#include <array>
#include <bitset>
#include <memory>
#include <vector>

// Registers the job file store as the document's store of kind 2, and its texts.
void StartFileStore();

// The store's texts, by the numbers the program cites them with.
constexpr UINT IDS_JOB_FILE_FILTER_NAME = 560; // "Quorvane Zarn Job Files"
constexpr UINT IDS_NEW_JOB = 561;
constexpr UINT IDS_SAVE_MODIFIED = 565;
constexpr UINT IDS_CANNOT_CREATE_FILE = 567;
constexpr UINT IDS_CANNOT_SAVE_FILE = 568;
constexpr UINT IDS_CANNOT_OPEN_FILE = 569;
constexpr UINT IDS_FILE_IN_USE = 570;
constexpr UINT IDS_FILE_INVALID = 572;
constexpr UINT IDS_FILE_TOO_NEW = 573;
constexpr UINT IDS_ALL_FILES = 576;
constexpr UINT IDS_COMPACTING_FILE = 899;
constexpr UINT IDS_SAVING_FILE = 900;
constexpr UINT IDS_ERROR = 1346;
constexpr UINT IDS_UNTITLED = 1391;
constexpr UINT IDS_MISSING_WORKSPACE = 1811;

// The code of a job file that cannot be read ("invalid" or "too new").
constexpr HRESULT E_JOBFILE_UNREADABLE = HRESULT(0x80040200);

// The image kind of individual images.
constexpr int kIndividualImages = -2;

// The writer steps that follow the file-level streams, each with a changed mark. A changing
// operation sets its step's mark and the modified flag; a repair made while reading sets only the
// mark. A save writes the marked steps and those whose element the file lacks, except a step
// whose missing element reads as empty (the notes): it is written only when marked.
enum class GqvTopic { Notes, Count };

// No Q_OBJECT of its own: the store adds no signals, and the document relays those of the
// interface's meta-object.
class CTheDocumentGQV : public GqvPendingOperations {
public:
    // A store that holds no file: empty lists and texts, flags false, final size 0, draft size the
    // program's default.
    explicit CTheDocumentGQV(CTheDocument *owner);
    // Releases the file and deletes an untitled job's temporary file (nothing else would).
    ~CTheDocumentGQV() override;

    // ---- Job lifetime and identity ----
    // Makes a new job: at `path` (titled), else, with the option FileOnNew, at a path the save
    // dialog asks for, else in a "~kq" temporary file (untitled). Flags: 1 clears the
    // keep-image-numbers flag, 2 the final image size, 4 makes a direct (not transacted) file.
    // Parameters "Empty", "DraftSize", "PrimaryIsFirst", "FileKey". False when the user cancels; a
    // failure raises CMyException with the user's message and leaves no file behind.
    bool CreateJob(const std::optional<CString> &path, UINT32 flags, const JobParameters &params,
                   bool setUpTemplates) override;
    // Opens a job file read-write, or read-only with flags bit 2 or when write access is denied.
    // A held lock raises "Cannot open file as it is in use."; an unreadable file the messages of the
    // reader. A failure leaves the store closed. Flags bit 8 sets up the job's template source.
    bool OpenJob(const CString &path, UINT32 flags) override;
    // Closes and opens the same path again; false when no job is open or the close failed.
    bool ReopenJob(UINT32 flags) override;
    // Writes what changed and commits once. A read-only job writes nothing and answers true; an
    // untitled one (without FileOnNew) is saved as. A failure raises and leaves the job modified and
    // the file at its last save.
    bool SaveJob() override;
    // Asks for a path and saves there; the file never bears the chosen name half written. False on
    // cancel. A failure raises "Cannot save file. Error: ..." and leaves the job on its old file.
    bool SaveJobAs() override;
    // A copy of what the file holds (saved or written since) at `path`, made beside it and renamed
    // into place. Raises "hr" failures.
    bool SaveCopyToFile(const CString &path) override;
    // Closes the job (with FileOnNew a modified job is saved first: false when that fails).
    bool CloseJob() override;
    // Closes the job and rewrites its file compactly through "<file>.cmp"; on failure (raised) the
    // job's file is untouched and the copy removed. False when no job was open or the close failed.
    bool CloseAndCompactJob() override;
    // Closes without saving and deletes the job's file.
    bool DeleteJob() override;
    // Asks whether to save a modified job (without FileOnNew): false means cancel.
    bool SaveModified() override;
    bool IsOpen() override { return m_open; }
    bool IsUntitled() override { return m_path.IsEmpty(); }
    bool IsReadOnly() override { return m_readOnly; }
    bool ShowNotesOnOpen() override { return false; }
    bool IsCloseBlocked() override { return false; }
    bool IsModified() override { return m_modified; }
    CString EnsureJobKey() override;
    CString RenewJobKey() override;
    CString GetJobKey() override { return m_jobKey; }
    // The GID as 22 characters of URL-safe base64.
    CString GetJobGID() override;
    bool HasPendingImages() override { return false; }
    bool GetPrimaryIsFirst() override { return m_primaryIsFirst; }
    CString GetJobPath() override;
    // The file title, "<untitled>" for an untitled job, empty when none is open.
    CString GetJobName() override;
    // The file name with its extension, "<untitled>" for an untitled job, empty when none is open.
    CString GetJobTitle() override;
    bool SupportsPreOrders() override { return true; }

    // ---- Images ----
    // The keep-image-numbers flag for individual images; false for other kinds.
    bool KeepsImageNumbers(int kind) override;

    // ---- Notes ----
    CString GetJobNotes() override { return m_notes; }
    // Stores the notes (even when unchanged), marks them for the next save and the job modified.
    void SetJobNotes(const CString &notes) override;

    // ---- Job settings ----
    // Stores a different folder (case-sensitive), raises TemplateFolderEvent and marks the job
    // modified, since the folder is saved with it.
    void SetTemplateFolder(const CString &folder) override;
    CString GetTemplateFolder() override { return m_templateFolder; }
    // The properties sheet over the final and draft sizes; on OK stores them, raises
    // PropertiesChangeEvent and marks the job modified.
    void ShowJobProperties(QWidget *parent) override;
    bool CanEditJobProperties() override { return IsOpen(); }

    // ---- Aspect-ratio guides: the job has one set, whatever the image type ----
    const CAspectRatios &GetAspectRatios(int imageType) override;
    // Acts only for the job (-1): copies, raises AspectRatiosChangeEvent, marks the job modified.
    void SetAspectRatios(int imageType, const CAspectRatios &ratios) override;
    void EditAspectRatios(QWidget *parent) override;

    // The program's default aspect ratios, loaded on first use (a failed load keeps the defaults
    // as constructed and is not retried).
    static CAspectRatios &GetDefaultAspectRatios();
    // The default dialog: when the user changes them, saves them and answers the save's result.
    static bool EditDefaultAspectRatios(QWidget *parent);
    static bool SetDefaultAspectRatios(const CAspectRatios &ratios);

    // ---- Default detail fields ----
    // The program's default detail definitions that new job files start from: the process-wide
    // record of GetDefaultDetailLevels (model/details/defaultdetails.h), read from the profile on the
    // first call that succeeds.
    static DetailLevels &GetDefaultDetailFields();

    // ---- Store internals ----
    INT32 GetOpenCount() override { return INT32(m_openCount); }
    CUsageRecord GetCreatedUsage() override { return m_createdUsage; }
    CUsageRecord GetSavedUsage() override { return m_savedUsage; }
    CString GetWorkspaceCode() override { return m_workspaceCode; }
    CString GetWorkspaceText2() override { return m_workspaceText2; }
    CString GetWorkspaceText3() override { return m_workspaceText3; }
    CString GetJobTemplateFolder() override { return m_templateFolder; }

    // ---- Designs ----
    // The job's design set, made by the host on first use; null without a host.
    CDesigns *CreateDesigns() override;

    // ---- The whole file (what OpenJob and SaveJob use; public for the tests of the layout) ----
    // Reads the open file into memory. An unreadable header or a short read raises
    // "Cannot open file as it is invalid.", an unknown version "... more recent version ...".
    void ReadJobFile();
    // Writes the header, "@Usage", the file-level streams and the marked or absent topics, each
    // stream cut at its end, then commits. A failure raises; memory and marks stay as they were.
    void WriteJobFile();
    // Takes `root` (an open compound file, also one over memory) as the job's file and reads it as
    // OpenJob does; a failure empties the store and passes on.
    void ReadJobStorage(ComPtr<IStorage> root, bool readOnly);
    // Empties every topic, releases the file and deletes an untitled job's temporary file.
    void ClearAll();

    // ---- Elements of the file ----
    // Open an element, creating it when asked and the job is writable; raise "hr" failures (a
    // missing element that may not be created, a null parent: E_POINTER).
    ComPtr<IStorage> OpenStorage(IStorage *parent, const CString &name, bool create);
    ComPtr<IStream> OpenStream(IStorage *parent, const CString &name, bool create);
    static bool StorageExists(IStorage *parent, const CString &name);
    static bool StreamExists(IStorage *parent, const CString &name);
    static HRESULT DestroyElementIfAny(IStorage *parent, const CString &name);

private:
    class Busy;

    // Marks the job changed: the modified flag and, with a topic, its writer step.
    void SetModified(std::optional<GqvTopic> topic = std::nullopt);
    void RaiseEvent(Event &&event);
    // The events that end a create or open: the lifetime event, then queue, pack set and template
    // folder events.
    void RaiseStartEvents(Event &&lifetime, const CString &oldPackSet, const CString &oldTemplateFolder);

    // Lifetime steps.
    CString MakeTemporaryJobFile();
    void CreateRoot(const CString &target, UINT32 flags);
    void SetUpNewJob(const CString &workspaceCode, const JobParameters &params, bool setUpTemplates);
    void OpenRoot(const CString &path, UINT32 flags);
    void SetUpTemplateSource(const CString &folder, bool setUp);
    bool SaveAsTo(const CString &chosen);

    // File-level streams.
    void ReadHeader();
    void WriteHeader();
    void ReadUsage();
    void WriteUsage();
    void ReadAttributes();
    void WriteAttributes();
    void ReadFileSettings();
    void WriteFileSettings();
    void ReadNotes();
    void WriteNotes();
    void ClearNotes();

    // State.
    bool m_modified = false;
    CString m_path;
    CString m_temporaryPath;
    std::array<BYTE, 16> m_gid{};
    CString m_jobKey;
    UINT32 m_openCount = 0;
    CUsageRecord m_createdUsage;
    CUsageRecord m_savedUsage;
    bool m_open = false;
    bool m_readOnly = false;
    ComPtr<IStorage> m_root;
    CString m_workspaceCode;
    CString m_workspaceText2;
    CString m_workspaceText3;
    CString m_templateFolder;
    bool m_keepImageNumbers = false;
    bool m_primaryIsFirst = false;
    UINT32 m_finalImageSize = 0;
    UINT32 m_draftSize = 0;
    CString m_selectedQueue;
    CString m_selectedPackSet;
    std::unique_ptr<CDesigns, void (*)(CDesigns *)> m_designs;

    // Job-wide settings of the file-level streams.
    CAspectRatios m_aspectRatios;
    ImageViewSets m_imageViews;
    HeightIndicators m_heights;
    std::vector<COfferProduct> m_products;
    COffer m_offer;

    CString m_notes;
    std::bitset<size_t(GqvTopic::Count)> m_changed;
};
