/*
 * Turns one text line into the values that place a subject. The two readers differ only in how
 * they cut a column out of the line: each passes a lambda for that to one shared routine, which
 * decides which columns to ask for.
 */
#include "document/importexport/groupnamesline.h"

#include "document/importexport/detailsimportrow.h"
#include "foundation/text/texthelpers.h"
#include "platform/text/wconv.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr char16_t kTab = u'\t';

using ColumnReader = std::function<CString(const ColumnPosition &)>;

GroupNameLine readLine(const GroupNamesImportSettings &settings, const ColumnReader &column)
{
    GroupNameLine line;
    line.SubjectText = column(settings.FieldItem);
    // With FormNone neither branch runs, so row and position stay 0, which GroupNamesPlacer::Place
    // turns down.
    if (settings.FormGroup == GroupNamesImportSettings::FormOneField) {
        const RowAndPosition place = ParseRowAndPosition(column(settings.FieldRowAndPosition));
        line.Row = place.Row;
        line.Position = place.Position;
    } else if (settings.FormGroup == GroupNamesImportSettings::FormTwoFields) {
        line.Row = _wtoi(column(settings.FieldRow).GetString());
        line.Position = _wtoi(column(settings.FieldRowPosition).GetString());
    }
    line.FolderName = column(settings.FieldNamed);
    line.RowName = column(settings.FieldRowName);
    return line;
}

} // namespace

GroupNameLine ReadDelimitedGroupNameLine(const GroupNamesImportSettings &settings, const CString &line)
{
    const char16_t separator = settings.FieldDelimitedTab ? kTab : settings.FieldDelimiter;
    const std::vector<CString> cut = SplitCsvFields(line, separator);
    return readLine(settings, [&cut](const ColumnPosition &position) {
        // The test against 1 comes before the cast, since 0 or a negative number would turn into a
        // huge index.
        return position.No >= 1 && size_t(position.No) <= cut.size() ? cut[size_t(position.No - 1)] : CString();
    });
}

GroupNameLine ReadFixedGroupNameLine(const GroupNamesImportSettings &settings, const CString &line)
{
    return readLine(settings, [&line](const ColumnPosition &position) {
        const int length = line.GetLength();
        const int from = std::clamp(position.From - 1, 0, length);
        // The lower bound is the start, so a reversed range gives an empty text, not a negative
        // length. From 3 to 5 in a line of four characters gives 2 and 4, its last two.
        const int to = std::clamp(position.To, from, length);
        CString text = line.Mid(from, to - from);
        text.TrimRight(u' ');
        return text;
    });
}
