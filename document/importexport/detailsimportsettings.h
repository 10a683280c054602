#pragma once
// The settings of the subject details text import: the file layout, where each kind of value sits
// in a line (column positions), how existing subjects are found and updated, and which image and
// order columns are taken. One record for the whole process, read from the profile section
// "Details Import" by the start-up settings pass and written back by the exit pass; the import and
// its setup dialog change it in memory in between.
#include "foundation/settings/profiletable.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"

#include <map>

// Where a value sits in a line: From..To (1-based characters) in a fixed-width file, No (1-based
// field) in a delimited one; 0 where not given.
struct ColumnPosition {
    int From = 0;
    int To = 0;
    int No = 0;

    bool IsMapped() const { return From != 0 || To != 0 || No != 0; }
    friend bool operator==(const ColumnPosition &a, const ColumnPosition &b)
    {
        return a.From == b.From && a.To == b.To && a.No == b.No;
    }
    friend bool operator!=(const ColumnPosition &a, const ColumnPosition &b) { return !(a == b); }
};

// A column position in the profile under the key followed by "_From", "_To" and "_No"; a member
// that is 0 has no value of its own unless `writeZeros` asks for all three values.
ColumnPosition ReadColumnPosition(const CString &section, const CString &key);
void WriteColumnPosition(const CString &section, const CString &key, const ColumnPosition &position,
                         bool writeZeros = false);

// The row of a column position in a settings table (foundation/settings/profiletable.h), read as
// ReadColumnPosition and written as WriteColumnPosition with `writeZeros`:
// ColumnField<&Settings::FieldItem>(u"FieldItem").
template <auto member, bool writeZeros = false>
constexpr profile::Field<profile::RecordOf<member>> ColumnField(const char16_t *key)
{
    using Record = profile::RecordOf<member>;
    return {key,
            [](LPCWSTR section, LPCWSTR entry, Record &record, const Record &) {
                record.*member = ReadColumnPosition(section, entry);
            },
            [](LPCWSTR section, LPCWSTR entry, const Record &record) {
                WriteColumnPosition(section, entry, record.*member, writeZeros);
            }};
}

struct DetailsImportSettings {
    // The columns of the subject detail fields. The import and the dialog use Names, keyed by the
    // field's name in upper case; IDs, keyed by field id, is only read and written back.
    struct FieldMaps {
        std::map<CString, ColumnPosition, IdLess> IDs;
        std::map<CString, ColumnPosition> Names;
    };

    CString Path;     // folder of the last imported file, with a trailing separator
    int FileType = 1; // 0 fixed-width columns, 1 delimited fields
    bool FieldDelimitedTab = false;
    char16_t FieldDelimiter = u','; // 0: none typed
    char16_t FieldLineBreak = 0;    // stands for a line break inside a value; 0 none. Never saved.
    bool SkipFirstLine = false;
    ColumnPosition FieldKey;
    ColumnPosition FieldImage;
    FieldMaps FieldMapItem;
    int MatchBy = 0;          // 0 by the order in the file, 1 by the image-id column
    int MatchImage = 0;       // the image-id column holds 0 the image number, 1 a tag, 2 a sequence code
    int Different = 2;        // existing subjects: 0 leave, 1 replace all, 2 fill blanks, 3 update
    ColumnPosition FieldItem; // the value existing subjects are found by
    ColumnPosition FieldFolder;
    ColumnPosition FieldFolder2;
    ColumnPosition FieldFamily;
    ColumnPosition FieldLabel;
    bool ImportPose = false, ImportPrimary = false, ImportCropping = false, ImportCorrections = false,
         ImportMask = false, ImportBackground = false, ImportChromakey = false, ImportChromaProtect = false,
         ImportRetouch = false;
    ColumnPosition FieldPose, FieldPrimary, FieldCropping, FieldCorrections, FieldMask, FieldBackground, FieldChromakey,
        FieldChromaProtect, FieldRetouch;
    int ImportOrder = 1; // 1 import the order column into a pre-order set, 0 not
    ColumnPosition FieldOrder;
    bool ItemMatchImage = false;
    CString ItemUniqueField; // empty: not searched; "{key}": by the key; else a subject field's name
    int FormGroup = 0;       // group names: 0 off, 1 from one column, 2 from two
    bool FormGroupNamed = false;
    bool FormGroupRowNames = false;
    ColumnPosition FieldGroupRowAndPosition;
    ColumnPosition FieldGroupRow;
    ColumnPosition FieldGroupRowPosition;
    ColumnPosition FieldGroupNamed;
    ColumnPosition FieldGroupRowName;

    // The Names entry of the field (the name is upper-cased); unmapped when there is none.
    ColumnPosition GetFieldColumn(const CString &fieldName) const;
    // Stores a mapped position under the upper-cased name, replacing an entry; an unmapped one
    // removes the entry.
    void SetFieldColumn(const CString &fieldName, const ColumnPosition &position);
    // Choices out of range become 0: FileType and MatchBy above 1, MatchImage and Different above
    // 3, FormGroup above 2 (negative values too).
    void ClampChoices();
};

// The process's record.
DetailsImportSettings &GetDetailsImportSettings();

// Reads the record from the profile section "Details Import". A missing value keeps the setting
// as it is (Path excepted: it becomes empty); choices are clamped (ClampChoices); map entries are
// added to those held. Never fails.
void LoadDetailsImportSettings();
// Writes every setting but FieldLineBreak to the profile. A column position is K_From, K_To and
// K_No, and a member that is 0 is deleted; each field map is a section of its own ("...\IDs",
// "...\Names") with Count and, per entry i, Key<i> and the position Field<i>; entries beyond the
// new Count left by an earlier save are deleted.
void SaveDetailsImportSettings();
