#pragma once
// The names of exported picture files: the settings' rule (prefix, name part, suffix, extension) for
// an image, and the names one run has written, so that two files of a run never share a name.
#include "platform/text/cstring.h"

#include <QString>

#include <set>

class CTheDocument;
class ImagesExportSettings;

// The name part of the image's file under the settings' choice for images: 1 the title of the
// picture file a referenced image keeps (else its number in square brackets), 2 the template
// expanded over the image's fields with the characters files cannot have made "_", any other the
// image number zero-padded to FilenameWidth digits.
CString ExportNamePart(CTheDocument &document, const ImagesExportSettings &settings, const CString &imageId);
// The file name without its extension: prefix, name part and suffix as plain text.
CString ExportFileStem(CTheDocument &document, const ImagesExportSettings &settings, const CString &imageId);
// The stem, then "." and FilenameExt when that is not empty.
CString ExportFileName(CTheDocument &document, const ImagesExportSettings &settings, const CString &imageId);

// The file names a run has written or copied into its folder. A later file whose name is taken gets
// "_2", "_3", ... before its extension. Files that were there before the run are not looked at: they
// are replaced, so that exporting again refreshes the folder.
class ExportRunNames {
public:
    // `stem` followed by "." and `extension` (nothing for an empty one), made unique in the run.
    CString Unique(const CString &stem, const CString &extension) const;
    // The same for a whole file name, whose extension is the text after its last dot.
    CString Unique(const CString &fileName) const;
    // Records a name written.
    void Add(const CString &fileName) { m_names.insert(fileName.qstring()); }

private:
    std::set<QString> m_names;
};
