// Dragging rows out of the data pages and dropping them on the folders tree, over a job file: the
// page's block against bytes python's struct writes, the drop of subject and family blocks built
// from golden bytes for every effect and kind of target (checked through the document), blocks
// that are short, damaged or from elsewhere refused with the job unchanged, and the rows that leave
// the page while a drag runs removed when it ends, dropped or not.
#include "controls/widgets/mytreectrl.h"
#include "app/mainframe.h"
#include "details/data/detailsdragdata.h"
#include "details/folders/detailsfoldersview.h"
#include "tests/details/detailspagestest.h"

#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QTreeWidgetItem>
#include <QtEndian>
#include <algorithm>

namespace {

using namespace detailspagestest;

// A bare id as the block holds it, written byte by byte: the schema word 0x0100 (little-endian), a
// one-byte length and the id's ASCII characters.
QByteArray bareId(const CString &id)
{
    // The length has to fit in one byte. An id "F1" would give the bytes 00 01 02 46 31, and an
    // empty id gives 00 01 00.
    const QByteArray ascii = id.qstring().toLatin1();
    // The explicit length of 2 is needed because the first byte is zero, where a plain C string
    // would end.
    return QByteArray("\x00\x01", 2) + char(ascii.size()) + ascii;
}
QByteArray count32(quint32 n)
{
    char bytes[4];
    // Fixes the byte order whatever the host uses: 3 becomes 03 00 00 00. The length is given
    // again below because of the zero bytes.
    qToLittleEndian(n, bytes);
    return QByteArray(bytes, 4);
}
// Builds a block as the folder id, the family id, the count and then the ids. An id that does not
// apply is written as an empty one and not left out, so with both empty and no ids the block is 3
// + 3 + 4 = 10 bytes.
QByteArray golden(const CString &folder, const CString &family, const IdList &ids)
{
    QByteArray block = bareId(folder) + bareId(family) + count32(quint32(ids.size()));
    for (const CString &id : ids)
        block += bareId(id);
    return block;
}

// Puts a folders tree beside the data pages on one document. Src is the source of the drags, with
// three subjects and two families. Dst is the target and starts with no subjects or families in
// it, only relationships.
class DragAndDrop : public PagesTest {
protected:
    void SetUp() override
    {
        GetOptions().DetailsColumns = {{3, true}, {12, true}};
        makeView(false);
        tree = new CDetailsFoldersView(document.get(), nullptr, window.get());
        // The tree needs a size and must be shown for its items to have rectangles to aim at, with
        // room left under them for empty().
        tree->resize(300, 600);
        tree->show();
        ASSERT_TRUE(document->CreateJob(path("drag.gqv"), 0, {}, false));
        src = folder("Src");
        dst = folder("Dst");
        ann = subject("Ann", src);
        ben = subject("Ben", src);
        cat = subject("Cat", src);
        set = named(document->AddFamilySet(CString("Set")), "Set");
        fam = family("Fam");
        fa = family("Fa", src);
        fb = family("Fb", src);
        // Cat and Ben are related to Dst and Ann is not. A link drop of Ann and Cat therefore adds
        // just one relationship, and one that clears relationships must take Cat's and leave
        // Ben's.
        document->SetItemRelatedFolder(cat, dst);
        document->SetItemRelatedFolder(ben, dst);
        keepJob();
    }

    // The rectangle is in viewport coordinates, which is why drop() hands over the viewport and
    // not the tree itself.
    QPoint centre(QTreeWidgetItem *item) const { return tree->Tree().visualItemRect(item).center(); }
    // Calls the tree's drop handler directly, without a running drag, and returns whether the drop
    // was taken. Format and block are free, so damaged data can be sent the same way.
    bool drop(const char *format, const QByteArray &block, DWORD effect, const QPoint &at)
    {
        QMimeData data;
        data.setData(QString::fromLatin1(format), block);
        return tree->OnDrop(tree->Tree().viewport(), &data, effect, CPoint(at.x(), at.y()));
    }
    // Where nothing lies.
    QPoint empty() const { return QPoint(5, tree->Tree().viewport()->height() - 5); }

    CDetailsFoldersView *tree = nullptr;
    CString src, dst, ann, ben, cat, set, fam, fa, fb;
};

// Compares with bytes written by another program, so a mistake shared by the page and the golden()
// helper would still show.
TEST_F(DragAndDrop, ThePageBlockIsWhatPythonsStructWrites)
{
    subjects().ShowFolder(src);
    subjects().Grid().SetSelectedRows(1, 3);
    const QByteArray bytes = subjects().DragBytes();
    // With -c, Python's sys.argv[0] is "-c" itself. The folder id is therefore argv[1], the empty
    // family id argv[2], and the row ids start at argv[3].
    QStringList args{"-c",
                     "import struct,sys\n"
                     "def bare(s): return struct.pack('<HB', 0x0100, len(s)) + s.encode('ascii')\n"
                     "ids = sys.argv[3:]\n"
                     "out = bare(sys.argv[1]) + bare(sys.argv[2]) + struct.pack('<I', len(ids))\n"
                     "for i in ids: out += bare(i)\n"
                     "sys.stdout.buffer.write(out)\n",
                     src.qstring(), QString()};
    // Added in the order of the rows, since the block must list the ids in that order.
    for (int row = 1; row <= 3; ++row)
        args << subjects().GetRowObject(row).qstring();
    QProcess python;
    python.start("/usr/bin/python3", args);
    // Also false when Python could not be started, which ends the test here and not in a puzzling
    // comparison with empty output.
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(bytes, python.readAllStandardOutput());
    EXPECT_EQ(subjects().DragFormat(), QString("kq_jzb_ItemIDs"));

    // A shown family is the source family, the folder id left out; the folders page has no family id.
    document->AddFamilyMember(fam, ann);
    subjects().ShowFamily(fam);
    subjects().Grid().SetSelectedRows(1, 1);
    EXPECT_EQ(subjects().DragBytes(), golden(CString(), fam, {ann}));
    folders().ShowAll();
    folders().Grid().SetSelectedRows(1, 1);
    // Not built with golden(), which writes a second id before the count. This block has one empty
    // id, the count 1 and the folder's id.
    EXPECT_EQ(folders().DragBytes(), bareId(CString()) + count32(1) + bareId(folders().GetRowObject(1)));
    EXPECT_EQ(families().DragFormat(), QString("kq_jzb_FamilyIDs"));
}

// Each case drops the same block, checks the job in memory, saves and reopens it if it changed,
// checks again and then restores it. The next case thus starts from the same state.
TEST_F(DragAndDrop, SubjectDropsByEffectAndTarget)
{
    const char *subjects = kClipboardFormatNames[1];
    struct State {
        IdList dstItems, srcItems, dstRelated, setFamilies, famMembers;
        CString annHome;
        // Compares everything a subject drop could touch here, so a case without changes is held
        // to more than its own check.
        bool operator==(const State &o) const
        {
            return dstItems == o.dstItems && srcItems == o.srcItems && dstRelated == o.dstRelated &&
                   setFamilies == o.setFamilies && famMembers == o.famMembers && annHome == o.annHome;
        }
    };
    // Lists in id order: a reopened job may give them in another.
    const auto sorted = [](IdList ids) {
        // Works on a copy of the list, so the argument is free to be sorted.
        std::sort(ids.begin(), ids.end(), IdLess());
        return ids;
    };
    const auto state = [&] {
        return State{sorted(document->GetFolderItems(dst)),        sorted(document->GetFolderItems(src)),
                     sorted(document->GetFolderRelationships(dst)), sorted(document->GetFamiliesInSet(set)),
                     sorted(document->GetFamilyMembers(fam)),       document->GetItemHomeFolder(ann)};
    };
    const State before = state();
    struct Case {
        const char *name;
        DWORD effect;
        // A function and not a point, because the tree's items may be replaced when the job is
        // restored or reopened. The position is looked up just before the drop.
        std::function<QPoint()> at;
        // Taken and changes are separate, as a drop can be accepted and still do nothing: a copy
        // on empty space is taken and leaves the job unmodified.
        bool taken;
        bool changes;
        std::function<void()> check;
    };
    // The expected counts include two subjects, Ann and Cat, as the unknown id in the block is
    // passed over. The 4 families for the Families root are Fam, Fa and Fb, which are in no set,
    // and the one the drop makes.
    const Case cases[] = {
        {"copy on a folder", DROPEFFECT_COPY, [&] { return centre(tree->FolderItem(dst)); }, true, true,
         [&] {
             // Dst had no subjects before, so these are Ann and Cat.
             EXPECT_EQ(document->GetFolderItems(dst).size(), 2);
             EXPECT_EQ(document->GetFolderItems(src).size(), 3) << "copy leaves the source";
         }},
        {"move on a folder", DROPEFFECT_MOVE, [&] { return centre(tree->FolderItem(dst)); }, true, true,
         [&] {
             EXPECT_EQ(document->GetFolderItems(dst).size(), 2);
             EXPECT_FALSE(document->GetFolderItems(src).contains(ann));
             EXPECT_EQ(document->GetItemHomeFolder(ann), dst) << "the home follows from the source";
         }},
        {"link on a folder", DROPEFFECT_LINK, [&] { return centre(tree->FolderItem(dst)); }, true, true,
         [&] {
             // Ben and Cat were related already and Ann is new. Cat's existing relationship is not
             // counted twice.
             EXPECT_EQ(document->GetFolderRelationships(dst).size(), 3);
             EXPECT_TRUE(document->HasItemFolderRelationship(ann, dst));
             EXPECT_TRUE(document->GetFolderItems(dst).isEmpty());
         }},
        {"move on the top level", DROPEFFECT_MOVE, [&] { return centre(tree->FoldersRoot()); }, true, true,
         [&] {
             EXPECT_FALSE(document->GetFolderItems(src).contains(ann));
             EXPECT_EQ(document->GetItemHomeFolder(ann), CString()) << "the home is emptied";
         }},
        {"copy on empty space", DROPEFFECT_COPY, [&] { return empty(); }, true, false,
         [&] { EXPECT_EQ(document->GetFolderItems(src).size(), 3); }},
        {"link on the top level clears relationships", DROPEFFECT_LINK, [&] { return centre(tree->AllRoot()); }, true, true,
         [&] {
             EXPECT_FALSE(document->HasItemFolderRelationship(cat, dst));
             EXPECT_TRUE(document->HasItemFolderRelationship(ben, dst)) << "Ben was not dragged";
         }},
        {"on a family set", DROPEFFECT_MOVE, [&] { return centre(tree->FamilySetItem(set)); }, true, true,
         [&] {
             ASSERT_EQ(document->GetFamiliesInSet(set).size(), 1);
             // The set was empty, so its one family is the one made by the drop.
             const CString made = document->GetFamiliesInSet(set).front();
             EXPECT_EQ(sorted(document->GetFamilyMembers(made)), sorted(IdList{ann, cat}));
             EXPECT_EQ(document->GetFolderItems(src).size(), 3) << "a set target takes nobody out";
         }},
        {"on the Families root", DROPEFFECT_COPY, [&] { return centre(tree->FamiliesRoot()); }, true, true,
         [&] { EXPECT_EQ(document->GetFamiliesInSet(CString()).size(), 4); }},
        {"on a family", DROPEFFECT_LINK, [&] { return centre(tree->FamilyItem(fam)); }, true, true,
         [&] { EXPECT_EQ(sorted(document->GetFamilyMembers(fam)), sorted(IdList{ann, cat})); }},
        {"on the source folder", DROPEFFECT_MOVE, [&] { return centre(tree->FolderItem(src)); }, false, false, [] {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ann and Cat, and a subject the job does not have, dragged from the source folder.
        const QByteArray block = golden(src, CString(), {ann, CString("not-in-the-job"), cat});
        EXPECT_EQ(drop(subjects, block, c.effect, c.at()), c.taken);
        c.check();
        // The highlight must be gone after a refused drop as well.
        EXPECT_EQ(tree->Tree().GetDropHilightItem(), nullptr);
        if (!c.changes)
            EXPECT_TRUE(state() == before);
        EXPECT_EQ(document->IsModified(), c.changes) << "a drop that changes the job makes it modified";
        if (c.changes) {
            SCOPED_TRACE("after save and reopen");
            // Running the same check on the reopened job shows that the change reached the file
            // and not just the memory.
            const CString file = document->GetJobPath();
            ASSERT_TRUE(document->SaveJob());
            ASSERT_TRUE(document->CloseJob());
            ASSERT_TRUE(document->OpenJob(file, 0));
            c.check();
        }
        restoreJob();
    }
}

TEST_F(DragAndDrop, FamilyDropsTakeOnlyFoldersAndTheTopLevel)
{
    const char *families = kClipboardFormatNames[2];
    const QByteArray block = golden(src, CString(), {fa, fb});
    // A copy adds the families to Dst and leaves their home folder at Src.
    ASSERT_TRUE(drop(families, block, DROPEFFECT_COPY, centre(tree->FolderItem(dst))));
    EXPECT_TRUE(document->IsFamilyInFolder(fa, dst) && document->IsFamilyInFolder(fb, dst));
    EXPECT_EQ(document->GetFamilyHomeFolder(fa), src);
    // These three targets take subjects, as the test before shows, but not families. The effect is
    // a move, so a drop wrongly taken could show in the home folder.
    for (QTreeWidgetItem *refused : {tree->FamilyItem(fam), tree->FamilySetItem(set), tree->FamiliesRoot()}) {
        EXPECT_FALSE(drop(families, block, DROPEFFECT_MOVE, centre(refused)));
        EXPECT_EQ(document->GetFamilyHomeFolder(fa), src);
    }
    // Fa is in Dst too since the copy above. Even so its home becomes empty and does not pass to
    // Dst.
    ASSERT_TRUE(drop(families, block, DROPEFFECT_MOVE, centre(tree->FoldersRoot())));
    EXPECT_FALSE(document->IsFamilyInFolder(fa, src));
    EXPECT_EQ(document->GetFamilyHomeFolder(fa), CString());
    EXPECT_EQ(document->GetFamilyHomeFolder(fb), CString());
}

TEST_F(DragAndDrop, BadBlocksAreRefusedWithNothingChanged)
{
    const char *subjects = kClipboardFormatNames[1];
    const QByteArray whole = golden(src, CString(), {ann, ben});
    QByteArray badSchema = whole;
    // Byte 1 is the high byte of the first schema word, which turns 0x0100 into 0x0200 and leaves
    // the rest of the block whole.
    badSchema[1] = '\x02';
    // The count promises 4294967295 ids and one follows. Read as a signed 32-bit number it would
    // be -1, so a reader that loops or reserves by the count alone would go wrong.
    QByteArray huge = bareId(src) + bareId(CString()) + count32(0xFFFFFFFFu) + bareId(ann);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator random(158);
    QByteArray noise(64, '\0');
    for (char &b : noise)
        b = char(random.bounded(256));
    std::vector<std::pair<std::string, QByteArray>> blocks = {
        {"empty", QByteArray()}, {"count 2^32-1", huge}, {"bad schema word", badSchema}, {"random bytes", noise}};
    // A cut at 1 splits the schema word, one at 3 ends after the length byte, and the last one
    // loses only the final character of Ben's id. None of them may pass as a shorter valid block.
    for (int cut : {1, 3, 6, 9, int(whole.size()) - 1})
        blocks.push_back({"short by " + std::to_string(whole.size() - cut), whole.left(cut)});
    DetailsDragData read;
    for (const auto &[name, block] : blocks) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadDetailsDragData(block, read));
        // A block that breaks off after some good ids must not leave those ids behind in the
        // result.
        EXPECT_TRUE(read.ids.isEmpty());
        EXPECT_FALSE(drop(subjects, block, DROPEFFECT_MOVE, centre(tree->FolderItem(dst))));
        // A set is tried as well, because a drop there makes a new family, which a refused block
        // must not do.
        EXPECT_FALSE(drop(subjects, block, DROPEFFECT_MOVE, centre(tree->FamilySetItem(set))));
        EXPECT_FALSE(document->IsModified());
    }
    // Data in no format of the pages.
    EXPECT_FALSE(drop("text/plain", whole, DROPEFFECT_MOVE, centre(tree->FolderItem(dst))));
    EXPECT_FALSE(document->IsModified());
    // Bytes after the last id are ignored.
    ASSERT_TRUE(ReadDetailsDragData(whole + "tail", read));
    EXPECT_EQ(read.ids, (IdList{ann, ben}));
}

TEST_F(DragAndDrop, TheEffectFollowsTheKeys)
{
    QMimeData subjectData, familyData, other;
    subjectData.setData(kClipboardFormatNames[1], golden(src, CString(), {ann}));
    familyData.setData(kClipboardFormatNames[2], golden(src, CString(), {fa}));
    other.setText("x");
    QWidget *viewport = tree->Tree().viewport();
    const QPoint at = centre(tree->FolderItem(dst));
    const CPoint point(at.x(), at.y());
    struct Case {
        const QMimeData *data;
        DWORD keys;
        DWORD effect;
    };
    // Control with Shift links subjects but only copies families. Shift alone moves, just like no
    // key, and data in neither format gets no effect whatever the keys.
    for (const Case &c : {Case{&subjectData, MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK},
                          Case{&subjectData, MK_CONTROL, DROPEFFECT_COPY}, Case{&subjectData, 0, DROPEFFECT_MOVE},
                          Case{&subjectData, MK_SHIFT, DROPEFFECT_MOVE},
                          Case{&familyData, MK_CONTROL | MK_SHIFT, DROPEFFECT_COPY},
                          Case{&familyData, 0, DROPEFFECT_MOVE}, Case{&other, MK_CONTROL, DROPEFFECT_NONE}})
        EXPECT_EQ(tree->OnDragOver(viewport, c.data, c.keys, point), c.effect);
    // Every call in the loop pointed at Dst, so that is the item highlighted now.
    EXPECT_EQ(tree->Tree().GetDropHilightItem(), tree->FolderItem(dst));
    const QPoint all = centre(tree->AllRoot());
    tree->OnDragOver(viewport, &subjectData, 0, CPoint(all.x(), all.y()));
    EXPECT_EQ(tree->Tree().GetDropHilightItem(), nullptr) << "the roots are not highlighted";
}

TEST_F(DragAndDrop, RowsLeavingDuringADragGoWhenItEnds)
{
    GetOptions().DetailsColumns = {{12, true}};
    // The view was built in SetUp with two columns, so the new option takes hold only when the
    // columns are built again. With the label alone, rows compare as plain names.
    subjects().BuildColumns();
    for (Qt::DropAction ending : {Qt::MoveAction, Qt::IgnoreAction}) {
        SCOPED_TRACE(ending == Qt::MoveAction ? "dropped" : "not dropped");
        subjects().ShowFolder(src);
        subjects().Grid().SetSelectedRows(1, 1);
        CString added;
        // Replaces the real drag by a function that OnBeginDrag calls and waits for. What it does
        // to the document therefore happens in the middle of the drag, and its return value is how
        // the drag ended.
        const auto previous = CDetailsDataPage::SetDragRunner([&](QWidget *, QMimeData *data, Qt::DropActions) {
            // The runner is handed the data to own, so it has to free it.
            delete data;
            // Ben leaves the folder while a new subject joins and the rows are sorted by label
            // downwards: every row moves.
            document->RemoveItemFromFolder(ben, src);
            added = named(document->AddItem(src, CString("Abe"), CDetailsValues()), "Abe");
            subjects().Grid().SortByColumn(subjects().GetColumn(CString(u"\tlabel")), false);
            EXPECT_EQ(rows(subjects()), (Rows{"Cat", "Ben", "Ann", "Abe"})) << "the row stays while dragging";
            return ending;
        });
        subjects().OnBeginDrag();
        // Put back at once, as the lambda refers to locals of this loop pass.
        CDetailsDataPage::SetDragRunner(previous);
        EXPECT_EQ(rows(subjects()), (Rows{"Cat", "Ann", "Abe"}));
        // A removal left waiting here would be carried over into the next drag.
        EXPECT_TRUE(subjects().GetDeferredRemovals().empty());
        // Column 0 numbers the rows. Abe was row 4 while Ben was still listed, and is numbered 3
        // once he is gone.
        EXPECT_EQ(subjects().Grid().GetItemText(3, 0), CString("3"));
        // Undoes the pass by hand, with Ben back in Src, Abe deleted and the sorting cleared, so
        // the second ending starts from the same rows.
        document->AddItemToFolder(ben, src);
        document->DeleteItem(added);
        subjects().Grid().SetSortOrder({});
    }
}

} // namespace
