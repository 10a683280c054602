#pragma once
// Where the image and mask files of a job file's images are found: a record holds a full path or
// a file name, searched for beside the job and in the program's image folders. Both "\" and "/"
// separate folders.
#include "platform/text/cstring.h"

#include <vector>

// The existing file a name stands for, else empty:
//  1. an empty name: none;
//  2. an absolute path that exists: itself;
//  3. the name's file part in each folder of `searchFolders` in order (empty entries skipped; "@+"
//     replaced by the job's name, the job file's title; a relative entry taken from the job file's
//     folder, skipped when the job has no file);
//  4. the job file's folder;
//  5. "<job folder>/<job name>#images/" followed by the file part.
CString FindImageFile(const CString &name, const CString &jobFile, const std::vector<CString> &searchFolders);
// FindImageFile of the name, else of the same name with the extension PNG, JPG, then JPEG in its
// place (skipping the name's own extension, without regard to case; each as written and in lower
// case); empty when none exists.
CString ResolveImageFile(const CString &name, const CString &jobFile, const std::vector<CString> &searchFolders);
