/*
 * Keeps one set of row-naming rules for the whole program in QSettings, with a copy in memory, and
 * puts captions made from such rules on a group's rows. Read fills the copy once and answers from
 * it afterwards. Write goes through the same field table with the same filter and keys, so what it
 * stores is what a later first Read finds.
 */
#include "groups/names/groupnamesrownames.h"

#include "document/document.h"
#include "foundation/constants.h"

#include <QSettings>

#include <optional>

namespace {

// Present from the first read to the end of the program.
std::optional<RowNamesSettings> &cache()
{
    static std::optional<RowNamesSettings> rules;
    return rules;
}

// Compares member pointers, so the test does not depend on the text of a field's name.
bool isStored(const RowNamesField &field)
{
    return field.flag != &RowNamesSettings::On && field.text != &RowNamesSettings::Delimiter;
}

QString keyOf(const RowNamesField &field)
{
    return kGroupNamesRowNamesSettingsKey.arg(QString::fromUtf16(field.name));
}

// What the settings can hold of the rules: always on, never a delimiter.
RowNamesSettings storable(RowNamesSettings settings)
{
    settings.On = true;
    settings.Delimiter.clear();
    return settings;
}

} // namespace

RowNamesSettings GroupNamesRowNames::Read()
{
    if (!cache()) {
        const QSettings store;
        RowNamesSettings read;
        for (const RowNamesField &field : kRowNamesFields) {
            if (!isStored(field))
                continue;
            // A key that was never written reads as 0, false or an empty string.
            const QVariant value = store.value(keyOf(field));
            if (field.flag)
                read.*field.flag = value.toInt() != 0;
            else if (field.number)
                read.*field.number = value.toInt();
            else
                read.*field.text = value.toString();
        }
        cache() = storable(read);
    }
    return *cache();
}

void GroupNamesRowNames::Write(const RowNamesSettings &settings)
{
    QSettings store;
    for (const RowNamesField &field : kRowNamesFields) {
        if (!isStored(field))
            continue;
        if (field.flag)
            store.setValue(keyOf(field), settings.*field.flag ? 1 : 0);
        else if (field.number)
            store.setValue(keyOf(field), settings.*field.number);
        else
            store.setValue(keyOf(field), settings.*field.text);
    }
    // Before the first read there is no copy to update; Read then loads what was just stored.
    if (cache())
        cache() = storable(settings);
}

bool ApplyRowNames(CTheDocument &document, const CString &groupId, RowNames &rules)
{
    CGroupNames rows = document.GetGroupPageNames(groupId);
    if (rows.IsEmpty())
        return false;
    const QStringList captions = rules.MakeRowNames(int(rows.GetRowCount()));
    // Rules that are off make no captions; a caption missing for a row would name it nothing.
    if (captions.size() < int(rows.GetRowCount()))
        return false;
    // The captions go on a local set of rows, and the group is stored once after the last of them.
    for (UINT r = 0; r < rows.GetRowCount(); ++r)
        rows.SetRowDescription(r, CString(captions[int(r)]));
    document.SetGroupPageRow(groupId, rows);
    return true;
}
