#pragma once
// The unphotographed-subjects report (command 35247): after the report options (the printer and the
// folder field), prints in portrait the job's subjects that no image shows, folder by folder (the
// subjects without a home folder first, under an empty title; the folders in the order of the
// chosen field's values, titled with their names), each with an empty comments column and an empty
// check box, to be worked through by hand.
class CTheDocument;

// The command's body, which the printing layer registers with the document. Cancel in the options,
// or a printer without settings that cannot give its defaults, ends it without a message.
void RunUnphotographedReport(CTheDocument &document);
