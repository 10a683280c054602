#pragma once
// The info source of one picture of the job: its number, tag, file names, colour corrections and
// group pages, its name, and the detail chain through its own details, its folder and that
// folder's parents, the job and the document. Detail values are read on the first lookup; numbers
// and names are asked at every lookup.
#include "document/subjects/infosource.h"
#include "model/details/details.h"
#include "render/infosources/fieldlookup.h"

struct ColourCorrection;

// The six corrections as "I+5/C0/R-3/G0/B+2/S0": intensity, contrast, red, green, blue and
// saturation, each with its letter and a "+" above 0.
CString FormatCorrectionsText(const ColourCorrection &correction);

class CImageInfoSource : public CInfoSource {
public:
    CImageInfoSource(CTheDocument *document, const CString &imageId);

    // Qualifiers: "folder" asks the picture's folder details; any other is not found. Flags and
    // kind go unchanged to every detail lookup.
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

private:
    void load(CTheDocument &document);
    bool computedText(CTheDocument &document, const CString &field, CString &text);

    CString m_imageId;
    CString m_folderId;
    CDetails m_imageDetails;
    CDetails m_folderDetails;
    CDetails m_jobDetails;
    infosource::FolderChain m_folders;
    bool m_loaded = false;
};
