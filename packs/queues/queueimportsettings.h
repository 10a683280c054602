#pragma once
// The queue import settings of the whole program, kept in the profile section "Queue Import": the
// file, its layout and where each value sits in a line. Read at start-up and written back at exit by
// the settings pass; nothing else reads or changes them.
#include "document/importexport/detailsimportsettings.h"
#include "platform/text/cstring.h"

struct QueueImportSettings {
    CString Path;
    int FileType = 1; // 0 fixed-width columns, 1 delimited fields
    bool FieldDelimitedTab = false;
    char16_t FieldDelimiter = u',';
    ColumnPosition FieldItem;
    ColumnPosition FieldPackLayout;
    ColumnPosition FieldPackPlate;
    ColumnPosition FieldCopies;
    ColumnPosition Pose;
    ColumnPosition View;
    ColumnPosition Customer;
    bool CopiesOn = true;
    CString UniqueField;
    bool MultipleLayoutsOn = true;
    CString MultipleLayoutsDelimiter = CString(" ");
};

QueueImportSettings &GetQueueImportSettings();

// Every key of the section; an absent one gives its default, a "FileType" other than 0 and 1 gives
// 0 and a non-zero flag true.
void LoadQueueImportSettings();
// Writes every key.
void SaveQueueImportSettings();
