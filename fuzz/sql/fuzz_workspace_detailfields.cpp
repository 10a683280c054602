// The "DetailFields" value of a workspace comes from the user's settings, which anything may have
// written: any bytes must be read without a crash, and a record that is read must read back the
// same after being written again (the image tags only where the writer keeps them).
#include "sql/workspaces.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool read(const void *data, size_t size, DetailLevels &levels)
{
    try {
        ArchiveMemory ar(const_cast<void *>(data), ULONG(size));
        ReadWorkspaceDetailFields(ar, levels);
        return true;
    } catch (const std::exception &) {
        // Damaged bytes: the reader refused them, which is all it owes.
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DetailLevels levels;
    if (!read(data, size, levels))
        return 0;
    ArchiveMemory written(4000);
    WriteWorkspaceDetailFields(written, levels);
    DetailLevels again;
    if (!read(written.GetData(), written.GetSize(), again))
        std::abort();
    const bool imageTagsKept = !(levels.itemTags == CDetailsTags());
    if (again.fileFields != levels.fileFields || again.folderFields != levels.folderFields ||
        again.itemFields != levels.itemFields || again.imageFields != levels.imageFields ||
        again.folderTags != levels.folderTags || again.itemTags != levels.itemTags ||
        (imageTagsKept && again.imageTags != levels.imageTags))
        std::abort();
    return 0;
}
