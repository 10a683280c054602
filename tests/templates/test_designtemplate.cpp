// The template document's life: new, open, save in place and to another file, close, their events,
// what the written file holds (read by olefile and a decoder of our own), cut marks, and saves that
// fail or are interrupted leaving the file as it was.
#include "templatetest.h"

#include "controls/options/options.h"
#include "foundation/errors/myexception.h"
#include "platform/com/comerror.h"
#include "templates/designfiledialogs.h"
#include "templates/designkinds.h"
#include "templates/designsizes.h"

#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

using namespace templatetest;

// Base for the template document tests. They make a template through the save dialog or
// MakeTemplate, act on a CDesignTemplate, and compare what the object reports with what is on
// disk. The disk side is read through header(), Elements() and Listing(), apart from the document
// that wrote it, so a wrong save cannot hide behind the object's own state. EventRecorder notes
// the order of the events, and PickFile sets the answer of the next dialog, so it has to come
// before the save that asks.
class DesignTemplateTest : public TemplateTest {
protected:
    // A new group template saved as `name` through the save dialog.
    std::unique_ptr<CDesignTemplate> savedNew(const QString &name, int type = 4)
    {
        // A new document has no file, so Save goes through the dialog that PickFile answers. Some
        // callers drop the returned pointer, which destroys the document at the end of that
        // statement and lets them reopen the file with no other document on it.
        std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(type);
        PickFile(path(name));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(design->Save(nullptr));
        return design;
    }
    static QStringList header(const QString &file)
    {
        return QString::fromUtf8(Python(kHeaderDecoder, {file})).split(u'\n');
    }
    static CCutMarks marks(std::initializer_list<double> offsets)
    {
        CCutMarks m;
        // Just the offset differs from mark to mark. marks({2, 5, 8}) gives three marks with 5 at
        // index 1, and everything else in the object keeps its default.
        for (double offset : offsets)
            m.Marks.push_back({offset, true, false});
        return m;
    }
};

TEST_F(DesignTemplateTest, NewGivesAnUntitledDocumentOfTheKindsSize)
{
    std::unique_ptr<CDesignTemplate> design = CreateDesignTemplate(4);
    SetDefaultDesignSize(4, {3, 10, 8, 0});
    EventRecorder events;
    design->Attach(&events);
    design->New();
    // New raises "close" before "new" even on an object that had nothing open, so a listener has
    // to cope with a close that had no open before it.
    EXPECT_EQ(events.names, (std::vector<std::string>{"close", "new"}));
    EXPECT_TRUE(design->IsOpen());
    EXPECT_TRUE(design->IsUntitled());
    EXPECT_EQ(design->GetLocation().kind, CDesignLocation::KindNone);
    EXPECT_NE(design->GetIdentifier(), GUID_NULL);
    ASSERT_TRUE(design->HasVersion(0));
    EXPECT_FALSE(design->HasOrientationVersions());
    ComPtr<IImage> image;
    ASSERT_EQ(design->GetImage(false).query(image), S_OK);
    PageSize size;
    ASSERT_EQ(image->GetSize(&size), S_OK);
    // The expected units follow the user's option, so the test holds under either setting.
    EXPECT_EQ(size.units, GetOptions().record.UseMetricUnits ? 4 : 3);

    const GUID first = design->GetIdentifier();
    events.names.clear();
    design->New();
    // With a document already open there is one "close" more than in the first call: two, then
    // "new".
    EXPECT_EQ(events.names, (std::vector<std::string>{"close", "close", "new"}));
    EXPECT_NE(design->GetIdentifier(), first);
    // The recorder is declared after the design and so is destroyed first. Without Detach the
    // design would be left with a pointer to a dead listener.
    design->Detach(&events);
}

TEST_F(DesignTemplateTest, SavingANewDocumentAsksForAFileAndWritesTheTemplate)
{
    std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(4);
    design->SetTexts({"Class of 2026", "G2026", "", "", "", ""}, false);
    ASSERT_TRUE(design->IsModified());
    EventRecorder events;
    design->Attach(&events);

    prompter.onDialog = nullptr; // cancelled
    // Cancelling is an ordinary result: Save returns false, throws nothing and leaves the changes
    // pending.
    EXPECT_FALSE(design->Save(nullptr));
    EXPECT_TRUE(design->IsModified());

    const QString file = path(QStringLiteral("group.tgt"));
    PickFile(file);
    ASSERT_TRUE(design->Save(nullptr));
    // The recorder was attached before the cancelled attempt, so a single "save" also shows that
    // cancelling raised no event.
    EXPECT_EQ(events.names, (std::vector<std::string>{"save"}));
    EXPECT_FALSE(design->IsModified());
    EXPECT_TRUE(design->IsUntitled()) << "stays untitled after it got a name";
    EXPECT_EQ(design->GetPath(), CString(file));
    EXPECT_EQ(design->GetSaveCounter(), 1u);

    const QStringList elements = Elements(file);
    for (const char *name : {"@Header", "@Attributes", "@Images", "@Images/Default"})
        EXPECT_TRUE(elements.contains(name)) << name << " in " << elements.join(',').toStdString();
    EXPECT_FALSE(elements.contains("@CutMarks")) << "the marks never changed";
    QStringList h = header(file);
    EXPECT_EQ(h[0], "@kqt@");
    EXPECT_EQ(h[1], "0100 4 0");
    // The decoder and GuidToString format the identifier differently, so dashes, braces and letter
    // case are evened out before comparing. remove() edits the list entry in place, which is why h
    // is not const.
    EXPECT_EQ(h[2].remove(u'-'),
              GuidToString(design->GetIdentifier()).remove(u'-').remove(u'{').remove(u'}').toLower());
    EXPECT_EQ(h[3], "1");
    EXPECT_EQ(h[4], "Class of 2026");
    EXPECT_EQ(h[5], "G2026");
    // gsf reads it too.
    const QString gsf = QString::fromUtf8(storagetest::Run(QStringLiteral("gsf"), {QStringLiteral("list"), file}));
    EXPECT_TRUE(gsf.contains("@Images/Default")) << gsf.toStdString();
    design->Detach(&events);
}

TEST_F(DesignTemplateTest, SavingTwiceInPlaceCountsTwoSaves)
{
    const QString file = path(QStringLiteral("twice.tgt"));
    savedNew(QStringLiteral("twice.tgt"));
    std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(CDesignLocation(CString(file)), true, true);
    ASSERT_TRUE(design);
    // savedNew has already shown a dialog, so the test compares with the count so far and not with
    // zero.
    const int dialogs = prompter.dialogs;
    ASSERT_TRUE(design->Save(nullptr));
    ASSERT_TRUE(design->Save(nullptr));
    EXPECT_EQ(prompter.dialogs, dialogs);
    // One save by savedNew and two here make 3. The counter is read from the file when it is
    // opened and goes on from there.
    EXPECT_EQ(header(file)[3], "3");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"twice.tgt"}) << "no file left beside it";
}

TEST_F(DesignTemplateTest, OpenMakesTheKindTheHeaderNames)
{
    const QString file = MakeTemplate(QStringLiteral("page.tgt"), 5, 0, {"Default"});
    std::unique_ptr<CDesignTemplate> design = CreateDesignTemplate(4);
    EventRecorder events;
    design->Attach(&events);
    // Open on a fresh object raises "open" alone, without the "close" that New puts first.
    design->Open(CDesignLocation(CString(file)), false);
    // Has to come before design is assigned again below, since that destroys this object while the
    // recorder lives on for the next one.
    design->Detach(&events);
    EXPECT_EQ(events.names, (std::vector<std::string>{"open"}));

    // The second argument asks for write access; false here gives the read-only document checked
    // below. The third selects an exception over a null result when the file is refused.
    design = OpenDesignTemplate(CDesignLocation(CString(file)), false, true);
    ASSERT_TRUE(design);
    EXPECT_NE(dynamic_cast<CDesignCompositePage *>(design.get()), nullptr);
    EXPECT_TRUE(design->IsOpen());
    EXPECT_FALSE(design->IsUntitled());
    EXPECT_EQ(design->GetPath(), CString(file));
    EXPECT_EQ(design->GetTexts().description, CString("Made"));
    // Nothing was saved in this test, so the counter, like the description, can only come from the
    // file MakeTemplate wrote.
    EXPECT_EQ(design->GetSaveCounter(), 3u);
    EXPECT_TRUE(design->IsReadOnly());

    design->Attach(&events);
    events.names.clear();
    design->Close();
    // Closing a closed document does nothing, so the two calls leave one "close" event.
    design->Close();
    EXPECT_EQ(events.names, (std::vector<std::string>{"close"}));
    EXPECT_FALSE(design->IsOpen());
    EXPECT_EQ(design->GetLocation().kind, CDesignLocation::KindNone);
    design->Detach(&events);
}

TEST_F(DesignTemplateTest, FilesRefusedAsTemplates)
{
    const QString text = path(QStringLiteral("text.tgt"));
    WriteFile(text, "not a template\n");
    struct Case {
        const char *what;
        QString file;
    } cases[] = {
        {"a text file", text},
        {"flags 0x12", MakeTemplate(QStringLiteral("flags.tgt"), 4, 0x12, {"Default"})},
        {"type code 3", MakeTemplate(QStringLiteral("three.tgt"), 3, 0, {"Default"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CDesignLocation location{CString(c.file)};
        // Each file is tried in both error modes: with the last argument false a refusal is a null
        // pointer, with true it is an exception carrying E_FILE_INVALID.
        EXPECT_FALSE(OpenDesignTemplate(location, false, false));
        try {
            OpenDesignTemplate(location, false, true);
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_FILE_INVALID);
        }
    }
}

TEST_F(DesignTemplateTest, HeaderOrientationBitMustMatchTheImages)
{
    struct Case {
        const char *what;
        unsigned flags;
        QStringList images;
    } cases[] = {
        {"bit set, plain images", 1, {"Default"}},
        {"bit clear, orientation images", 0, {"Horizontal", "Vertical"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The flags are part of the name, so the two cases write separate files, bit1.tgt and
        // bit0.tgt.
        const QString file = MakeTemplate(QStringLiteral("bit%1.tgt").arg(c.flags), 4, c.flags, c.images);
        std::unique_ptr<CDesignTemplate> design = CreateDesignTemplate(4);
        EventRecorder events;
        design->Attach(&events);
        try {
            design->Open(CDesignLocation(CString(file)), false);
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_FILE_INVALID);
        }
        // A refused Open leaves the object as if it had not been tried: closed, without a location
        // and with no event sent, so listeners need not undo anything.
        EXPECT_FALSE(design->IsOpen());
        EXPECT_EQ(design->GetLocation().kind, CDesignLocation::KindNone);
        EXPECT_TRUE(events.names.empty());
        design->Detach(&events);
    }
    // And a matching one opens.
    const QString file = MakeTemplate(QStringLiteral("match.tgt"), 4, 1, {"Horizontal", "Vertical"});
    EXPECT_TRUE(OpenDesignTemplate(CDesignLocation(CString(file)), false, true)->HasOrientationVersions());
}

TEST_F(DesignTemplateTest, OpenDesignAndFileHeaders)
{
    const QString text = path(QStringLiteral("plain.txt"));
    WriteFile(text, "plain text\n");
    try {
        OpenDesign(CDesignLocation(CString(text)));
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_FILE_INVALID);
        // The message names the path when the location is a file. The bytes location below has no
        // path to name and gets the shorter text.
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Cannot open template file %1.").arg(text));
    }
    try {
        OpenDesign(CDesignLocation::Bytes("plain text"));
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_STREQ(e.what(), "Cannot open template file.");
    }
    const QString file = MakeTemplate(QStringLiteral("sheet.tgt"), 10, 0, {"Default"});
    const std::unique_ptr<CDesign> design = OpenDesign(CDesignLocation(CString(file)));
    EXPECT_EQ(design->GetType(), 10);

    EXPECT_EQ(ReadDesignFileHeader(CString(file)).type, 10);
    // Reading just the header does not throw for a file that is no template; it reports type -1,
    // which callers have to check.
    EXPECT_EQ(ReadDesignFileHeader(CString(text)).type, -1);
}

TEST_F(DesignTemplateTest, SaveAsInOtherLetterCaseIsAnotherFile)
{
    // On this system "a.tgt" and "A.tgt" are two files: saving as one must not write into the other.
    const QString upper = path(QStringLiteral("A.tgt")), lower = path(QStringLiteral("a.tgt"));
    std::unique_ptr<CDesignTemplate> design = savedNew(QStringLiteral("A.tgt"));
    // Taken after the first save, so that any byte the second save changed in A.tgt would show.
    const QByteArray before = ReadFile(upper);
    PickFile(lower);
    ASSERT_TRUE(design->SaveAs(nullptr));
    EXPECT_EQ(ReadFile(upper), before);
    // The counter belongs to the document and not to the file: A.tgt was save 1, so the new a.tgt
    // starts at 2.
    EXPECT_EQ(header(lower)[3], "2");
    EXPECT_EQ(design->GetPath(), CString(lower));

    // The same name again saves in place.
    PickFile(lower);
    ASSERT_TRUE(design->SaveAs(nullptr));
    EXPECT_EQ(header(lower)[3], "3");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(DesignTemplateTest, SaveAsReplacesAnExistingFileWhole)
{
    const QString target = path(QStringLiteral("target.tgt"));
    // The old content is no template, so the save cannot build on it. A header that decodes with
    // counter 1 shows the file was replaced.
    WriteFile(target, QByteArray(100000, 'x'));
    std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(4);
    PickFile(target);
    ASSERT_TRUE(design->SaveAs(nullptr));
    EXPECT_EQ(header(target)[3], "1");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"target.tgt"});

    // A folder that does not exist: the exception, and the object unchanged.
    prompter.onDialog = [this](QDialog &d) {
        auto &box = static_cast<QFileDialog &>(d);
        box.selectFile(path(QStringLiteral("missing/x.tgt")));
        box.setOption(QFileDialog::DontConfirmOverwrite);
        // Goes through the QDialog reference because QFileDialog declares accept() protected; the
        // call is virtual and still runs the file dialog's own version.
        d.accept();
        return int(QDialog::Accepted);
    };
    // Gives the document a pending change, so the check after the failure can tell that the
    // modified state was kept.
    design->SetTexts({"changed", "", "", "", "", ""}, false);
    EXPECT_ANY_THROW(design->SaveAs(nullptr));
    EXPECT_EQ(design->GetPath(), CString(target));
    EXPECT_TRUE(design->IsModified());
}

TEST_F(DesignTemplateTest, CutMarksAreWrittenWhenChangedOrToANewFile)
{
    const QString file = path(QStringLiteral("marks.tgt"));
    savedNew(QStringLiteral("marks.tgt"));
    std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(CDesignLocation(CString(file)), true, true);
    EXPECT_TRUE(design->GetCutMarks().IsEmpty());
    design->SetCutMarks(design->GetCutMarks());
    EXPECT_FALSE(design->IsModified()) << "equal marks change nothing";
    ASSERT_TRUE(design->Save(nullptr));
    EXPECT_FALSE(Elements(file).contains("@CutMarks"));

    design->SetCutMarks(marks({2, 5, 8}));
    EXPECT_TRUE(design->IsModified());
    // Changed marks are tracked apart from the general modified state, and this decides whether an
    // in-place save writes the stream.
    EXPECT_TRUE(design->CutMarksChanged());
    ASSERT_TRUE(design->Save(nullptr));
    EXPECT_FALSE(design->CutMarksChanged());
    const QStringList listing = Listing(file);
    // Schema word, axis byte, units, count and three marks of 9 bytes.
    EXPECT_TRUE(listing.filter(QRegularExpression("^f @CutMarks 38 ")).size() == 1) << listing.join('\n').toStdString();
    // Drops the writing document first, so the marks checked next have been through the file.
    design.reset();
    design = OpenDesignTemplate(CDesignLocation(CString(file)), false, true);
    ASSERT_EQ(design->GetCutMarks().Marks.size(), 3u);
    EXPECT_EQ(design->GetCutMarks().Marks[1].Offset, 5.0);

    // A file without marks saved as a new file always gets the stream.
    const QString other = path(QStringLiteral("nomarks.tgt"));
    std::unique_ptr<CDesignTemplate> fresh = savedNew(QStringLiteral("nomarks.tgt"));
    EXPECT_FALSE(Elements(other).contains("@CutMarks"));
    const QString copy = path(QStringLiteral("copy.tgt"));
    PickFile(copy);
    ASSERT_TRUE(fresh->SaveAs(nullptr));
    EXPECT_TRUE(Elements(copy).contains("@CutMarks"));
}

TEST_F(DesignTemplateTest, AFailedSaveLeavesTheFileAsItWas)
{
    const QString file = path(QStringLiteral("fail.tgt"));
    savedNew(QStringLiteral("fail.tgt"));
    const QStringList before = Listing(file);
    std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(CDesignLocation(CString(file)), true, true);
    // Texts, images and marks are all changed, so whichever part a broken save left behind would
    // show in the listing.
    design->SetTexts({"new text", "", "", "", "", ""}, false);
    design->GetImage(false);
    design->MakeOrientationVersions(0);
    design->SetCutMarks(marks({1}));
    EventRecorder events;
    design->Attach(&events);
    // The header and attributes are written by then; the images fail.
    FakeImageStore::failAdds = true;
    EXPECT_THROW(design->Save(nullptr), _com_error);
    EXPECT_TRUE(events.names.empty());
    EXPECT_TRUE(design->IsModified());
    EXPECT_TRUE(design->CutMarksChanged());
    // The failed save uses up no number: the counter stays at 1, and the next good save is number
    // 2.
    EXPECT_EQ(design->GetSaveCounter(), 1u);
    // No use of the storage may remain after the exception.
    EXPECT_EQ(design->StorageUses(), 0);
    EXPECT_EQ(Listing(file), before) << "header, images and all as before the save";
    // And the next save writes it all.
    FakeImageStore::failAdds = false;
    ASSERT_TRUE(design->Save(nullptr));
    EXPECT_EQ(design->GetSaveCounter(), 2u);
    EXPECT_TRUE(Elements(file).contains("@CutMarks"));
    EXPECT_TRUE(Elements(file).contains("@Images/Horizontal"));
    design->Detach(&events);
}

TEST_F(DesignTemplateTest, AReadOnlyFileOpensReadOnlyAndCannotBeSavedInPlace)
{
    const QString file = path(QStringLiteral("ro.tgt"));
    savedNew(QStringLiteral("ro.tgt"));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    // Root may write whatever the mode bits say, so there the file would not be read-only and the
    // test would prove nothing.
    if (QFileInfo(file).isWritable())
        GTEST_SKIP() << "file permissions do not bind this user";
    std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(CDesignLocation(CString(file)), true, true);
    // Both hold at once: the document was opened for writing, yet the file does not allow it. Code
    // that wants to know whether an in-place save can work has to ask IsReadOnly.
    EXPECT_TRUE(design->IsWritable());
    EXPECT_TRUE(design->IsReadOnly());
    design->SetTexts({"x", "", "", "", "", ""}, false);
    EXPECT_THROW(design->Save(nullptr), CMyException);
    // Saved as another file it is writable again.
    PickFile(path(QStringLiteral("rw.tgt")));
    ASSERT_TRUE(design->SaveAs(nullptr));
    EXPECT_FALSE(design->IsReadOnly());
}

// The child saves the template in place over and over and says "saving N" just before each save;
// it is killed when it says so. Whatever the moment, the file holds the last or the next template.
TEST_F(DesignTemplateTest, AKilledSaveLeavesTheOldOrTheNewTemplate)
{
    const QString file = path(QStringLiteral("killed.tgt"));
    savedNew(QStringLiteral("killed.tgt"));
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        child.start(QStringLiteral(TEMPLATES_CHILD), {file, QString::number(round)});
        ASSERT_TRUE(child.waitForStarted());
        // Let it finish a varying number of saves, then kill it inside the next one.
        const int killAt = round % 4;
        int seen = -1;
        QByteArray line;
        // Buffered lines are looked at first, because waitForReadyRead waits for new data and
        // would sit out its 30 seconds on lines that have already arrived. A timeout or an early
        // exit of the child ends the loop with seen below killAt.
        while (seen < killAt && (child.canReadLine() || child.waitForReadyRead(30000))) {
            while (seen < killAt && child.canReadLine()) {
                line = child.readLine().trimmed();
                // The prefix is 7 characters long, so "saving 2" gives 2.
                if (line.startsWith("saving "))
                    seen = line.mid(7).toInt();
            }
        }
        child.kill();
        // Checked after the kill, so a child that said too little is stopped too before the test
        // returns.
        ASSERT_GE(seen, killAt) << child.readAllStandardError().toStdString();
        // The file may be read only once the child is gone; until then it could still be writing.
        child.waitForFinished();

        const QString lister = Listing(file).join('\n');
        EXPECT_TRUE(lister.contains("@Header")) << lister.toStdString();
        std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(CDesignLocation(CString(file)), false, true);
        ASSERT_TRUE(design);
        // The child runs on after it announced the save it was killed in, so the file holds the
        // announced save or a later one, or the one before; texts and marks always of one save.
        const QString text = design->GetTexts().description.qstring();
        const QString prefix = QStringLiteral("round %1 save ").arg(round);
        if (text.startsWith(prefix)) {
            const int saved = text.mid(prefix.size()).toInt();
            // With killAt 2 the child had finished saves 0 and 1 before it said "saving 2", so the
            // file must hold save 1 or a later one.
            EXPECT_GE(saved, killAt - 1) << text.toStdString();
            // Save N carries N + 1 marks, so texts from one save beside marks from another would
            // not add up.
            EXPECT_EQ(int(design->GetCutMarks().Marks.size()), saved + 1);
        } else {
            // Without this round's prefix the file still holds the template from before the round.
            // That is allowed only if no save of the round had finished, which means killAt 0.
            EXPECT_EQ(killAt, 0) << "only the first save of a round may be lost: " << text.toStdString();
        }
    }
}

} // namespace
