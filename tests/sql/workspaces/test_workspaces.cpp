// The workspace list: the index by code without regard to case, the profile layout read back by
// python's json (two saved after four), "Flags" 7 when missing, the "DetailFields" record decoded by
// the independent archive decoder in both versions, an unknown version passed over, and damaged
// values kept as they were stored.
#include "sql/workspaces.h"

#include "tests/foundation/archivetesting.h"
#include "tests/platform/settingsfixture.h"
#include "tests/sql/workspaces/workspacestest.h"

#include <QJsonObject>

namespace {

using namespace workspacestest;

const CString kSection(u"Workspaces");
const CString kFirst(u"Workspaces\\Workspace1");

using WorkspacesProfile = SettingsTest;

TEST(Workspaces, FindIgnoresCaseAndTheLastAddedWins)
{
    CWorkspaces list;
    list.Enabled = true;
    list.Add(workspace("abc", "first"));
    list.Add(workspace("ab", "short"));
    list.Add(workspace("ABC", "second"));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0).Description, CString("first"));
    ASSERT_TRUE(list.Find(CString("Abc")));
    EXPECT_EQ(list.Find(CString("Abc"))->Description, CString("second"));
    EXPECT_EQ(list.Find(CString("AB"))->Description, CString("short"));
    EXPECT_FALSE(list.Find(CString("a")));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.Find(CString("ab")));
    EXPECT_TRUE(list.Enabled);
}

// Four saved, then two: "Count" 2 and no sections for the third and fourth; the values as python's
// json reads them from the settings file.
TEST_F(WorkspacesProfile, TwoSavedAfterFourLeaveNoSectionsAbove)
{
    CWorkspaces list;
    for (const char *code : {"w1", "w2", "w3", "w4"})
        list.Add(workspace(code));
    list.Save();
    list.Clear();
    CWorkspace studio = workspace("studio", "Main studio", 5);
    studio.Templates = CString(u"/srv/templates/a\t/srv/templates/b");
    list.Add(studio);
    list.Add(workspace("school", "Schools", 0));
    list.Enabled = true;
    list.Save();

    ASSERT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
top = app['Workspaces']
assert top['values']['Count'] == {'type': 'REG_DWORD', 'data': 2}, top['values']
assert top['values']['Enabled']['data'] == 1
assert sorted(top.get('keys', {})) == ['Workspace1', 'Workspace2'], sorted(top.get('keys', {}))
one = top['keys']['Workspace1']['values']
assert one['Code']['data'] == 'studio' and one['Description']['data'] == 'Main studio', one
assert one['Flags'] == {'type': 'REG_DWORD', 'data': 5}, one['Flags']
assert one['Templates']['data'] == '/srv/templates/a\t/srv/templates/b', one['Templates']
assert one['AspectRatios']['type'] == 'REG_BINARY' and one['DetailFields']['type'] == 'REG_BINARY'
assert top['keys']['Workspace2']['values']['Flags']['data'] == 0
)")));

    CWorkspaces read;
    read.Load();
    EXPECT_TRUE(read.Enabled);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(0).Templates, studio.Templates);
    EXPECT_EQ(read.GetAt(1).Code, CString("school"));
}

TEST_F(WorkspacesProfile, MissingValuesTakeTheirDefaults)
{
    WriteProfileInt(kSection, u"Count", 1);
    WriteProfileString(kFirst, u"Code", u"bare");
    CWorkspaces list;
    list.Enabled = true; // kept when "Enabled" is missing
    list.Add(workspace("gone"));
    list.Load();
    EXPECT_TRUE(list.Enabled);
    ASSERT_EQ(list.GetCount(), 1);
    const CWorkspace &w = list.GetAt(0);
    EXPECT_EQ(w.Code, CString("bare"));
    EXPECT_EQ(w.Flags, 7);
    EXPECT_TRUE(w.Description.IsEmpty() && w.Templates.IsEmpty());
    EXPECT_EQ(w.DetailFields.itemFields.GetCount(), 0);
    EXPECT_FALSE(list.Find(CString("gone")));
}

// The kinds archive_decoder.py reads for a field list of `count` fields and for a tags record.
QStringList fieldsKinds(int count)
{
    QStringList kinds{"schema", "int32"};
    for (int i = 0; i < count; ++i)
        kinds << "schema"
              << "id"
              << "string"
              << "int32"
              << "string"
              << "string"
              << "int32";
    return kinds;
}
QStringList tagsKinds()
{
    QStringList kinds{"schema"};
    for (int i = 0; i < CDetailsTags::StoredSlots; ++i)
        kinds << "schema"
              << "byte"
              << "string";
    return kinds;
}

// Version 1 without subject tags (the image tags are not kept), version 2 with them; the family
// level is never stored. The decoder must use up the bytes exactly.
TEST_F(WorkspacesProfile, DetailFieldsRecordInBothVersions)
{
    struct Case {
        const char *what;
        bool subjectTags;
        int version;
    };
    for (const Case &c : {Case{"no subject tags", false, 1}, Case{"subject tags", true, 2}}) {
        SCOPED_TRACE(c.what);
        CWorkspaces list;
        CWorkspace w = workspace("w");
        w.DetailFields = levels(c.subjectTags);
        list.Add(w);
        list.Save();

        const QByteArray bytes = profileBytes(kFirst, CString(u"DetailFields"));
        ArchiveMemory ar(const_cast<char *>(bytes.constData()), ULONG(bytes.size()));
        QStringList kinds{"schema"};
        for (int level = 0; level < 4; ++level)
            kinds << fieldsKinds(1);
        kinds << tagsKinds() << tagsKinds();
        if (c.version == 2)
            kinds << tagsKinds();
        const QJsonArray values = DecodeWithPython(ar, kinds);
        ASSERT_FALSE(values.isEmpty());
        EXPECT_EQ(values[0].toInt(), c.version << 8);
        // The names of the four stored levels: job, folders, subjects, images.
        QStringList names;
        for (int level = 0; level < 4; ++level)
            names << values[1 + level * 9 + 4].toObject()["text"].toString();
        EXPECT_EQ(names, (QStringList{"Season", "Class", "Lastname", "Pose"}));

        CWorkspaces read;
        read.Load();
        const DetailLevels &l = read.GetAt(0).DetailFields;
        EXPECT_EQ(l.itemFields, w.DetailFields.itemFields);
        EXPECT_EQ(l.folderTags, w.DetailFields.folderTags);
        EXPECT_EQ(l.familyFields.GetCount(), 0);
        EXPECT_EQ(l.imageTags == w.DetailFields.imageTags, c.version == 2);
        EXPECT_EQ(l.imageTags == CDetailsTags(), c.version == 1);
    }
}

// A record of version 3 raises BadSchema ("workspaces", 87); the load goes on with the others and
// the workspace keeps a newly made record.
TEST_F(WorkspacesProfile, AnUnknownVersionIsPassedOver)
{
    ArchiveMemory three(64);
    three.WriteSchema(0x0300);
    EXPECT_EQ(BadSchemaPlace([&] {
                  three.Seek(0, STREAM_SEEK_SET);
                  DetailLevels l;
                  ReadWorkspaceDetailFields(three, l);
              }),
              "workspaces(87)");

    CWorkspaces list;
    for (const char *code : {"a", "b"}) {
        CWorkspace w = workspace(code, "", 0);
        w.DetailFields = levels(true);
        list.Add(w);
    }
    list.Save();
    WriteProfileBinary(kFirst, u"DetailFields", three.GetData(), three.GetSize());

    CWorkspaces read;
    read.Load();
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(0).DetailFields.itemFields.GetCount(), 0);
    EXPECT_EQ(read.GetAt(1).DetailFields.itemFields, list.GetAt(1).DetailFields.itemFields);
}

// A cut-off value loads as a newly made record, not a half-read one, and a save without editing
// writes the stored bytes back unchanged; once edited, the record is written.
TEST_F(WorkspacesProfile, ADamagedValueIsWrittenBackAsItWasStored)
{
    struct Case {
        const char *entry;
        std::function<bool(const CWorkspace &)> isNew;
        std::function<void(CWorkspace &)> edit;
    };
    const Case cases[] = {
        {"DetailFields", [](const CWorkspace &w) { return w.DetailFields.fileFields.GetCount() == 0; },
         [](CWorkspace &w) { w.UnreadDetailFields.clear(); }},
        {"AspectRatios", [](const CWorkspace &w) { return w.AspectRatios.Guides.empty(); },
         [](CWorkspace &w) { w.UnreadAspectRatios.clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        CWorkspaces list;
        CWorkspace w = workspace("w", "", 0);
        w.DetailFields = levels(true);
        CAspectRatioGuide guide;
        guide.Description = CString("4:5");
        guide.X = 4;
        guide.Y = 5;
        w.AspectRatios.AddGuide(guide);
        list.Add(w);
        list.Save();
        const CString entry(c.entry);
        const QByteArray whole = profileBytes(kFirst, entry);
        const QByteArray cut = whole.left(whole.size() - 3);
        WriteProfileBinary(kFirst, entry, reinterpret_cast<const BYTE *>(cut.constData()), UINT(cut.size()));

        CWorkspaces read;
        read.Load();
        ASSERT_EQ(read.GetCount(), 1);
        EXPECT_TRUE(c.isNew(read.GetAt(0)));
        read.Save();
        EXPECT_EQ(profileBytes(kFirst, entry), cut);

        CWorkspace edited = read.GetAt(0);
        c.edit(edited);
        read.Clear();
        read.Add(edited);
        read.Save();
        const QByteArray rewritten = profileBytes(kFirst, entry);
        EXPECT_NE(rewritten, cut);
        EXPECT_FALSE(rewritten.isEmpty());
    }
}

} // namespace
