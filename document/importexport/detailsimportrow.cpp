/*
 * Turns one text line of a details import file into a DetailsImportRow. The two line readers
 * differ in how they fetch a column: one cuts the line into fields at a separator, the other takes
 * character ranges. Each hands readRow a function that returns a column's text and a test for
 * whether a subject field's column is read, and readRow fills the row the same way for both. No
 * state is kept between lines.
 */
#include "document/importexport/detailsimportrow.h"

#include "foundation/text/texthelpers.h"
#include "model/details/detailvalue.h"
#include "platform/text/wconv.h"

#include <functional>
#include <vector>

namespace {

constexpr char16_t kTab = u'\t';
constexpr int kRowAndPositionInOne = 1;
constexpr int kRowAndPositionInTwo = 2;

using ColumnReader = std::function<CString(const ColumnPosition &)>;
using FieldIsRead = std::function<bool(const ColumnPosition &)>;

// The digits of the first run at or after `from`; `from` moves past them.
int takeNumber(const CString &text, int &from)
{
    const int length = text.GetLength();
    while (from < length && !(text[from] >= u'0' && text[from] <= u'9'))
        ++from;
    const int start = from;
    while (from < length && text[from] >= u'0' && text[from] <= u'9')
        ++from;
    // Without a digit `from` ends at the text's length, so a further call also gives 0. A minus
    // sign is skipped like any other character: "-3" gives 3.
    return start == from ? 0 : _wtoi(text.Mid(start, from - start).GetString());
}

int toInt(const CString &text)
{
    return _wtoi(text.GetString());
}

// What both kinds of line share: which columns are read, the group row and position, the line-break
// stand-in and the conversion of the subject fields' values.
DetailsImportRow readRow(const DetailsImportSettings &settings, const CDetailsFields &fields,
                         const ColumnReader &column, const FieldIsRead &fieldIsRead)
{
    DetailsImportRow row;
    row.ImageText = column(settings.FieldImage);
    row.MatchValue = column(settings.FieldItem);
    row.Folder = column(settings.FieldFolder);
    row.ExtraFolder = column(settings.FieldFolder2);
    row.Family = column(settings.FieldFamily);
    row.Label = column(settings.FieldLabel);
    row.OrderText = column(settings.FieldOrder);
    row.GroupFolderName = column(settings.FieldGroupNamed);
    row.GroupRowName = column(settings.FieldGroupRowName);
    // With FormGroup 0 neither branch runs and the row and position stay 0; the folder and row
    // names above are read in any case.
    if (settings.FormGroup == kRowAndPositionInOne) {
        const RowAndPosition place = ParseRowAndPosition(column(settings.FieldGroupRowAndPosition));
        row.GroupRow = place.Row;
        row.GroupPosition = place.Position;
    } else if (settings.FormGroup == kRowAndPositionInTwo) {
        row.GroupRow = toInt(column(settings.FieldGroupRow));
        row.GroupPosition = toInt(column(settings.FieldGroupRowPosition));
    }
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField &field = fields.GetAt(i);
        const ColumnPosition position = settings.GetFieldColumn(field.name);
        if (!fieldIsRead(position))
            continue;
        CString text = column(position);
        if (settings.FieldLineBreak != 0)
            text.Replace(CString(settings.FieldLineBreak), CString(u"\r\n"));
        // A column that is read but empty still gets an entry, with an empty Variant, which keeps
        // it apart from a field without a column, which gets none.
        row.Values.Set(field.id, text.IsEmpty() ? Variant() : ConvertDetailValue(Variant(text), field.type));
    }
    return row;
}

} // namespace

RowAndPosition ParseRowAndPosition(const CString &text)
{
    int from = 0;
    RowAndPosition place;
    // The order of the two calls matters, because the second goes on where the first left `from`.
    // In "R2 P14" the first stops after the 2 and the second skips " P" to read 14.
    place.Row = takeNumber(text, from);
    place.Position = takeNumber(text, from);
    return place;
}

DetailsImportRow ReadDelimitedImportRow(const DetailsImportSettings &settings, const CDetailsFields &fields,
                                        const CString &line)
{
    const char16_t separator = settings.FieldDelimitedTab ? kTab : settings.FieldDelimiter;
    const std::vector<CString> cut = SplitCsvFields(line, separator);
    const auto column = [&cut](const ColumnPosition &position) {
        // No 3 takes cut[2]. An unmapped column (No 0) or one past the end of a short line gives
        // empty text.
        return position.No >= 1 && size_t(position.No) <= cut.size() ? cut[size_t(position.No - 1)] : CString();
    };
    return readRow(settings, fields, column, [](const ColumnPosition &position) { return position.No > 0; });
}

DetailsImportRow ReadFixedImportRow(const DetailsImportSettings &settings, const CDetailsFields &fields,
                                    const CString &line)
{
    const auto column = [&line](const ColumnPosition &position) {
        return MidTrimmed(line, position.From - 1, position.To);
    };
    const auto fieldIsRead = [](const ColumnPosition &position) {
        // This test guards the subject fields alone; readRow fetches the fixed columns, such as
        // the image and the folder, without it.
        return position.From > 0 && position.To > 0 && position.From < position.To;
    };
    return readRow(settings, fields, column, fieldIsRead);
}
