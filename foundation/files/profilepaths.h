#pragma once
// Names of ICC profile files: classifying and normalising the path forms that settings and jobs hold
// (UNC paths, "\\?\" paths and drive letters from Windows, plain Linux paths), turning a name
// relative to the colour directory into a path and back, and listing the installed profiles. "/" is
// the separator here; a stored name with "\" opens the same file. Results and failures as Windows'
// colour management gives them: a boolean and the thread's last error (platform/com/lasterror.h).
#include "platform/colour/colourdirectory.h"
#include "platform/text/cstring.h"
#include "platform/graphics/gditypes.h"

#include <vector>

constexpr int kPathInvalid = 0;
constexpr int kPathAbsolute = -1;
constexpr int kPathRelative = 1;

// kPathRelative for a relative name (the empty text too), kPathAbsolute for a path ("/x", "C:\x",
// "\\server\share", "\\?\x"), kPathInvalid (last error ERROR_INVALID_NAME) for a drive without its
// root, a leading ":" or lone "\", a text of fewer than five characters starting with two
// separators, or three leading separators. `normalise` makes "/" the only separator and collapses
// repeated ones (a UNC path keeps its leading pair); `strip` drops trailing separators. A "\\?\" path
// is left as it came.
int ClassifyPath(CString &path, bool normalise, bool strip);

// The colour directory; false, with the string emptied, when it cannot be had.
bool GetColorDirectory(CString &directory);

// The device profile of a context (GetICMProfileW); false, with the string emptied and the last
// error, when it cannot be had.
bool GetDCProfileName(HDC hdc, CString &name);

// A relative profile name becomes its path in the colour directory (with "/" for every separator);
// a path stays as it is. False (ERROR_INVALID_NAME) for an invalid name.
bool ResolveProfilePath(CString &path);

// The reverse, for display and storage: a path inside the colour directory becomes the name
// relative to it, any other path its normalised form; a relative name stays. The directory is
// matched with case, as file names are, and only up to a separator. False (ERROR_INVALID_NAME) for
// an invalid path.
bool MakeProfilePathRelative(CString &path);

// The same two against a colour directory the caller has already asked for.
bool ResolveProfilePath(CString &path, const CString &directory);
bool MakeProfilePathRelative(CString &path, const CString &directory);

// The names of the installed profiles that match the record (EnumColorProfilesW), in order; false
// with the last error when they cannot be listed.
bool EnumInstalledProfiles(const ENUMTYPEW &record, std::vector<CString> &names);
