/*
 * Turns the name held in an image record into the path of an existing file by trying candidate
 * paths in a fixed order and answering the first one found. FindImageFile makes one such pass for
 * the exact name; ResolveImageFile repeats that pass with other extensions once the exact name has
 * failed. Nothing is kept between calls, so the answer follows the disk at the time of the call.
 */
#include "filestore/images/imagefiles.h"

#include "foundation/text/pathtexts.h"

#include <QFileInfo>

namespace {

bool exists(const CString &path)
{
    return QFileInfo(NativePath(path)).isFile();
}

} // namespace

CString FindImageFile(const CString &name, const CString &jobFile, const std::vector<CString> &searchFolders)
{
    if (name.IsEmpty())
        return CString();
    // An absolute path that is gone from the disk is not given up: its file part goes through the
    // same folders as a bare name.
    if (IsAbsolutePath(name) && exists(name))
        return name;
    const CString fileName = GetFileName(name);
    const CString jobFolder = jobFile.IsEmpty() ? CString() : GetDirectory(jobFile);
    const CString jobName = GetFileTitle(jobFile);
    // Each entry is copied because it is rewritten below: for a job titled A in /jobs, "@+/pics"
    // becomes "A/pics" and then "/jobs/A/pics".
    for (CString folder : searchFolders) {
        if (folder.IsEmpty())
            continue;
        folder.Replace(CString("@+"), jobName);
        if (!IsAbsolutePath(folder)) {
            if (jobFolder.IsEmpty())
                continue;
            folder = CombinePath(jobFolder, StripCurrentFolderPrefix(folder));
        }
        const CString candidate = CombinePath(folder, fileName);
        if (exists(candidate))
            return candidate;
    }
    if (jobFolder.IsEmpty())
        return CString();
    for (const CString &candidate : {CombinePath(jobFolder, fileName),
                                     CombinePath(CombinePath(jobFolder, jobName + CString("#images")), fileName)})
        if (exists(candidate))
            return candidate;
    return CString();
}

CString ResolveImageFile(const CString &name, const CString &jobFile, const std::vector<CString> &searchFolders)
{
    CString found = FindImageFile(name, jobFile, searchFolders);
    if (!found.IsEmpty() || name.IsEmpty())
        return found;
    const CString extension = GetFileExtension(name);
    // The extra 1 is the dot: "photo.tif" keeps 9 - 3 - 1 = 5 characters, "photo".
    const CString stem = extension.IsEmpty() ? name : name.Left(name.GetLength() - extension.GetLength() - 1);
    for (const char *other : {"PNG", "JPG", "JPEG"}) {
        if (extension.CompareNoCase(CString(other)) == 0)
            continue;
        // Linux names are case-sensitive: the lower-case extension too, which cameras also write.
        for (const CString &alternative : {CString(other), CString(other).MakeLower()}) {
            found = FindImageFile(stem + CString(".") + alternative, jobFile, searchFolders);
            if (!found.IsEmpty())
                return found;
        }
    }
    return CString();
}
