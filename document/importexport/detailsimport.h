#pragma once
// The import of subject lines from a text file by the details import settings
// (detailsimportsettings.h): the command and its steps.
#include "platform/text/cstring.h"

class CTheDocument;

// The command: the import file dialog (its "&Setup" opens the import settings), the pre-order set
// (ChooseImportOrderSet), then ImportDetailsFile of the chosen file. Cancel changes nothing.
void OnDetailsItemsImport(CTheDocument &document);
// When the import takes the order column and the store keeps pre-orders: "Order set" proposes a
// new set named by today's date; "no set" gives the empty id, a new set the id of the set made
// for the typed name, an existing set its id. False on Cancel.
bool ChooseImportOrderSet(CTheDocument &document, CString &orderSetId);
// Imports the subject lines of the text file at `path` by the details import settings, storing
// order texts in the pre-order set `orderSetId`, and keeps the file's folder as the settings'
// Path. The file's encoding is told from its bytes (DetectTextCodec). A file that cannot be opened
// changes nothing; one that is no text changes nothing after a message. A line longer than the
// import reads (16M characters) is left out, and the lines so left out are told of once at the
// end. The main frame is disabled meanwhile; the folder and subject multiple-change events bracket
// the import on every way out. The store's failures pass on, with what was imported before kept.
void ImportDetailsFile(CTheDocument &document, const CString &path, const CString &orderSetId);
