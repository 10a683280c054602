#pragma once
// What the job file commands of the document (merge, import, export, new from and delete) ask of
// higher layers: the file dialogs, which the job file store's library registers, and the database
// look-up of an imported job file, which the database store's library registers.
#include "platform/text/cstring.h"

#include <QList>

#include <functional>

class CTheDocument;
class QWidget;

// The file dialogs of the commands. Each runs over `parent` with the title and answers false when
// cancelled.
struct JobFileDialogs {
    // A job file to open (`save` false) or to save to.
    std::function<bool(QWidget *parent, const CString &title, bool save, CString &path)> chooseFile;
    // Files to merge, several at a time, appended to `paths`.
    std::function<bool(QWidget *parent, const CString &title, QList<CString> &paths)> chooseFiles;
    // A job file to export to; its three boxes set the options ExportToGQVInclude*.
    std::function<bool(QWidget *parent, const CString &title, CString &path)> chooseExportFile;
    // A job file to make a new job from; its box sets the option JobIndependentFromFrom.
    std::function<bool(QWidget *parent, const CString &title, CString &path)> chooseNewFromFile;
};
// Answers the dialogs it replaces. Without a dialog the command stops as if cancelled.
JobFileDialogs RegisterJobFileDialogs(JobFileDialogs dialogs);

// Whether a job file belongs to a database job, and which. `connect` makes the database connection
// (false: none); `findJob` answers the reference of the job the file's job, subject, family or
// folder keys belong to, empty for none.
struct ImportLookup {
    std::function<bool(QWidget *parent)> connect;
    std::function<CString(CTheDocument &jobFile)> findJob;
};
// Answers the look-up it replaces. Without one the import stops as without a connection.
ImportLookup RegisterImportLookup(ImportLookup lookup);
