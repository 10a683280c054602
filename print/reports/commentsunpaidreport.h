#pragma once
// The comments and unpaid report (command 34503): in landscape, the subjects whose pre-order
// payment needs attention in the default pre-order set, those with a payment comment and those with
// pre-orders that are not paid, by sort key without regard to case (equal keys in the job's order),
// each with its id, folder, ordered text, value, paid box and comment.
class CTheDocument;

// The command's body, which the printing layer registers with the document.
void RunCommentsUnpaidReport(CTheDocument &document);
