#pragma once
// The export of group names to a text file: its settings (profile section "Group Names Export",
// loaded and saved by the settings pass), the block one group writes, and the file of the ticked
// folders' groups (UTF-8 with a byte order mark, CR LF line ends), put in place only when whole.
#include "platform/text/cstring.h"
#include "document/storagetypes.h"
#include "model/objectid.h"

#include <QStringList>
#include <QTextStream>

class CTheDocument;
class QWidget;

struct GroupNamesExportSettings {
    CString Path;  // the folder last exported to, with its trailing separator
    CString Extra; // the extra exported items: field names separated by TABs
};

GroupNamesExportSettings &GetGroupNamesExportSettings();
void LoadGroupNamesExportSettings();
void SaveGroupNamesExportSettings();

// Writes the block of the folder's group: "[Group <title>]", an empty line, a line per name row (its
// caption, a TAB, the names separated by ", "), a line per extra item of `extra` (TAB-separated,
// quoted fields allowed, a leading "@" dropped: the name, a TAB, the folder's value), two empty
// lines. Nothing for a folder without a group. An error in the rows or extra items ends them; the
// two empty lines are still written and false is answered.
bool WriteGroupNamesText(CTheDocument &document, QTextStream &stream, const CString &folderId, const CString &extra);

// The folders by name without regard to case, equal names in the order of their ids.
IdList OrderGroupNamesFolders(CTheDocument &document, const IdList &folders);

// Writes the groups of the folders (in that order) into the file beside it and puts it in its place
// whole. Answers the titles of the groups cut short by an error; a file that cannot be written
// raises CMyException with the system's text and leaves the old file as it was.
QStringList ExportGroupNamesFile(CTheDocument &document, const QString &path, const IdList &folders,
                                 const CString &extra);

// The command: before printing is announced, the folders chosen in dialog 688, the file chosen in
// the save dialog ("Path" remembered), the main window disabled while the file is written, errors
// and groups cut short reported in boxes.
void RunGroupNamesExport(QWidget *parent, CTheDocument &document);

// Registers the command with the document.
void RegisterGroupNamesExport();
