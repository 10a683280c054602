// The "@Details" tree of a job file: what a save writes, read back by the python reader, what the
// store makes of trees built by hand (old versions, dangling links, unrooted folders, tree cycles),
// and save, close and reopen of the whole structure.
#include "tests/filestore/gqvtest.h"

#include <QJsonArray>
#include <QSet>

namespace {

using namespace gqvtest;

// Four entries, each a zero and an empty text: one whole tag set with nothing in it.
QJsonArray noTags()
{
    return QJsonArray{QJsonArray{0, ""}, QJsonArray{0, ""}, QJsonArray{0, ""}, QJsonArray{0, ""}};
}

// "@Attributes" of version 1 with the given job fields, other levels empty.
QJsonArray attributesV1(const QJsonArray &jobFields = {})
{
    // The values stand in the order in which the stream is read: the store word, four levels of
    // fields beginning with the job's, then two tag sets. Version 1 ends there, without image tags
    // or a family level.
    return QJsonArray{V("schema", 0x0100),       V("fields", jobFields),    V("fields", QJsonArray()),
                      V("fields", QJsonArray()), V("fields", QJsonArray()), V("tags", noTags()),
                      V("tags", noTags())};
}

// The store word 0x0100 comes first and the records follow under the coding named by kind, such as
// "folders", "items" or "families".
QJsonArray listOf(const char *kind, const QJsonArray &records)
{
    return QJsonArray{V("schema", 0x0100), V(kind, records)};
}

// The key of the name is a parameter because subjects keep theirs under "label", folders and
// families under "name".
QJsonObject record(const char *id, const char *nameKey, const char *name)
{
    return QJsonObject{{"id", id}, {nameKey, name}};
}

// The left id is written first. Which side is the member is left to the caller, and the stream
// tests use both orders.
QJsonArray pairs(std::initializer_list<std::pair<const char *, const char *>> links)
{
    QJsonArray out;
    for (const auto &[a, b] : links)
        out.append(QJsonArray{a, b});
    return out;
}

// The names cover storages as well as streams, so "@Folders" and "@Folders/@List" both appear. A
// set is used because their order does not matter.
QSet<QString> elementNames(const QJsonObject &tree)
{
    QSet<QString> names;
    for (const QString &name : tree["elements"].toObject().keys())
        names.insert(name);
    return names;
}

// A stream that is not there also gives an empty array, so an empty result cannot tell an emptied
// table from an absent one; elementNames can.
QJsonArray linkPairs(const QJsonObject &tree, const char *stream)
{
    return tree["streams"][QString::fromLatin1(stream)]["pairs"].toArray();
}

// What a save writes even when the job holds nothing. Tests compare for equality with this set
// plus the link streams they expect, so an element written without need fails as well as one left
// out.
const QSet<QString> kAlwaysWritten{"@Attributes",
                                   "@File",
                                   "@Folders",
                                   "@Folders/@List",
                                   "@Subjects",
                                   "@Subjects/@List",
                                   "@Subjects/@List_copy",
                                   "@Subjects/@List_2",
                                   "@Families",
                                   "@Families/@Sets",
                                   "@Families/@List",
                                   "@Families/@Subjects#Atts"};

// Most tests here either fill a job through the store and read the saved tree with the python
// reader, or build a tree by hand and look at what the store makes of it.
class DetailsTree : public StoreTest {
protected:
    // A job file of "@Header" and the given streams below "@Details", opened in the store.
    void openBuilt(const CString &file, const QJsonObject &details)
    {
        QJsonObject streams{{"@Header", HeaderStream()}};
        for (auto it = details.begin(); it != details.end(); ++it)
            streams.insert("@Details/" + it.key(), it.value());
        Build(file.qstring(), streams);
        // A failed ASSERT ends this helper alone, and the calling test goes on with whatever the
        // store holds.
        ASSERT_TRUE(store().OpenJob(file, 0));
    }
};

TEST_F(DetailsTree, NewJobWritesTheListsAndNoEmptyLinkStream)
{
    const CString file = path("new.gqv");
    createSaved(file);
    const QJsonObject tree = DecodeDetails(file.qstring());
    // Equality with the bare set also proves that no link stream is written for a table that has
    // no pairs yet.
    EXPECT_EQ(elementNames(tree), kAlwaysWritten);
    const QJsonObject streams = tree["streams"].toObject();
    for (const QString &name : streams.keys()) {
        SCOPED_TRACE(name.toStdString());
        // Where the reader reports what was left over after decoding, that must be 0, or the
        // stream holds more than its format says.
        if (streams[name].toObject().contains("left")) {
            EXPECT_EQ(streams[name]["left"].toInt(), 0);
        }
    }
    EXPECT_EQ(streams["@Attributes"]["version"].toInt(), 1);
    EXPECT_EQ(streams["@File"]["version"].toInt(), 1);
    EXPECT_EQ(streams["@Folders/@List"]["store"].toInt(), 0x0100);
}

// The save picks the lowest version that can hold the content. Attributes go from 1 to 2 for image
// tags and to 3 for family fields or family tags; the job's own stream goes from 1 to 2 for job
// tags.
TEST_F(DetailsTree, AttributesAndFileVersionsFollowWhatTheJobHolds)
{
    CDetailsTags someTags;
    someTags.entries[1].text = CString("{Name}");
    CDetailsField field;
    field.name = CString("Club");
    CDetailsFields familyFields;
    familyFields.Add(field);
    struct Case {
        const char *what;
        std::function<void(CTheDocumentGQV &)> set;
        int attributes, file;
    };
    const Case cases[] = {
        {"nothing", [](CTheDocumentGQV &) {}, 1, 1},
        {"image tags", [&](CTheDocumentGQV &s) { s.SetImageDetailTags(someTags); }, 2, 1},
        {"family fields", [&](CTheDocumentGQV &s) { s.SetFamilyDetailFields(familyFields); }, 3, 1},
        {"family tags and image tags",
         [&](CTheDocumentGQV &s) {
             s.SetFamilyDetailTags(someTags);
             s.SetImageDetailTags(someTags);
         },
         3, 1},
        {"job tags",
         [](CTheDocumentGQV &s) {
             s.SetJobTags(TagSet{CString("b"), CString("a")});
         },
         1, 2},
        {"job tags emptied",
         [](CTheDocumentGQV &s) {
             s.SetJobTags(TagSet{CString("a")});
             s.SetJobTags(TagSet());
         },
         1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CString file = path("versions.gqv");
        // Each case makes the job anew at the same path, so nothing set by an earlier case can
        // raise the version of a later one.
        ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
        c.set(store());
        ASSERT_TRUE(store().SaveJob());
        const QJsonObject streams = DecodeDetails(file.qstring())["streams"].toObject();
        const QJsonObject attributes = streams["@Attributes"].toObject(), jobFile = streams["@File"].toObject();
        EXPECT_EQ(attributes["left"].toInt(), 0);
        EXPECT_EQ(attributes["version"].toInt(), c.attributes);
        // A version 3 stream carries the image tags too, even in the case that sets nothing but
        // family fields, because each version contains the one before.
        EXPECT_EQ(attributes.contains("imageTags"), c.attributes >= 2);
        EXPECT_EQ(attributes.contains("familyFields"), c.attributes == 3);
        EXPECT_EQ(jobFile["left"].toInt(), 0);
        EXPECT_EQ(jobFile["version"].toInt(), c.file);
        if (c.file == 2) {
            // The tags are set as b, a and written sorted, with a tab between them.
            EXPECT_EQ(jobFile["tags"].toString(), "a\tb");
        }
        // Version 3 is also reached by family tags alone, and then there is no field to look at.
        if (c.attributes == 3 && store().GetDetailFieldSet().familyFields.GetCount() > 0) {
            const QJsonArray written = attributes["familyFields"]["fields"].toArray();
            ASSERT_EQ(written.size(), 1);
            EXPECT_EQ(written[0]["name"].toString(), "Club");
            // The field was added without an id; the store gave it one of 22 characters, and that
            // is what the file holds.
            EXPECT_EQ(written[0]["id"].toString().size(), 22);
        }
        ASSERT_TRUE(store().CloseJob());
    }
}

// Saves a folder with a child, then deletes both and saves again, to compare a link table that has
// pairs with one that has lost them.
TEST_F(DetailsTree, FoldersAndTheirTreeAreWrittenAndAnEmptiedTableIsRewritten)
{
    const CString file = path("folders.gqv");
    ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
    const CString school = store().AddFolder(CString(), CString("School"), CDetailsValues());
    const CString klass = store().AddFolder(school, CString("Class 1"), CDetailsValues());
    store().SetFolderTags(klass, TagSet{CString("x"), CString("y")});
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject tree = DecodeDetails(file.qstring());
    // The tree is the sole table with pairs, so its stream is the sole addition to what a bare job
    // writes.
    EXPECT_EQ(elementNames(tree), kAlwaysWritten + QSet<QString>{"@Folders/@Links"});
    const QJsonArray folders = tree["streams"]["@Folders/@List"]["folders"].toArray();
    ASSERT_EQ(folders.size(), 2);
    // The list keeps the order in which the folders were added, unlike the pairs below.
    EXPECT_EQ(folders[0]["id"].toString(), school.qstring());
    EXPECT_EQ(folders[1]["name"].toString(), "Class 1");
    EXPECT_EQ(folders[1]["tags"].toString(), "x\ty");
    // Pairs are stored in id order, and the ids are fresh GUIDs.
    const QJsonArray written = linkPairs(tree, "@Folders/@Links");
    // Each pair is child, then parent. The top folder has a pair as well, with an empty parent.
    const QJsonArray expected{QJsonArray{school.qstring(), ""}, QJsonArray{klass.qstring(), school.qstring()}};
    const QJsonArray swapped{expected[1], expected[0]};
    EXPECT_TRUE(written == expected || written == swapped) << QJsonDocument(written).toJson().toStdString();

    // The child goes before its parent, so each call removes one folder.
    store().DeleteFolder(klass);
    store().DeleteFolder(school);
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject emptied = DecodeDetails(file.qstring());
    // A new job would leave this stream out, but here the first save has already put it in the
    // file. It is written again with a count of 0; leaving it out of the save would keep the two
    // old pairs.
    EXPECT_TRUE(elementNames(emptied).contains("@Folders/@Links"));
    EXPECT_EQ(emptied["streams"]["@Folders/@Links"]["count"].toInt(), 0);
    EXPECT_EQ(emptied["streams"]["@Folders/@Links"]["left"].toInt(), 0);
}

TEST_F(DetailsTree, SubjectListCopiesEqualTheList)
{
    const CString file = path("subjects.gqv");
    openBuilt(file,
              {{"@Attributes", attributesV1()},
               {"@Subjects/@List", listOf("items", {record("s1", "label", "Ann"), record("s2", "label", "Ben")})}});
    store().SetJobTags(TagSet{CString("mark")}); // something to save
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject streams = DecodeDetails(file.qstring())["streams"].toObject();
    // The copy must match the list byte for byte, while "@List_2" is compared by its store word
    // and its decoded items.
    EXPECT_EQ(streams["@Subjects/@List_copy"]["hex"], streams["@Subjects/@List"]["hex"]);
    EXPECT_EQ(streams["@Subjects/@List_2"]["store"].toInt(), 0x0100);
    EXPECT_EQ(streams["@Subjects/@List_2"]["left"].toInt(), 0);
    EXPECT_EQ(streams["@Subjects/@List_2"]["items"], streams["@Subjects/@List"]["items"]);
    EXPECT_EQ(streams["@Subjects/@List"]["items"].toArray().size(), 2);
}

// Opens a version 1 tree with a field that has no id, and checks that the gaps are filled at the
// open and that the save neither raises the version nor loses the ids given.
TEST_F(DetailsTree, AVersion1TreeOpensWithIdsGivenAndIsSavedAsVersion1)
{
    const CString file = path("v1.gqv");
    openBuilt(file, {{"@Attributes", attributesV1({QJsonObject{{"id", ""}, {"name", "Photographer"}},
                                                   QJsonObject{{"id", "kept"}, {"name", "Venue"}}})},
                     {"@File", QJsonArray{V("schema", 0x0100), V("values", QJsonObject{{"kept", "Town hall"}}),
                                          V("details", 0)}},
                     {"@Folders/@List", listOf("folders", {record("f1", "name", "Hall")})}});
    const DetailLevels &levels = store().GetDetailFieldSet();
    ASSERT_EQ(levels.fileFields.GetCount(), 2);
    // The field with the empty id got a new one of 22 characters; "kept" stays as it is, because
    // the job's value is stored under that id.
    EXPECT_EQ(levels.fileFields.GetAt(0).id.GetLength(), 22);
    EXPECT_EQ(levels.fileFields.GetAt(1).id, CString("kept"));
    // Levels that version 1 does not know open empty or with their defaults. Saved again they ask
    // for no higher version.
    EXPECT_EQ(levels.familyFields.GetCount(), 0);
    EXPECT_TRUE(levels.imageTags == CDetailsTags());
    EXPECT_TRUE(levels.familyTags == CDetailsTags());
    EXPECT_EQ(Variant(store().GetJobDetails().Get(CString("kept"))), Variant(CString("Town hall")));
    // The file has no tree stream at all, and a folder without a parent link is put at the top.
    EXPECT_EQ(store().GetTopLevelFolders(), IdList{CString("f1")});
    EXPECT_FALSE(store().IsModified()); // repairs mark only the topic for the next save

    // Copied out before the save, to compare with the id in the file. If the save did not store
    // it, every open would give the field another id and values kept under the old one would be
    // lost.
    const CString given = levels.fileFields.GetAt(0).id;
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject streams = DecodeDetails(file.qstring())["streams"].toObject();
    EXPECT_EQ(streams["@Attributes"]["version"].toInt(), 1);
    EXPECT_EQ(streams["@Attributes"]["jobFields"]["fields"][0]["id"].toString(), given.qstring());
    // linkPairs looks below "streams", so the streams taken out above are wrapped again.
    EXPECT_EQ(linkPairs(QJsonObject{{"streams", streams}}, "@Folders/@Links"), (QJsonArray{QJsonArray{"f1", ""}}));
}

// Mixes good pairs with pairs whose one side is not in the lists: "gone", "famgone" and "nofolder"
// have no record. The open must keep the good ones, and the save must not write the others again.
TEST_F(DetailsTree, DanglingLinksAreDroppedOnOpen)
{
    const CString file = path("dangling.gqv");
    QJsonObject tree{
        {"@Attributes", attributesV1()},
        {"@Folders/@List", listOf("folders", {record("f1", "name", "Hall"), record("f2", "name", "Gym")})},
        {"@Folders/@Links", QJsonArray{V("schema", 0x0100), V("links", pairs({{"f1", ""}}))}},
        {"@Folders/@Links#Subjects",
         QJsonArray{V("schema", 0x0100), V("links", pairs({{"f1", "s1"}, {"f1", "gone"}, {"f2", "s1"}}))}},
        {"@Folders/@Links#SubjectsHome",
         QJsonArray{V("schema", 0x0100), V("links", pairs({{"s1", "f1"}, {"gone", "f2"}, {"s2", "nofolder"}}))}},
        {"@Folders/@Links#Families",
         QJsonArray{V("schema", 0x0100), V("links", pairs({{"f1", "fam1"}, {"f2", "famgone"}}))}},
        {"@Folders/@Links#FamiliesHome",
         QJsonArray{V("schema", 0x0100), V("links", pairs({{"fam1", "nofolder"}, {"famgone", "f1"}}))}},
        {"@Subjects/@List", listOf("items", {record("s1", "label", "Ann"), record("s2", "label", "Ben")})},
        {"@Families/@List", listOf("families", {record("fam1", "name", "Brown"), record("fam2", "name", "Smith")})},
        {"@Families/@Links#Folders", QJsonArray{V("schema", 0x0100), V("links", pairs({{"fam2", "set1"}}))}},
        {"@Families/@Links#Subjects",
         QJsonArray{V("schema", 0x0100), V("links", pairs({{"fam1", "s1"}, {"fam1", "gone"}}))}},
    };
    openBuilt(file, tree);
    const gqv::StructureHoldings &s = store().Structure();
    // Of f1-s1, f1-gone and f2-s1, the middle pair goes, because no subject has that id.
    EXPECT_EQ(s.itemFolders.GetB(CString("f1")), std::vector<CString>{CString("s1")});
    EXPECT_EQ(s.itemFolders.GetA(CString("s1")), (std::vector<CString>{CString("f1"), CString("f2")}));
    // Only s1 keeps its home: "gone" is no subject, and the home given to s2 is no folder.
    EXPECT_EQ(gqv::AllManyOf(s.itemHomes), std::vector<CString>{CString("s1")});
    EXPECT_EQ(s.familyFolders.GetAllA(), std::vector<CString>{CString("f1")});
    // Both pairs fail, one for its folder and the other for its family, so the table ends empty.
    EXPECT_TRUE(s.familyHomes.IsEmpty());
    EXPECT_EQ(s.familyMembers.GetB(CString("fam1")), std::vector<CString>{CString("s1")});
    // The set is not checked against a list: the tree has no "@Sets" stream, yet the link to
    // "set1" stays.
    EXPECT_EQ(s.familySetLinks.Get(CString("fam2")), CString("set1"));
    EXPECT_TRUE(s.familySetLinks.Contains(CString("fam1")));      // no set: linked to ""
    EXPECT_EQ(store().GetFolderParent(CString("f2")), CString()); // rooted
    // f2 has no pair in the tree stream, so it is put at the top after f1.
    EXPECT_EQ(store().GetTopLevelFolders(), (IdList{CString("f1"), CString("f2")}));

    ASSERT_TRUE(store().SaveJob());
    const QJsonObject saved = DecodeDetails(file.qstring());
    // The file gave these pairs folder first; the save writes them subject first.
    EXPECT_EQ(linkPairs(saved, "@Folders/@Links#Subjects"),
              (QJsonArray{QJsonArray{"s1", "f1"}, QJsonArray{"s1", "f2"}}));
    EXPECT_EQ(linkPairs(saved, "@Folders/@Links#SubjectsHome"), (QJsonArray{QJsonArray{"s1", "f1"}}));
    // The stream was in the file that was opened, and its two pairs were dropped, so the save
    // leaves a count of 0 in it.
    EXPECT_EQ(saved["streams"]["@Folders/@Links#FamiliesHome"]["count"].toInt(), 0);
    // fam1 is linked to the empty set in memory, but such a link is not written.
    EXPECT_EQ(linkPairs(saved, "@Families/@Links#Folders"), (QJsonArray{QJsonArray{"fam2", "set1"}}));
    EXPECT_EQ(linkPairs(saved, "@Families/@Links#Subjects"), (QJsonArray{QJsonArray{"s1", "fam1"}}));
    EXPECT_FALSE(elementNames(saved).contains("@Folders/@Links#SubjectsRelationships"));
}

// Builds the same job twice, with the pairs of each membership table in one order and then in the
// other. Both files must open to the same structure and be saved in the same form.
TEST_F(DetailsTree, MembershipLinksOpenInEitherOrderAndAreSavedMemberFirst)
{
    // Each membership table as pairs (member, group); the group-first file stores them swapped.
    const QList<QPair<QString, QList<QPair<const char *, const char *>>>> tables{
        {"@Folders/@Links#Subjects", {{"s1", "f1"}, {"s1", "f2"}, {"s2", "f2"}}},
        {"@Folders/@Links#Families", {{"fam1", "f1"}, {"fam2", "f1"}}},
        {"@Families/@Links#Subjects", {{"s1", "fam1"}, {"s2", "fam1"}, {"s2", "fam2"}}},
    };
    // Makes the whole tree for one order. The lists come along because pairs that name unknown ids
    // would be dropped at the open.
    const auto stored = [&](bool memberFirst) {
        QJsonObject tree{
            {"@Attributes", attributesV1()},
            {"@Folders/@List", listOf("folders", {record("f1", "name", "Hall"), record("f2", "name", "Gym")})},
            {"@Folders/@Links", QJsonArray{V("schema", 0x0100), V("links", pairs({{"f1", ""}, {"f2", ""}}))}},
            {"@Subjects/@List", listOf("items", {record("s1", "label", "Ann"), record("s2", "label", "Ben")})},
            {"@Families/@List", listOf("families", {record("fam1", "name", "Brown"), record("fam2", "name", "Smith")})},
        };
        for (const auto &[name, links] : tables) {
            QJsonArray encoded;
            for (const auto &[member, group] : links)
                encoded.append(memberFirst ? QJsonArray{member, group} : QJsonArray{group, member});
            tree.insert(name, QJsonArray{V("schema", 0x0100), V("links", encoded)});
        }
        return tree;
    };
    for (const bool memberFirst : {true, false}) {
        SCOPED_TRACE(memberFirst ? "member first" : "group first");
        const CString file = path(memberFirst ? "memberfirst.gqv" : "groupfirst.gqv");
        openBuilt(file, stored(memberFirst));
        const gqv::StructureHoldings &s = store().Structure();
        // GetB answers the members of a group and GetA the groups of a member. A file read with
        // its sides swapped would answer with empty lists here.
        EXPECT_EQ(s.itemFolders.GetB(CString("f2")), (std::vector<CString>{CString("s1"), CString("s2")}));
        EXPECT_EQ(s.itemFolders.GetA(CString("s1")), (std::vector<CString>{CString("f1"), CString("f2")}));
        EXPECT_EQ(s.familyFolders.GetB(CString("f1")), (std::vector<CString>{CString("fam1"), CString("fam2")}));
        EXPECT_EQ(s.familyMembers.GetB(CString("fam1")), (std::vector<CString>{CString("s1"), CString("s2")}));
        EXPECT_EQ(s.familyMembers.GetA(CString("s2")), (std::vector<CString>{CString("fam1"), CString("fam2")}));

        // A save writes every table member first with nothing lost.
        store().SetJobTags(TagSet{CString("changed")});
        ASSERT_TRUE(store().SaveJob());
        const QJsonObject saved = DecodeDetails(file.qstring());
        for (const auto &[name, links] : tables) {
            SCOPED_TRACE(name.toStdString());
            QJsonArray expected;
            for (const auto &[member, group] : links)
                expected.append(QJsonArray{member, group});
            // The arrays are compared in order, so the tables above must list their pairs sorted
            // by member and then by group, as the save writes them.
            EXPECT_EQ(linkPairs(saved, name.toLatin1().constData()), expected);
        }
        ASSERT_TRUE(store().CloseJob());
    }
}

// "7" and "07" count as the same id. Both records stay in the job and the user is told once, in a
// single box with one line for each list concerned, the folders before the subjects.
TEST_F(DetailsTree, RecordsSharingAnIdAreToldOnceAfterTheOpen)
{
    const struct {
        const char *what;
        QJsonObject tree;
        QString warning; // empty: no box
    } cases[] = {
        {"distinct ids",
         {{"@Attributes", attributesV1()},
          {"@Subjects/@List", listOf("items", {record("7", "label", "Ann"), record("8", "label", "Ben")})}},
         QString()},
        {"\"7\" and \"07\" among the subjects and the folders",
         {{"@Attributes", attributesV1()},
          {"@Folders/@List", listOf("folders", {record("1", "name", "Hall"), record("01", "name", "Gym")})},
          {"@Subjects/@List", listOf("items", {record("7", "label", "Ann"), record("07", "label", "Ben")})}},
         QStringLiteral("More than one record bears the same id in folderslist.cpp: \"01\"\n"
                        "More than one record bears the same id in itemslist.cpp: \"07\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the boxes of the case before, so the count below is for this open.
        prompter.boxes.clear();
        openBuilt(path("same.gqv"), c.tree);
        // An ASSERT, because the text of the first box is read next and there would be none to
        // read.
        ASSERT_EQ(prompter.boxes.size(), c.warning.isEmpty() ? 0u : 1u);
        if (!c.warning.isEmpty())
            EXPECT_EQ(prompter.boxes[0].text.qstring(), c.warning);
        EXPECT_EQ(store().GetItems().size(), 2); // both kept
        // A save and a reopen of the same job tell it once more, not twice.
        ASSERT_TRUE(store().SaveJob());
        ASSERT_TRUE(store().CloseJob());
        // Cleared after the close, so that boxes raised by the save or the close are not taken for
        // those of the second open.
        prompter.boxes.clear();
        ASSERT_TRUE(store().OpenJob(path("same.gqv"), 0));
        EXPECT_EQ(prompter.boxes.size(), c.warning.isEmpty() ? 0u : 1u);
        ASSERT_TRUE(store().CloseJob());
    }
}

// The pairs are child, then parent: a lies in b, b in c and c in a, with d hanging on c. A walk
// from any of them to the top would run for ever unless the ring is opened somewhere.
TEST_F(DetailsTree, ATreeCycleIsCutSoThatEveryParentWalkEnds)
{
    const CString file = path("cycle.gqv");
    openBuilt(file,
              {{"@Attributes", attributesV1()},
               {"@Folders/@List", listOf("folders", {record("a", "name", "A"), record("b", "name", "B"),
                                                     record("c", "name", "C"), record("d", "name", "D")})},
               {"@Folders/@Links",
                QJsonArray{V("schema", 0x0100), V("links", pairs({{"a", "b"}, {"b", "c"}, {"c", "a"}, {"d", "c"}}))}}});
    // The ring is cut at a, which becomes the top folder; the links of b, c and d stay as they
    // were.
    EXPECT_EQ(store().GetTopLevelFolders(), IdList{CString("a")});
    EXPECT_EQ(store().GetFolderParent(CString("c")), CString("a"));
    // The walk from d now goes to c, then to a, and ends there.
    EXPECT_TRUE(store().IsFolderInside(CString("d"), CString("a")));
    EXPECT_FALSE(store().IsFolderInside(CString("a"), CString("d")));
    ASSERT_TRUE(store().SaveJob());
    // The cut is saved too, so the file no longer holds the ring: a now has an empty parent.
    EXPECT_EQ(linkPairs(DecodeDetails(file.qstring()), "@Folders/@Links"),
              (QJsonArray{QJsonArray{"a", ""}, QJsonArray{"b", "c"}, QJsonArray{"c", "a"}, QJsonArray{"d", "c"}}));
}

// Each tree holds valid streams up to the one with a word the store does not know. The open must
// fail as a whole, where an unknown word in the sheet storage just reads as no sheets.
TEST_F(DetailsTree, UnknownVersionsRefuseTheFile)
{
    struct Case {
        const char *what;
        QJsonObject tree;
    };
    const Case cases[] = {
        {"attributes version 4", {{"@Attributes", QJsonArray{V("schema", 0x0400)}}}},
        {"file version 3",
         {{"@Attributes", attributesV1()},
          {"@File", QJsonArray{V("schema", 0x0300)}},
          {"@Folders/@List", listOf("folders", {})}}},
        {"folder list store word 2",
         {{"@Attributes", attributesV1()}, {"@Folders/@List", QJsonArray{V("schema", 0x0200)}}}},
        {"link stream store word 2",
         {{"@Attributes", attributesV1()},
          {"@Folders/@List", listOf("folders", {record("f1", "name", "Hall")})},
          {"@Folders/@Links", QJsonArray{V("schema", 0x0200), V("links", pairs({{"f1", ""}}))}}}},
        {"subject list store word 2",
         {{"@Attributes", attributesV1()}, {"@Subjects/@List", QJsonArray{V("schema", 0x0200)}}}},
        {"family sets store word 0",
         {{"@Attributes", attributesV1()}, {"@Families/@Sets", QJsonArray{V("schema", 0)}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CString file = path("bad.gqv");
        QJsonObject streams{{"@Header", HeaderStream()}};
        // The file is built here and not through openBuilt, which expects the open to succeed.
        for (auto it = c.tree.begin(); it != c.tree.end(); ++it)
            streams.insert("@Details/" + it.key(), it.value());
        Build(file.qstring(), streams);
        try {
            store().OpenJob(file, 0);
            ADD_FAILURE() << "opened";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_JOBFILE_UNREADABLE);
        }
        // The failed open must leave nothing behind. In the case of the bad link stream a valid
        // folder list comes with it, and even that folder must not remain.
        EXPECT_FALSE(store().IsOpen());
        EXPECT_TRUE(store().GetFolders().isEmpty());
    }
}

TEST_F(DetailsTree, WithoutDetailsOrFoldersNothingOfThemIsRead)
{
    const CString file = path("none.gqv");
    // With nothing but "@Header" in the file the open still succeeds, and the structure is empty.
    openBuilt(file, {});
    EXPECT_TRUE(store().GetFolders().isEmpty());
    EXPECT_EQ(store().GetDetailFieldSet().itemFields.GetCount(), 0);
    ASSERT_TRUE(store().CloseJob());

    // "@File" is read only beside "@Folders".
    openBuilt(file, {{"@Attributes", attributesV1()},
                     {"@File",
                      QJsonArray{V("schema", 0x0200), V("values", QJsonObject()), V("details", 0), V("string", "x")}}});
    // The stream is of version 2 and carries the tag "x", so the empty result shows that it was
    // passed over and not that it had no tags.
    EXPECT_TRUE(store().GetJobTags().empty());
}

// Opens a built tree that has one entry in nearly every table, adds fields, tags, values and a
// child folder through the store, saves, and compares the open job with a copy opened in a second
// document.
TEST_F(DetailsTree, SaveCloseAndReopenKeepsTheStructure)
{
    const CString built = path("built.gqv"), copy = path("copy.gqv");
    openBuilt(built,
              {{"@Attributes", attributesV1()},
               {"@Folders/@List", listOf("folders", {record("f1", "name", "Hall")})},
               {"@Folders/@Links#SubjectsRelationships",
                QJsonArray{V("schema", 0x0100), V("schema", 0x0100), V("dword", 1), V("id", "f1"), V("dword", 1),
                           V("id", "s1"), V("string", "teacher")}},
               {"@Folders/@Links#Subjects", QJsonArray{V("schema", 0x0100), V("links", pairs({{"f1", "s1"}}))}},
               {"@Folders/@Links#ImagesFolder", QJsonArray{V("schema", 0x0100), V("links", pairs({{"img", "f1"}}))}},
               {"@Folders/@Links#FolderImage", QJsonArray{V("schema", 0x0100), V("links", pairs({{"f1", "img"}}))}},
               {"@Folders/@Links#Groups", QJsonArray{V("schema", 0x0100), V("links", pairs({{"g1", "f1"}}))}},
               {"@Folders/@Links#Composites", QJsonArray{V("schema", 0x0100), V("links", pairs({{"c1", "f1"}}))}},
               {"@Subjects/@List", listOf("items", {record("s1", "label", "Ann")})},
               {"@Families/@Sets",
                QJsonArray{V("schema", 0x0100), V("schema", 0x0100), V("dword", 1), V("schema", 0x0100),
                           V("id", "set1"), V("string", "School"), V("string", "K1"), V("string", ""), V("dword", 0)}},
               {"@Families/@List", listOf("families", {record("fam1", "name", "Brown")})},
               {"@Families/@Links#Folders", QJsonArray{V("schema", 0x0100), V("links", pairs({{"fam1", "set1"}}))}},
               {"@Families/@Links#Subjects", QJsonArray{V("schema", 0x0100), V("links", pairs({{"fam1", "s1"}}))}}});
    // The changes touch several levels, so the comparison at the end covers fields, tags and
    // values beside the links read from the built file.
    CDetailsField field;
    field.name = CString("Colour");
    CDetailsFields fields;
    fields.Add(field);
    store().SetFolderDetailFields(fields);
    CDetailsTags tags;
    tags.entries[2].useDefault = true;
    store().SetItemDetailTags(tags);
    store().SetJobDetailValue(CString("j"), Variant(int32_t(5)));
    store().SetJobTags(TagSet{CString("one"), CString("two")});
    const CString child =
        store().AddFolder(CString("f1"), CString("Child"), CDetailsValues().With(CString("k"), Variant(2.5)));
    // Makes the folder's key before the save, so that the last check can find it in the copy.
    store().EnsureFolderKey(child);
    store().SetFolderTags(child, TagSet{CString("t")});
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().SaveCopyToFile(copy));

    const QJsonObject tree = DecodeDetails(built.qstring());
    // The link streams that have pairs to write. The built tree gives no homes for subjects or
    // families, so those two streams must not appear.
    const QSet<QString> links{"@Folders/@Links",
                              "@Folders/@Links#SubjectsRelationships",
                              "@Folders/@Links#Subjects",
                              "@Folders/@Links#ImagesFolder",
                              "@Folders/@Links#FolderImage",
                              "@Folders/@Links#Groups",
                              "@Folders/@Links#Composites",
                              "@Families/@Links#Folders",
                              "@Families/@Links#Subjects"};
    // The match table built at the open (the file had none) is saved with the job.
    const QSet<QString> match{"@Match", "@Match/@Table"};
    EXPECT_EQ(elementNames(tree), kAlwaysWritten + links + match);
    // These streams are checked for being there and for having nothing left over after decoding;
    // their content is compared through the second document.
    for (const char *stream : {"@Folders/@Links#SubjectsRelationships", "@Folders/@Links#ImagesFolder",
                               "@Folders/@Links#FolderImage", "@Folders/@Links#Groups", "@Folders/@Links#Composites"}) {
        SCOPED_TRACE(stream);
        EXPECT_TRUE(elementNames(tree).contains(stream));
        EXPECT_EQ(tree["streams"][stream]["left"].toInt(), 0);
    }
    // The built stream gave the folder first and then the subject with its text; after the save
    // the reader reports subject, folder and text.
    EXPECT_EQ(tree["streams"]["@Folders/@Links#SubjectsRelationships"]["relationships"],
              (QJsonArray{QJsonArray{"s1", "f1", "teacher"}}));

    CTheDocument other(2);
    auto &second = static_cast<CTheDocumentGQV &>(*other.GetImplementation());
    ASSERT_TRUE(second.OpenJob(copy, 0));
    // The first job is still open with its values in memory, so this compares what was set with
    // what the copy gives back from disk.
    ExpectSameJob(store(), second);
    // Checks the key by itself: its 8 characters show that it was saved and that the comparison
    // did not match two empty ones.
    EXPECT_EQ(second.GetFolderKey(child).GetLength(), 8);
}

} // namespace
