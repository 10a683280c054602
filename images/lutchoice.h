#pragma once
// LutChoice: the look-up table list of the images import and export setups, "[none]" then the
// tables of the settings' list, and the id of the one chosen.
#include "platform/text/cstring.h"

#include <vector>

class LUTList;
class QComboBox;

class LutChoice {
public:
    // Fills `list` with "[none]" and the names of `luts`, and selects the first table with `id`, else
    // "[none]". Nothing without a list.
    void Fill(QComboBox *list, const LUTList &luts, const CString &id);
    // The id of the table `list` shows chosen; empty for "[none]" or without a list.
    CString Chosen(const QComboBox *list) const;

private:
    std::vector<CString> m_ids; // the id of each item after "[none]"
};
