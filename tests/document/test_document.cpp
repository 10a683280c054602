/*
 * Checks that the document's operations hand over to the store behind it and that its background
 * loading handles failures. One table of forwarders runs twice: against a store that logs the call
 * and throws, and against a document without a store, where each call must raise a pointer error.
 * Other stores echo their arguments or fail a set number of times, which makes argument order,
 * reference counting and retries visible. Each test with a store first sets up the factory, then
 * creates the document, and reaches its store by casting GetImplementation.
 */
#include "storetest.h"

#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"

#include <deque>
#include <functional>

namespace {

// ---- Forwarders ----

// Records the operations that have interface bodies as the generated store records the rest.
class ForwardingStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    // The bodies need no return statement, even where a value is due, because seen never returns.
    bool IsDatabaseJob() override { seen("IsDatabaseJob"); }
    bool SupportsPreOrders() override { seen("SupportsPreOrders"); }
    void SetAspectRatios(int, const CAspectRatios &) override { seen("SetAspectRatios"); }
    CDesigns *GetDesigns() override { seen("GetDesigns"); }
    bool SaveJob() override { seen("SaveJob"); }
    bool SaveJobAs() override { seen("SaveJobAs"); }
    bool SaveCopyToFile(const CString &) override { seen("SaveCopyToFile"); }

private:
    // Logs the name before throwing, so the entry outlives the exception that unwinds through the
    // document. The attribute is what allows the overrides above to end without returning a value.
    [[noreturn]] void seen(const char *name)
    {
        calls.push_back(name);
        throw CMyException(E_NOTIMPL, "E_NOTIMPL", name, 0);
    }
};

struct Forwarder {
    const char *name;      // the document's operation
    const char *storeCall; // the store operation it must reach
    // Makes the call with throwaway arguments and discards any result; a row tests only where the
    // call ends up.
    std::function<void(CTheDocument &)> call;
};

// Builds the table once, on first use, and shares it between the test with a store and the one
// without. A new forwarder added here is therefore covered by both.
const std::vector<Forwarder> &forwarders()
{
    // Static locals can be used inside the lambdas without being captured, which keeps the table
    // rows short.
    static const CDetailsFields fields;
    static const CDetailsTags tags;
    // The two names in a row are equal except for the nine detail getters, which all go through
    // GetDetailFieldSet: the store hands out one record, and the document picks the wanted member
    // from it.
    static const std::vector<Forwarder> table = {
        {"HasPendingImages", "HasPendingImages", [](CTheDocument &d) { d.HasPendingImages(); }},
        {"GetPrimaryIsFirst", "GetPrimaryIsFirst", [](CTheDocument &d) { d.GetPrimaryIsFirst(); }},
        {"GetJobPath", "GetJobPath", [](CTheDocument &d) { d.GetJobPath(); }},
        {"GetJobName", "GetJobName", [](CTheDocument &d) { d.GetJobName(); }},
        {"GetJobTitle", "GetJobTitle", [](CTheDocument &d) { d.GetJobTitle(); }},
        {"IsDatabaseJob", "IsDatabaseJob", [](CTheDocument &d) { d.IsDatabaseJob(); }},
        {"SupportsPreOrders", "SupportsPreOrders", [](CTheDocument &d) { d.SupportsPreOrders(); }},
        {"GetFileDetailFields", "GetDetailFieldSet", [](CTheDocument &d) { d.GetFileDetailFields(); }},
        {"GetFolderDetailFields", "GetDetailFieldSet", [](CTheDocument &d) { d.GetFolderDetailFields(); }},
        {"GetItemDetailFields", "GetDetailFieldSet", [](CTheDocument &d) { d.GetItemDetailFields(); }},
        {"GetFamilyDetailFields", "GetDetailFieldSet", [](CTheDocument &d) { d.GetFamilyDetailFields(); }},
        {"GetImageDetailFields", "GetDetailFieldSet", [](CTheDocument &d) { d.GetImageDetailFields(); }},
        {"GetFolderDetailTags", "GetDetailFieldSet", [](CTheDocument &d) { d.GetFolderDetailTags(); }},
        {"GetItemDetailTags", "GetDetailFieldSet", [](CTheDocument &d) { d.GetItemDetailTags(); }},
        {"GetFamilyDetailTags", "GetDetailFieldSet", [](CTheDocument &d) { d.GetFamilyDetailTags(); }},
        {"GetImageDetailTags", "GetDetailFieldSet", [](CTheDocument &d) { d.GetImageDetailTags(); }},
        {"SetFileDetailFields", "SetFileDetailFields", [](CTheDocument &d) { d.SetFileDetailFields(fields); }},
        {"SetFolderDetailFields", "SetFolderDetailFields", [](CTheDocument &d) { d.SetFolderDetailFields(fields); }},
        {"SetItemDetailFields", "SetItemDetailFields", [](CTheDocument &d) { d.SetItemDetailFields(fields); }},
        {"SetFamilyDetailFields", "SetFamilyDetailFields", [](CTheDocument &d) { d.SetFamilyDetailFields(fields); }},
        {"SetImageDetailFields", "SetImageDetailFields", [](CTheDocument &d) { d.SetImageDetailFields(fields); }},
        {"SetFolderDetailTags", "SetFolderDetailTags", [](CTheDocument &d) { d.SetFolderDetailTags(tags); }},
        {"SetItemDetailTags", "SetItemDetailTags", [](CTheDocument &d) { d.SetItemDetailTags(tags); }},
        {"SetFamilyDetailTags", "SetFamilyDetailTags", [](CTheDocument &d) { d.SetFamilyDetailTags(tags); }},
        {"SetImageDetailTags", "SetImageDetailTags", [](CTheDocument &d) { d.SetImageDetailTags(tags); }},
        {"GetJobDetails", "GetJobDetails", [](CTheDocument &d) { d.GetJobDetails(); }},
        {"SetJobDetails", "SetJobDetails", [](CTheDocument &d) { d.SetJobDetails(CDetailsValues()); }},
        {"GetJobTags", "GetJobTags", [](CTheDocument &d) { d.GetJobTags(); }},
        {"SetJobTags", "SetJobTags", [](CTheDocument &d) { d.SetJobTags(TagSet()); }},
        {"AddBackgroundWithSource", "AddBackgroundWithSource",
         [](CTheDocument &d) { d.AddBackgroundWithSource(u"k", u"c", u"/p", QByteArray()); }},
        {"AddBackground", "AddBackground", [](CTheDocument &d) { d.AddBackground(nullptr, u"c"); }},
        {"GetBackgroundImage", "GetBackgroundImage", [](CTheDocument &d) { d.GetBackgroundImage(u"b", 2); }},
        {"GetBackgroundCode", "GetBackgroundCode", [](CTheDocument &d) { d.GetBackgroundCode(u"b"); }},
        {"GetBackgroundKey", "GetBackgroundKey", [](CTheDocument &d) { d.GetBackgroundKey(u"b"); }},
        {"FindBackgroundByKey", "FindBackgroundByKey", [](CTheDocument &d) { d.FindBackgroundByKey(u"k"); }},
        {"GetBackgrounds", "GetBackgrounds", [](CTheDocument &d) { d.GetBackgrounds(); }},
        {"SetTemplateFolder", "SetTemplateFolder", [](CTheDocument &d) { d.SetTemplateFolder(u"/t"); }},
        {"GetTemplateFolder", "GetTemplateFolder", [](CTheDocument &d) { d.GetTemplateFolder(); }},
        {"GetAspectRatios", "GetAspectRatios", [](CTheDocument &d) { d.GetAspectRatios(-1); }},
        {"SetAspectRatios", "SetAspectRatios", [](CTheDocument &d) { d.SetAspectRatios(-1, CAspectRatios()); }},
        {"EditAspectRatios", "EditAspectRatios", [](CTheDocument &d) { d.EditAspectRatios(nullptr); }},
        {"GetDesigns", "GetDesigns", [](CTheDocument &d) { d.GetDesigns(); }},
        {"CreateJob", "CreateJob", [](CTheDocument &d) { d.CreateJob(std::nullopt, 0, {}, true); }},
        {"SaveModified", "SaveModified", [](CTheDocument &d) { d.SaveModified(); }},
        {"SaveJob", "SaveJob", [](CTheDocument &d) { d.SaveJob(); }},
        {"SaveJobAs", "SaveJobAs", [](CTheDocument &d) { d.SaveJobAs(); }},
        {"SaveCopyToFile", "SaveCopyToFile", [](CTheDocument &d) { d.SaveCopyToFile(u"/c.gqv"); }},
        {"ReduceFilePathsToNames", "ReduceFilePathsToNames", [](CTheDocument &d) { d.ReduceFilePathsToNames(); }},
        {"IsReadOnly", "IsReadOnly", [](CTheDocument &d) { d.IsReadOnly(); }},
        {"IsUntitled", "IsUntitled", [](CTheDocument &d) { d.IsUntitled(); }},
        {"IsModified", "IsModified", [](CTheDocument &d) { d.IsModified(); }},
        {"IsCloseBlocked", "IsCloseBlocked", [](CTheDocument &d) { d.IsCloseBlocked(); }},
        {"ShowNotesOnOpen", "ShowNotesOnOpen", [](CTheDocument &d) { d.ShowNotesOnOpen(); }},
        {"GetJobKey", "GetJobKey", [](CTheDocument &d) { d.GetJobKey(); }},
        {"GetJobNotes", "GetJobNotes", [](CTheDocument &d) { d.GetJobNotes(); }},
        {"SetJobNotes", "SetJobNotes", [](CTheDocument &d) { d.SetJobNotes(u"n"); }},
        {"ShowJobProperties", "ShowJobProperties", [](CTheDocument &d) { d.ShowJobProperties(nullptr); }},
        {"GetOffer", "GetOffer", [](CTheDocument &d) { d.GetOffer(); }},
        {"GetProduct", "GetProduct", [](CTheDocument &d) { d.GetProduct(u"p"); }},
        {"GetProducts", "GetProducts", [](CTheDocument &d) { d.GetProducts(); }},
        {"SaveOffer", "SaveOffer", [](CTheDocument &d) { d.SaveOffer(COffer()); }},
        {"SaveProduct", "SaveProduct", [](CTheDocument &d) { d.SaveProduct({}); }},
        {"GetPackages", "GetPackages", [](CTheDocument &d) { d.GetPackages(); }},
        {"SetPackages", "SetPackages", [](CTheDocument &d) { d.SetPackages(CPackages()); }},
        {"IsJobPrePaid", "IsJobPrePaid", [](CTheDocument &d) { d.IsJobPrePaid(); }},
        {"SetJobPrePaid", "SetJobPrePaid", [](CTheDocument &d) { d.SetJobPrePaid(true); }},
        {"GetPaidState", "GetPaidState", [](CTheDocument &d) { d.GetPaidState(CObjectID(2, u"s")); }},
        {"SetPaidState", "SetPaidState", [](CTheDocument &d) { d.SetPaidState(CObjectID(2, u"s"), true); }},
        {"GetPaymentComment", "GetPaymentComment", [](CTheDocument &d) { d.GetPaymentComment(CObjectID(2, u"s")); }},
        {"SetPaymentComment", "SetPaymentComment",
         [](CTheDocument &d) { d.SetPaymentComment(CObjectID(2, u"s"), u"c"); }},
        {"GetColorProfile", "GetColorProfile", [](CTheDocument &d) { d.GetColorProfile(-2); }},
        {"SetColorSpaceKind", "SetColorSpaceKind", [](CTheDocument &d) { d.SetColorSpaceKind(1, -2); }},
        {"SetColorProfile", "SetColorProfile", [](CTheDocument &d) { d.SetColorProfile(u"/p.icc", -2); }},
        {"GetColorProfileData", "GetColorProfileData",
         [](CTheDocument &d) {
             // Exists only so that there is a stream to pass; the row expects an exception, not
             // data.
             struct Sink : ColorProfileStreamOut {
                 bool Write(const QByteArray &) override { return true; }
             } sink;
             d.GetColorProfileData(sink, -2);
         }},
        {"SetColorProfileData", "SetColorProfileData",
         [](CTheDocument &d) {
             // Answers an empty array, which is enough here because the row is about reaching the
             // store and not about the data read.
             struct Source : ColorProfileStreamIn {
                 QByteArray Read(int) override { return {}; }
             } source;
             d.SetColorProfileData(source, -2);
         }},
    };
    return table;
}

TEST(DocumentForwarders, EachReachesItsStoreOperationOnce)
{
    // Has to come before the document, whose constructor creates the store; otherwise the cast two
    // lines down would name the wrong type.
    ScopedStoreKinds kinds(factoryOf<ForwardingStore>());
    CTheDocument document(2);
    auto &store = static_cast<ForwardingStore &>(*document.GetImplementation());
    for (const Forwarder &f : forwarders()) {
        SCOPED_TRACE(f.name);
        // One store serves the whole table, so the log is emptied to leave only the current row's
        // call.
        store.calls.clear();
        // The store's exception has to come out through the document. A forwarder that swallowed
        // it and returned a default value would fail here.
        EXPECT_THROW(f.call(document), CMyException);
        // Compares the whole log, so a call to a different operation, a missing call and an
        // additional logged call all fail.
        EXPECT_EQ(store.calls, std::vector<std::string>{f.storeCall});
    }
}

TEST(DocumentForwarders, WithoutAStoreEachRaisesAPointerError)
{
    // Kind 0 gives a document without a store, so no factory is set up in this test.
    CTheDocument document(0);
    ASSERT_EQ(document.GetImplementationKind(), 0);
    for (const Forwarder &f : forwarders()) {
        SCOPED_TRACE(f.name);
        try {
            f.call(document);
            // Reached only when the call returns normally. It records the failure without leaving
            // the loop, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            // The type alone would prove little, since stores throw CMyException with other codes
            // as well; the result code shows that the missing store was the cause.
            EXPECT_EQ(e.GetResult(), E_POINTER);
        }
    }
    EXPECT_THROW(document.GetJobGID(), CMyException); // one of the forwarders the list makes
    EXPECT_THROW(document.FindObjectByKey(u"k"), CMyException);
    EXPECT_EQ(document.GetObjectKey(CObjectID(3, u"x")), CString()); // an unknown type needs no store
}

// Passes the arguments back and keeps its own detail definitions.
class EchoStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    // Returns the member itself by reference, so that the addresses the document's getters answer
    // can be compared with those of its parts.
    DetailLevels &GetDetailFieldSet() override { return levels; }
    CString AddBackgroundWithSource(const CString &key, const CString &code, const CString &sourcePath,
                                    const QByteArray &fileBytes) override
    {
        // Joins the arguments with a bar in the order they arrive, so two swapped arguments change
        // the text that comes back.
        return key + u"|" + code + u"|" + sourcePath + u"|" + CString(QString::fromLatin1(fileBytes));
    }
    CString AddBackground(IBitmap *picture, const CString &code, const CString &key) override
    {
        if (picture) {
            // Release returns the count left after it, so this pair reads the number of references
            // without changing it. With 2 held on entry the count goes to 3 and back, and 2 is
            // stored. A null picture leaves the field at 0.
            picture->AddRef();
            referencesDuringCall = picture->Release();
        }
        return code + u"|" + key;
    }
    DetailLevels levels;
    ULONG referencesDuringCall = 0;
};

TEST(DocumentForwarders, DetailGettersAnswerTheMembersOfTheStoresRecord)
{
    ScopedStoreKinds kinds(factoryOf<EchoStore>());
    CTheDocument document(2);
    DetailLevels &levels = static_cast<EchoStore &>(*document.GetImplementation()).levels;
    // Holds only while fileFields is the first member of DetailLevels, because then the record and
    // that member share one address. Both sides become void pointers since their types differ.
    EXPECT_EQ(static_cast<void *>(document.GetFileDetailFields()), static_cast<void *>(&levels));
    // Keeps plain void pointers so that getters of fields and of tags, which have different types,
    // fit into one table. A getter that picked the neighbouring member would answer a different
    // address.
    const struct {
        const char *what;
        void *got;
        void *member;
    } cases[] = {
        {"file fields", document.GetFileDetailFields(), &levels.fileFields},
        {"folder fields", document.GetFolderDetailFields(), &levels.folderFields},
        {"subject fields", document.GetItemDetailFields(), &levels.itemFields},
        {"family fields", document.GetFamilyDetailFields(), &levels.familyFields},
        {"image fields", document.GetImageDetailFields(), &levels.imageFields},
        {"folder tags", document.GetFolderDetailTags(), &levels.folderTags},
        {"subject tags", document.GetItemDetailTags(), &levels.itemTags},
        {"family tags", document.GetFamilyDetailTags(), &levels.familyTags},
        {"image tags", document.GetImageDetailTags(), &levels.imageTags},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.member);
    }
}

TEST(DocumentForwarders, ArgumentsPassInOrderAndAddBackgroundHoldsThePicture)
{
    // CoCreateInstance below can only find the bitmap class once it has been registered.
    RegisterImagingClasses();
    ScopedStoreKinds kinds(factoryOf<EchoStore>());
    CTheDocument document(2);
    auto &store = static_cast<EchoStore &>(*document.GetImplementation());
    EXPECT_EQ(document.AddBackgroundWithSource(u"key", u"code", u"/src.png", "bytes"),
              CString(u"key|code|/src.png|bytes"));

    IBitmapPtr picture;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(picture.put())),
        S_OK);
    // Reads the current count as the store does: one up, one down, and the value Release returns
    // is the starting point for the two checks that follow.
    picture->AddRef();
    const ULONG before = picture->Release();
    EXPECT_EQ(document.AddBackground(picture.get(), u"SKY", u"k1"), CString(u"SKY|k1"));
    EXPECT_EQ(store.referencesDuringCall, before + 1); // the document's own reference
    picture->AddRef();
    EXPECT_EQ(picture->Release(), before); // and given back
}

// The background's file is unreadable for the first `failures` calls, then the picture comes back.
class BackgroundStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    // Counts down with each failing call; at 0 the picture is returned, so setting 2 makes the
    // third call the first to succeed.
    int failures = 0;
    // The code decides what the document does: the tests expect 0x80040202 and 0x80040203 to reach
    // the callback and E_INVALIDARG to go straight to the caller.
    HRESULT failure = HRESULT(0x80040202);
    IBitmapPtr picture;
    IBitmapPtr GetBackgroundFullImage(const CString &) override
    {
        if (failures > 0) {
            --failures;
            throw CMyException(failure, "background", __FILE__, __LINE__);
        }
        return picture;
    }
    // The document puts this code into its message, which is why the tests expect the text to end
    // in SKY and not in the id b1.
    CString GetBackgroundCode(const CString &) override { return u"SKY"; }
};

// Answers from a script and keeps the messages it was shown.
class ScriptedRetry : public OnError {
public:
    explicit ScriptedRetry(std::deque<bool> answers) : answers(std::move(answers)) {}
    bool OnErrorMessage(const CString &message) override
    {
        messages.push_back(message.qstring().toStdString());
        // The script needs an answer for every question the document will ask, because front must
        // not be called on an empty deque.
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<bool> answers;
    std::vector<std::string> messages;
};

TEST(DocumentBackground, UnreadableFileAsksTheCallbackWhetherToTryAgain)
{
    RegisterImagingClasses();
    IBitmapPtr picture;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(picture.put())),
        S_OK);
    // Each row gives the number of failures, the answers to them and the questions expected. In
    // the last row the first two calls fail and are each answered yes, and the third returns the
    // picture, so two questions are asked. A no ends the loading at once with a null picture.
    const struct {
        const char *what;
        int failures;
        HRESULT failure;
        std::deque<bool> answers;
        bool gotPicture;
        size_t asked;
    } cases[] = {
        {"readable at once", 0, HRESULT(0x80040202), {}, true, 0},
        {"no on the first failure", 1, HRESULT(0x80040202), {false}, false, 1},
        {"yes once, then readable", 1, HRESULT(0x80040203), {true}, true, 1},
        {"yes twice, then readable", 2, HRESULT(0x80040202), {true, true}, true, 2},
    };
    ScopedStoreKinds kinds(factoryOf<BackgroundStore>());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new document and store for each row keep a leftover failure count from reaching the
        // next one.
        CTheDocument document(2);
        auto &store = static_cast<BackgroundStore &>(*document.GetImplementation());
        store.failures = c.failures;
        store.failure = c.failure;
        store.picture = picture;
        ScriptedRetry retry(c.answers);
        // Compares raw pointers, so the document must return the store's own picture and not a
        // copy of it.
        EXPECT_EQ(document.GetBackgroundPicture(u"b1", retry).get(), c.gotPicture ? picture.get() : nullptr);
        EXPECT_EQ(retry.messages.size(), c.asked);
        for (const std::string &message : retry.messages)
            EXPECT_EQ(message, "Cannot access background image file SKY");
    }
}

TEST(DocumentBackground, OtherFailuresPassOn)
{
    ScopedStoreKinds kinds(factoryOf<BackgroundStore>());
    CTheDocument document(2);
    auto &store = static_cast<BackgroundStore &>(*document.GetImplementation());
    store.failures = 1;
    store.failure = E_INVALIDARG;
    // Has no answers to give, because with this error the callback must not be asked at all; the
    // empty message list below confirms it.
    ScriptedRetry retry({});
    EXPECT_THROW(document.GetBackgroundPicture(u"b1", retry), CMyException);
    EXPECT_TRUE(retry.messages.empty());
}

TEST(DocumentBackground, IgnoreRecordsTheFailureAndNeverRetries)
{
    bool failed = false;
    // Answering false means no further attempt, so loading with this callback gives up at the
    // first failure, and the flag tells the caller that there was one.
    OnErrorIgnore ignore(&failed);
    EXPECT_FALSE(ignore.OnErrorMessage(u"Cannot access background image file SKY"));
    EXPECT_TRUE(failed);
    // The flag is optional; without one the answer is still no.
    OnErrorIgnore withoutFlag;
    EXPECT_FALSE(withoutFlag.OnErrorMessage(u"x"));
}

} // namespace
