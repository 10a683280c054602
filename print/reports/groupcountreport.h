#pragma once
// The group count report (command 34505): in portrait, folder by folder, the ordered and paid
// copies of composite groups and of traditional groups, from the orders of a database job or the
// subjects' pre-orders of a job file, with "Extra" and "Comments" columns left to be filled in by
// hand.
class CTheDocument;

// The command's body, which the printing layer registers with the document.
void RunGroupCountReport(CTheDocument &document);
