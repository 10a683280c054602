// options.h: the search folders and their path settings.
#include "controls/options/options.h"

#include "platform/settings/profile.h"

// The profile functions below use only element 0 of each pair; element 1 is neither loaded nor
// saved by them.
FolderList ImageFilePaths[2];
FolderList GraphicFilePaths[2];
FolderList BackgroundFilePaths[2];
FolderList TemplateFilePaths[2];
CString DesignFilesFolder;
CString DesignGraphicsFolder;
CString ImageMasksFolder;

namespace {

constexpr const char16_t *kPaths = u"Paths";
constexpr const char16_t *kCount = u"Count";

// Ties a list to the profile section that holds its count and its numbered entries.
struct ListSetting {
    FolderList *list;
    const char16_t *section;
};
const ListSetting kLists[] = {
    {&ImageFilePaths[0], u"Paths\\Images"},
    {&GraphicFilePaths[0], u"Paths\\Graphics"},
    {&BackgroundFilePaths[0], u"Paths\\Backgrounds"},
    {&TemplateFilePaths[0], u"Paths\\Designs"},
};

struct FolderSetting {
    CString *folder;
    const char16_t *entry;
};
const FolderSetting kFolders[] = {
    {&DesignFilesFolder, u"Design Files"},
    {&DesignGraphicsFolder, u"Design Graphics"},
    {&ImageMasksFolder, u"Image Masks"},
};

CString entryName(int position)
{
    return CString(QStringLiteral("Path%1").arg(position));
}

} // namespace

void LoadPathSettings()
{
    for (const ListSetting &setting : kLists) {
        setting.list->clear();
        // A section without a count gives 0, so its list ends up empty whatever it held before the
        // load.
        const int count = int(GetProfileInt(setting.section, kCount, 0));
        // Entry names start at 1: a count of 2 reads Path1 and Path2.
        for (int i = 1; i <= count; ++i)
            setting.list->push_back(GetProfileString(setting.section, entryName(i)));
    }
    for (const FolderSetting &setting : kFolders)
        *setting.folder = GetProfileString(kPaths, setting.entry);
}

void SavePathSettings()
{
    for (const ListSetting &setting : kLists) {
        // The earlier count must be read before the new one overwrites it, as it tells how many
        // old entries exist.
        const int old = int(GetProfileInt(setting.section, kCount, 0));
        const int size = int(setting.list->size());
        for (int i = 1; i <= size; ++i)
            WriteProfileString(setting.section, entryName(i), (*setting.list)[size_t(i - 1)]);
        WriteProfileInt(setting.section, kCount, size);
        // Entries beyond the new size are written as null: going from 5 folders to 3 does this to
        // Path4 and Path5.
        for (int i = size + 1; i <= old; ++i)
            WriteProfileString(setting.section, entryName(i), nullptr);
    }
    for (const FolderSetting &setting : kFolders)
        WriteProfileString(kPaths, setting.entry, *setting.folder);
}

bool PathListsEqual(const FolderList &a, const FolderList &b)
{
    return a == b;
}
