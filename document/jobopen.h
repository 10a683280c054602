#pragma once
// IsJobOpen: what the windows' commands on the job ask first.
class CTheDocument;

// Whether `document` is there with a job open.
bool IsJobOpen(const CTheDocument *document);
