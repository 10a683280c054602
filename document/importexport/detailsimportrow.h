#pragma once
// One line of a subject details text file as the import reads it: the values of the columns that the
// details import settings map, read from a delimited or a fixed-width line, and the group row and
// position read from one or two columns.
#include "document/importexport/detailsimportsettings.h"
#include "model/details/detailsfields.h"
#include "model/details/detailsvalues.h"
#include "platform/text/cstring.h"

struct DetailsImportRow {
    CString ImageText;
    CString MatchValue;
    CString Folder;
    CString ExtraFolder;
    CString Family;
    CString Label;
    CString OrderText;
    int GroupRow = 0;
    int GroupPosition = 0;
    CString GroupFolderName;
    CString GroupRowName;
    CDetailsValues Values; // one entry per subject field with a column, keyed by the field's id
};

struct RowAndPosition {
    int Row = 0;
    int Position = 0;
};

// The first run of decimal digits is the row and the next run, after any other characters, the
// position; a missing run gives 0 ("R2 P14": 2 and 14; "12": 12 and 0).
RowAndPosition ParseRowAndPosition(const CString &text);

// A delimited line: fields cut by the tab or the settings' separator, quoted fields keeping the
// separator and doubled quotes standing for one; a column's "No" counts fields from 1.
DetailsImportRow ReadDelimitedImportRow(const DetailsImportSettings &settings, const CDetailsFields &fields,
                                        const CString &line);
// A fixed-width line: a column runs from character From to character To (from 1, inclusive),
// clamped to the line, without leading and trailing spaces. A subject field is read only when
// 0 < From < To.
DetailsImportRow ReadFixedImportRow(const DetailsImportSettings &settings, const CDetailsFields &fields,
                                    const CString &line);
