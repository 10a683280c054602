#pragma once
// The import of group names from a text file into the name rows of group pages: the command and
// the import of one file.
#include "document/importexport/groupnamesline.h"
#include "document/importexport/groupnamesplacer.h"
#include "platform/text/cstring.h"

#include <functional>

class CTheDocument;

// The command: the import file dialog (its "&Setup" opens the group names import settings), then
// ImportGroupNamesFile of the chosen file with lines cut by the settings; the file's folder is
// kept as the settings' Path. Cancel changes nothing.
void OnGroupNamesImport(CTheDocument &document);
using GroupNameLineReader = std::function<GroupNameLine(const CString &line)>;
// Places the subjects of the lines of the text file at `path`, each line cut by `read`, into
// the name rows of group pages (GroupNamesPlacer), the first line passed over when
// `skipFirstLine`. A file that cannot be opened changes nothing. The main frame is disabled
// meanwhile; GroupNameMultipleBeginEvent and, on every way out, GroupNameMultipleEndEvent
// bracket the lines. The store's failures pass on, with the lines placed before kept.
void ImportGroupNamesFile(CTheDocument &document, const CString &path, bool skipFirstLine,
                          const GroupNamesPlacer::Options &options, const GroupNameLineReader &read);
