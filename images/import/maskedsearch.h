#pragma once
// The masked selection of the import from disk: the files of one folder whose names are a fixed
// text, an image number, a fixed text and an extension, optionally within a range of numbers.
#include "platform/text/cstring.h"

#include <vector>

struct FileMask {
    CString path;   // the folder, with a trailing separator
    CString pre;    // text before the number
    int width = 0;  // digits of the number; 0: the names carry no number
    CString post;   // text after the number
    CString ext;    // extension without the dot
    int lowest = 0; // number limits, 0 for none
    int highest = 0;
};

// The example name the mask dialog shows: pre, the number 3 with at least `width` digits (leading
// zeros), post, "." and ext; with width 0 "<xxx>" stands for the number. The texts are joined as
// they are: a "%" typed into them shows as typed.
CString MaskExample(const CString &pre, int width, const CString &post, const CString &ext);

// The number of a name at `position` (a C integer parse: 0 when no digits stand there); 0 for a
// negative position (names without numbers).
int MaskedNameNumber(const CString &name, int position);

// Sorts names ascending by a shell sort: order 0 by their numbers at `position`, equal numbers by
// name without regard to case; order 1 by name without regard to case.
void SortMaskedNames(std::vector<CString> &names, int order, int position);

// The bare names in the mask's folder matching pre*post.ext without regard to case (folders and
// dot files passed over), within the limits, sorted by SortMaskedNames.
std::vector<CString> FindMaskedFiles(const FileMask &mask, int order);
