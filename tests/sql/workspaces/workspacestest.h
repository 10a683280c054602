#pragma once
// Shared by the workspace tests: workspaces in one line, detail definitions with one field per
// level, the bytes of a profile's binary value, and a dialog made the active window (so that a
// cell editor it opens takes the focus).
#include "model/details/details.h"
#include "platform/settings/profile.h"
#include "sql/workspaces.h"

#include <QByteArray>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace workspacestest {

inline CDetailsField field(const char *name)
{
    CDetailsField f;
    f.id = MakeNewKey();
    f.name = CString(name);
    return f;
}

// One field in each level and tags for folders and images; with `subjectTags` a text for subjects.
// The field ids are new at each call.
inline DetailLevels levels(bool subjectTags)
{
    DetailLevels l;
    l.fileFields.Add(field("Season"));
    l.folderFields.Add(field("Class"));
    l.itemFields.Add(field("Lastname"));
    l.familyFields.Add(field("Household"));
    l.imageFields.Add(field("Pose"));
    l.folderTags.entries[1].text = CString("[Class]");
    if (subjectTags)
        l.itemTags.entries[1].text = CString("[Lastname]");
    l.imageTags.entries[2].text = CString("[Pose]");
    return l;
}

inline CWorkspace workspace(const char *code, const char *description = "", int flags = CWorkspace::DefaultFlags)
{
    CWorkspace w;
    w.Code = CString(code);
    w.Description = CString(description);
    w.Flags = flags;
    return w;
}

// The bytes of a binary profile value; empty when it is missing.
inline QByteArray profileBytes(const CString &section, const CString &entry)
{
    BYTE *data = nullptr;
    UINT size = 0;
    if (!GetProfileBinary(section, entry, &data, &size))
        return {};
    const std::unique_ptr<BYTE[]> owned(data);
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

inline void activate(QWidget &window)
{
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

} // namespace workspacestest
