// Merging job files into the open job, making a job from a job file, exporting the open job to a
// job file and deleting a job after its backup: through the document with job files in a temporary
// folder, the results reopened and compared.
#include "tests/document/importexport/importexporttest.h"

#include "controls/options/options.h"
#include "document/commands/documentcommands.h"
#include "document/importexport/importgqvdlgs.h"
#include "document/importexport/jobfiledialogs.h"
#include "foundation/errors/myexception.h"
#include "model/orders/order.h"
#include "platform/com/comerror.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace importtest;

namespace {

// A job file store whose saving fails, which drops the orders given to it, or whose subject copy
// fails.
class BentStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    CString InsertItem(const ItemRecord &record, const CString &home) override
    {
        if (failInsert)
            failInsert();
        return CTheDocumentGQV::InsertItem(record, home);
    }
    static inline std::function<void()> failInsert;
    bool SaveJob() override { return !failSave && CTheDocumentGQV::SaveJob(); }
    void ImportOrder(const COrder &order) override
    {
        if (!dropOrders)
            CTheDocumentGQV::ImportOrder(order);
    }
    static inline bool failSave = false;
    static inline bool dropOrders = false;
};

class ImportExport : public TwoJobs {
protected:
    void SetUp() override
    {
        TwoJobs::SetUp();
        m_dialogs = RegisterJobFileDialogs({});
        m_savedKind = CTheDocument::RegisterStoreKind(2, {});
        CTheDocument::StoreKind bent = m_savedKind;
        bent.make = [](CTheDocument *owner) { return std::make_unique<BentStore>(owner); };
        CTheDocument::RegisterStoreKind(2, bent);
        m_draftSize = GetOptions().DefaultDraftSize;
    }
    void TearDown() override
    {
        BentStore::failSave = BentStore::dropOrders = false;
        BentStore::failInsert = nullptr;
        CTheDocument::RegisterStoreKind(2, m_savedKind);
        RegisterJobFileDialogs(m_dialogs);
        GetOptions().DefaultDraftSize = m_draftSize;
        TwoJobs::TearDown();
    }

    // Gives `doc` two images, a subject with a pre-order, a folder with a pre-order, an order and
    // (when asked) an offer, then saves it.
    static void fill(CTheDocument &doc, const CString &home, bool offer = true)
    {
        for (int i = 0; i < 2; ++i)
            doc.InsertImage(-2, -1, ImageSource(gqvtest::MakePicture(40, 30).get()));
        const CObjectID s = subject(doc, home, "Ann");
        preOrder(doc, s, "A");
        preOrder(doc, CObjectID(1, home), "F");
        COrder order(0, 45000.0, CString("ORDER001"), CString(), CObjectID());
        COrderItem item;
        item.key = CString("ITEM0001");
        item.orderKey = order.key;
        item.packageCode = CString("A");
        order.items.append(item);
        doc.ImportOrder(order);
        if (offer) {
            COffer o;
            o.Present = true;
            o.OfferKey = CString("OFFER1");
            o.Code = CString("O1");
            o.Description = CString("Spring offer");
            doc.SaveOffer(o);
        }
        ASSERT_TRUE(doc.SaveJob());
    }

    // The job at `file`, opened read-only.
    std::unique_ptr<CTheDocument> reopened(const CString &file)
    {
        auto doc = std::make_unique<CTheDocument>(2);
        EXPECT_TRUE(doc->OpenJob(file, 2 | 4));
        return doc;
    }

    // The folder named `name` of a job.
    static CString folderNamed(CTheDocument &doc, const char *name)
    {
        for (const CString &id : doc.GetFolders())
            if (doc.GetFolderName(id) == CString(name))
                return id;
        return CString();
    }

    CTheDocument::StoreKind m_savedKind;

private:
    JobFileDialogs m_dialogs;
    int m_draftSize = 0;
};

TEST_F(ImportExport, ExportUnderEveryIncludeCombination)
{
    fill(*document, targetHome);
    for (int mask = 0; mask < 8; ++mask) {
        const bool images = mask & 1, orders = mask & 2, offer = mask & 4;
        SCOPED_TRACE(testing::Message() << "images " << images << " orders " << orders << " offer " << offer);
        const CString file = path(("export" + std::to_string(mask) + ".gqv").c_str());
        ASSERT_TRUE(document->ExportToJobFile(file, images, orders, offer));

        const auto exported = reopened(file);
        EXPECT_EQ(u8(exported->GetJobKey()), u8(document->GetJobKey()));
        EXPECT_EQ(exported->GetItems().size(), 1);
        EXPECT_EQ(exported->GetImageCount(-2), images ? 2 : 0);
        EXPECT_EQ(exported->GetOrderKeys().size(), orders ? 1 : 0);
        EXPECT_EQ(exported->GetOffer().Present, offer);
        const CString folder = folderNamed(*exported, "Home");
        ASSERT_FALSE(folder.IsEmpty());
        // Pre-orders come with the orders, the folder's too.
        EXPECT_EQ(packages(*exported, CObjectID(1, folder)), orders ? "F" : "");
        EXPECT_EQ(packages(*exported, CObjectID(2, exported->GetItems().first())), orders ? "A" : "");
    }
}

TEST_F(ImportExport, ExportThatCannotBeMadeOrSavedAnswersFalseAndLeavesNoFile)
{
    fill(*document, targetHome);
    EXPECT_FALSE(document->ExportToJobFile(CString("/proc/tessalin-export.gqv"), true, true, false));
    EXPECT_FALSE(prompter.boxes.empty());

    BentStore::failSave = true;
    const CString file = path("unsaved.gqv");
    EXPECT_FALSE(document->ExportToJobFile(file, true, true, false));
    EXPECT_FALSE(QFileInfo::exists(file.qstring()));
}

TEST_F(ImportExport, AFolderWithPreOrdersSurvivesAMerge)
{
    fill(*source, sourceHome, false);
    ASSERT_TRUE(source->CloseJob());
    ASSERT_TRUE(document->SaveJob());

    ASSERT_TRUE(document->MergeFromPath(path("source.gqv"), false, false, false, false, false));

    // Both folders are named "Home": the source's became the target's.
    EXPECT_EQ(packages(*document, CObjectID(1, targetHome)), "F");
    ASSERT_EQ(document->GetItems().size(), 1);
    EXPECT_EQ(packages(*document, CObjectID(2, document->GetItems().first())), "A");
    EXPECT_EQ(document->GetOrderKeys().size(), 1);
}

TEST_F(ImportExport, MergingSeveralFilesSkipsTheOpenJobsFile)
{
    fill(*source, sourceHome, false);
    ASSERT_TRUE(source->CloseJob());
    ASSERT_TRUE(document->SaveJob());
    JobFileDialogs dialogs;
    dialogs.chooseFiles = [this](QWidget *, const CString &title, QList<CString> &paths) {
        EXPECT_EQ(u8(title), "Merge file");
        paths = {path("target.gqv"), path("source.gqv")};
        return true;
    };
    RegisterJobFileDialogs(dialogs);

    document->OnCmdMsg(doccmd::kMerge);

    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(document->GetItems().size(), 1);
    EXPECT_EQ(document->GetOrderKeys().size(), 1);
}

TEST_F(ImportExport, MergeFromPathWithoutAJobOrFile)
{
    EXPECT_THROW(document->MergeFromPath(path("missing.gqv"), false, false, false, false, false), CMyException);
    ASSERT_TRUE(document->CloseJob());
    EXPECT_FALSE(document->MergeFromPath(path("source.gqv"), false, false, false, false, false));
}

TEST_F(ImportExport, AFileThatCannotBeMergedIsReportedAndTheNextOneMerged)
{
    fill(*source, sourceHome, false);
    ASSERT_TRUE(source->CloseJob());
    // Two damaged files: each box names its own file.
    for (const auto &[name, bytes] : {std::pair{"text.gqv", QByteArray("not a job\n")},
                                      std::pair{"cut.gqv", QByteArray::fromHex("d0cf11e0a1b11ae1")}}) {
        QFile file(path(name).qstring());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    JobFileDialogs dialogs;
    dialogs.chooseFiles = [this](QWidget *, const CString &, QList<CString> &paths) {
        paths = {path("missing.gqv"), path("text.gqv"), path("cut.gqv"), path("source.gqv")};
        return true;
    };
    RegisterJobFileDialogs(dialogs);

    document->OnFileMergeJobFile();

    ASSERT_EQ(prompter.boxes.size(), 3u);
    const char *names[] = {"missing.gqv", "text.gqv", "cut.gqv"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const QStringList lines = prompter.boxes[i].text.qstring().split('\n');
        EXPECT_EQ(lines.first(), path(names[i]).qstring());
        EXPECT_GT(lines.size(), 2);
    }
    EXPECT_EQ(prompter.boxes[1].text.qstring().split('\n').last(), "Cannot open file as it is invalid.");
    EXPECT_EQ(document->GetOrderKeys().size(), 1);
}

TEST_F(ImportExport, NewFromSentAsACommandRunsAsTheMenuItemDoes)
{
    fill(*source, sourceHome);
    const CString sourceKey = source->GetJobKey();
    ASSERT_TRUE(source->CloseJob());
    ASSERT_TRUE(document->SaveJob());
    // The program's document as "JobTypes" 1 makes it: its new jobs are job files.
    document = std::make_unique<CTheDocument>(2, 1);
    JobFileDialogs dialogs;
    dialogs.chooseNewFromFile = [this](QWidget *, const CString &, CString &chosen) {
        chosen = path("source.gqv");
        return true;
    };
    RegisterJobFileDialogs(dialogs);
    const bool saved = GetOptions().JobIndependentFromFrom;
    for (const bool independent : {false, true}) {
        SCOPED_TRACE(independent ? "as an independent job" : "keeping the keys");
        GetOptions().JobIndependentFromFrom = independent;
        EXPECT_TRUE(document->OnCmdMsg(doccmd::kNewFromJobFile));
        EXPECT_TRUE(prompter.boxes.empty());
        ASSERT_TRUE(document->IsOpen());
        EXPECT_TRUE(document->IsUntitled());
        EXPECT_EQ(document->GetItems().size(), 1);
        EXPECT_EQ(document->GetJobKey() == sourceKey, !independent);
        ASSERT_TRUE(document->CloseJob());
    }
    GetOptions().JobIndependentFromFrom = saved;
}

TEST_F(ImportExport, NewJobFromAFileKeepsOrRenewsKeys)
{
    fill(*source, sourceHome);
    const CString family = source->AddFamily(CString(), sourceHome, CString("Brown"), CDetailsValues());
    const CString familyKey = source->GetFamilyKey(family);
    const CString sourceKey = source->GetJobKey();
    const CString subjectKey = source->GetItemKey(source->GetItems().first());
    ASSERT_TRUE(source->SaveJob());
    ASSERT_TRUE(source->CloseJob());
    GetOptions().DefaultDraftSize = 12345;
    for (const bool newKeys : {false, true}) {
        SCOPED_TRACE(newKeys ? "new keys" : "keys kept");
        ASSERT_TRUE(document->NewJobFromJobFile(path("source.gqv"), newKeys));
        EXPECT_TRUE(document->IsOpen());
        EXPECT_TRUE(document->IsUntitled());
        EXPECT_EQ(GetOptions().DefaultDraftSize, 12345);
        ASSERT_EQ(document->GetItems().size(), 1);
        EXPECT_EQ(document->GetItemKey(document->GetItems().first()) == subjectKey, !newKeys);
        // An independent job's copies have keys of their own, not none.
        EXPECT_EQ(document->GetItemKey(document->GetItems().first()).GetLength(), 8);
        ASSERT_EQ(document->GetFamilies().size(), 1);
        const CString familyCopy = document->GetFamilyKey(document->GetFamilies().first());
        EXPECT_EQ(familyCopy == familyKey, !newKeys);
        EXPECT_EQ(familyCopy.GetLength(), 8);
        EXPECT_EQ(document->GetJobKey() == sourceKey, !newKeys);
        EXPECT_EQ(document->GetOrderKeys().size(), 1);
        EXPECT_FALSE(document->GetOffer().Present); // the offer only when the import option asks
    }
    GetImportOptions().importOffer = true;
    ASSERT_TRUE(document->NewJobFromJobFile(path("source.gqv"), false));
    EXPECT_TRUE(document->GetOffer().Present);
}

TEST_F(ImportExport, NewJobFromAFileThatCannotBeOpenedClosesNothing)
{
    EXPECT_THROW(document->NewJobFromJobFile(path("missing.gqv"), false), CMyException);
    EXPECT_TRUE(document->IsOpen());
    EXPECT_EQ(u8(document->GetJobPath()), u8(path("target.gqv")));
}

TEST_F(ImportExport, AFailedNewJobIsDeletedAndReportedByItsKind)
{
    struct Row {
        const char *what;
        std::function<void()> fail;
        bool passesOn; // else answers false
        size_t boxes;
    };
    const Row rows[] = {
        {"abandoned", [] { throw CMyException(E_ABORT, "E_ABORT", __FILE__, __LINE__); }, false, 0},
        {"abandoned (COM error)", [] { throw _com_error(E_ABORT); }, false, 0},
        {"standard exception", [] { throw std::runtime_error("broken"); }, false, 1},
        {"store failure", [] { throw CMyException(E_FAIL, CString("store failed")); }, true, 0},
    };
    fill(*source, sourceHome);
    ASSERT_TRUE(source->CloseJob());
    GetOptions().DefaultDraftSize = 777;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        CTheDocument target(2);
        ASSERT_TRUE(target.CreateJob(std::nullopt, 0, {}, false));
        prompter.boxes.clear();
        BentStore::failInsert = row.fail;
        if (row.passesOn)
            EXPECT_THROW(target.NewJobFromJobFile(path("source.gqv"), false), CMyException);
        else
            EXPECT_FALSE(target.NewJobFromJobFile(path("source.gqv"), false));
        EXPECT_FALSE(target.IsOpen());
        EXPECT_EQ(prompter.boxes.size(), row.boxes);
        EXPECT_EQ(GetOptions().DefaultDraftSize, 777);
    }
}

TEST_F(ImportExport, ImportRunsTheChoiceOfAFileWithoutADatabaseJob)
{
    fill(*source, sourceHome, false);
    ASSERT_TRUE(source->CloseJob());
    const ImportLookup saved = RegisterImportLookup({});
    EXPECT_FALSE(document->ImportJobFile(path("source.gqv"))); // no database to look in

    bool connected = true;
    RegisterImportLookup({[&connected](QWidget *) { return connected; }, [](CTheDocument &) { return CString(); }});
    connected = false;
    EXPECT_FALSE(document->ImportJobFile(path("source.gqv")));
    connected = true;
    for (const UINT answer : {UINT(IDCANCEL), CImportGQVDlg::IDC_MERGE_CURRENT}) {
        SCOPED_TRACE(answer);
        QTimer::singleShot(0, [answer] {
            auto *choice = dynamic_cast<CImportGQVNotExistsDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(choice, nullptr);
            EXPECT_TRUE(choice->GetDlgItem(CImportGQVDlg::IDC_MERGE_CURRENT)->isEnabled());
            choice->EndDialog(int(answer));
        });
        EXPECT_EQ(document->ImportJobFile(path("source.gqv")), answer != IDCANCEL);
        EXPECT_EQ(document->GetOrderKeys().size(), answer != IDCANCEL ? 1 : 0);
    }
    RegisterImportLookup(saved);
}

// ---- Delete job ----

class DeleteJob : public ImportExport {
protected:
    void SetUp() override
    {
        ImportExport::SetUp();
        fill(*document, targetHome);
        JobFileDialogs dialogs;
        dialogs.chooseFile = [this](QWidget *, const CString &title, bool save, CString &chosen) {
            EXPECT_EQ(u8(title), "GQV backup file");
            EXPECT_TRUE(save);
            chosen = backup;
            return !backup.IsEmpty();
        };
        RegisterJobFileDialogs(dialogs);
    }
    CString backup;
};

TEST_F(DeleteJob, BacksUpChecksTheBackupThenDeletes)
{
    backup = path("backup.gqv");
    prompter.answers = {IDYES};
    document->OnFileDeleteJob();
    EXPECT_FALSE(document->IsOpen());
    EXPECT_FALSE(QFileInfo::exists(path("target.gqv").qstring()));
    const auto saved = reopened(backup);
    EXPECT_EQ(saved->GetItems().size(), 1);
    EXPECT_EQ(saved->GetImageCount(-2), 2);
    EXPECT_EQ(saved->GetOrderKeys().size(), 1);
    EXPECT_FALSE(saved->GetOffer().Present);
}

TEST_F(DeleteJob, StopsWhenAnythingFailsOnTheWay)
{
    struct Row {
        const char *what;
        int answer;
        const char *backupName; // null: the dialog is cancelled
        bool failSave, dropOrders;
    };
    const Row rows[] = {
        {"answered No", IDNO, "backup.gqv", false, false},
        {"dialog cancelled", IDYES, nullptr, false, false},
        {"backup cannot be made", IDYES, "/proc/tessalin-backup.gqv", false, false},
        {"backup cannot be saved", IDYES, "backup.gqv", true, false},
        {"backup lacks the orders", IDYES, "backup.gqv", false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        backup = !row.backupName            ? CString()
                 : row.backupName[0] == '/' ? CString(row.backupName)
                                            : path(row.backupName);
        BentStore::failSave = row.failSave;
        BentStore::dropOrders = row.dropOrders;
        prompter.answers = {row.answer};
        document->OnFileDeleteJob();
        EXPECT_TRUE(document->IsOpen());
        EXPECT_TRUE(QFileInfo::exists(path("target.gqv").qstring()));
    }
}

} // namespace
