#pragma once
// The choices of the "Populate field" dialog, kept for the whole process (not in the profile), with
// which CTheDocument::PopulateItemDetailField gives subjects a value in one detail field.
#include "platform/text/cstring.h"
#include "platform/types.h"

struct PopulateSettings {
    enum Mode { Sequential = 0, Random = 1, FixedText = 2 };
    enum RandomKind { Mixture = 0, Letters = 1, Numbers = 2 };

    CString fieldName; // the subject field's name, upper-cased
    int mode = Sequential;
    INT32 start = 0;          // the first sequential number
    bool leadingZeros = true; // pad sequential numbers of text fields with zeros to `length`
    int randomKind = Mixture;
    bool bothCases = false;    // random letters in upper and lower case
    INT32 length = 8;          // characters of a random value; width of zero-padded numbers
    CString prefix;            // before the sequential numbers and random texts of text fields
    CString fixedText;         // the text of FixedText; "@" references are expanded per subject
    bool overwriteAll = false; // also replace values the subjects already have
};

// The process's settings, as the dialog last left them.
PopulateSettings &GetPopulateSettings();
