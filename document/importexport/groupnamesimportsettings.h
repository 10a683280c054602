#pragma once
// The settings of the group names import from text files: the file layout, how row and position
// are given, and where each value sits in a line. One record for the whole process, read from the
// profile section "GroupNames Import" by the start-up settings pass and written back at exit; the
// setup dialog changes it in memory on OK.
#include "document/importexport/detailsimportsettings.h"

struct GroupNamesImportSettings {
    enum FileTypes { Fixed = 0, Delimited = 1 };
    enum Forms { FormNone = 0, FormOneField = 1, FormTwoFields = 2 };

    CString Path; // folder last imported from
    int FileType = Delimited;
    bool FieldDelimitedTab = false;
    char16_t FieldDelimiter = u','; // 0: none typed
    bool SkipFirstLine = false;
    int FormGroup = FormTwoFields;
    bool HaveNamed = false;    // a field holds the folder's name
    bool HaveRowNames = false; // a field holds the row's name
    ColumnPosition FieldItem;  // the subject's identification
    ColumnPosition FieldRowAndPosition;
    ColumnPosition FieldRow;
    ColumnPosition FieldRowPosition;
    ColumnPosition FieldNamed;
    ColumnPosition FieldRowName;
    CString UniqueField; // label of the item field that identifies a subject; empty: the key
};

GroupNamesImportSettings &GetGroupNamesImportSettings();

// The settings pass. Missing keys keep the held values; a file type outside 0-1 and a form outside
// 0-2 read as 0.
void LoadGroupNamesImportSettings();
void SaveGroupNamesImportSettings();
