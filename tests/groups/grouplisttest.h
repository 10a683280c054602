#pragma once
// What the groups list, dialog and form tests share: the group page fixture (a job file store in a
// temporary folder) with a list control made over it and an owner that records what it hears.
#include "groups/groupslistctl.h"
#include "tests/groups/grouppagetest.h"
#include "tests/platform/ui/uitest.h"

#include <memory>
#include <ostream>

inline std::ostream &operator<<(std::ostream &out, const GroupVersionID &id)
{
    return out << "{" << id.groupId.toUtf8() << ", " << id.versionId << "}";
}

namespace grouplisttest {

class RecordingOwner : public CGroupsListCtlOwner {
public:
    void OnGroupsSelected(const GroupVersionIDs &selection) override { multiples.push_back(selection); }
    void OnGroupSelected(const GroupVersionID &group) override { singles.push_back(group); }
    void OnGroupActivated() override { ++activations; }

    std::vector<GroupVersionIDs> multiples;
    std::vector<GroupVersionID> singles;
    int activations = 0;
};

class GroupListTest : public grouppagetest::GroupPageTest {
protected:
    // A list of the mode, made as a top-level window and filled from the document.
    std::unique_ptr<CGroupsListCtl> makeList(CGroupsListCtlOwner *owner, int mode)
    {
        uitest::App();
        auto list = std::make_unique<CGroupsListCtl>(owner, mode);
        EXPECT_TRUE(list->Create(0, CRect(0, 0, 300, 400), nullptr, 1));
        list->Refresh(*document);
        return list;
    }
};

} // namespace grouplisttest
