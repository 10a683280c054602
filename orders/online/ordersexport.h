#pragma once
// The export of a job file's downloaded orders to an XML file another program reads: per order its
// key, date, cost and customer, and the subjects with the package and copies each gets. The data
// comes from the subjects' pre-order items, whose AuxText holds the order key.
#include "platform/text/cstring.h"

#include <QString>

class CTheDocument;

// The command: asks for the file (folder remembered as "ExportPath" of section "Orders") and writes
// it. Job-file jobs only. Failures are reported.
void ExportOrders(CTheDocument &document);

// Writes the export of the document's job beside `path` and puts it in its place whole. Raises on
// failure with the system's text, leaving what was at `path` as it was.
void WriteOrdersExport(CTheDocument &document, const QString &path);

// `text` made fit for the inside of an XML comment: each "--" written "- -", a blank after a
// closing "-", and the characters XML 1.0 does not allow left out.
QString XmlCommentText(const QString &text);
