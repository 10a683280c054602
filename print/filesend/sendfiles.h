#pragma once
// What a job sent to a laboratory carries beside its job file: the linked image files, the graphic
// files and the design template files its print queues, item sheets, composite pages and group
// pages use, each under its inner name, in the order they are added.
#include "platform/text/cstring.h"

#include <set>
#include <vector>

class CTheDocument;

struct SendFile {
    CString source;    // the file on disk
    CString innerName; // "<job>#Images\<file name>" and so on
};

// The ids of the images "Only send images in use" sends: those the laid-out pages of the print
// queues show, those of the subjects, families and folders that have a pre-order (their matched
// images and the images of their home folder), and those the group pages show.
std::set<CString> CollectImagesInUse(CTheDocument &document);

// The files to send after the job file: images by `includeImages` (0 every linked image, 1 those in
// use, any other value none), graphics, then templates (those the queued pages' entries name, the
// plates their laid-out pack pages draw, those of the composite and group pages). A linked image
// without a path raises MissingImage, a template key the job's sets do not hold MissingTemplate,
// and two images or graphics whose file names differ only in case or not at all, from different
// paths, SameFileName.
std::vector<SendFile> CollectSendFiles(CTheDocument &document, const CString &jobName, int includeImages);
