#pragma once
// One print job on an output as the print command runs it: BeginJob, each page with its copies, and
// EndJob with whether every page printed, through a progress dialog made on first use.
#include "print/dialogs/printingdlg.h"
#include "print/outputs/printto.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace printtest {

// The system's sRGB profile, which the outputs' colour tests use.
constexpr const char *kSrgbProfile = "/usr/share/color/icc/sRGB.icc";

// Whether every page printed and the job ended.
inline bool PrintPages(CPrintTo &output, std::unique_ptr<CPrintingDlg> &dialog,
                       const std::vector<std::pair<CPage *, int>> &pages)
{
    if (!dialog) {
        dialog = std::make_unique<CPrintingDlg>();
        EXPECT_TRUE(dialog->Create());
    }
    if (!output.BeginJob(dialog.get(), int(pages.size())))
        return false;
    bool ok = true;
    for (const auto &[page, copies] : pages)
        ok = ok && output.Print(*page, copies, -1);
    return output.EndJob(ok) && ok;
}

} // namespace printtest
