/*
 * Converts pre-order items between their list form, their options form and the options text, and
 * stores item lists in an archive. The key name table ties the forms together: a part's position
 * in a "%" key selects its name in the options, and the reverse. The archive code keeps options as
 * text, so WritePreOrderItems relies on FormatPreOrderItem and ReadPreOrderItems on
 * ParsePreOrderItem, and the two text functions must stay inverse to each other.
 */
#include "model/orders/preorderitems.h"

#include "foundation/text/texthelpers.h"

#include <QStringList>
#include <algorithm>

namespace {

// The line of each reader's schema check, as the job file store reports it.
constexpr int kItemListSchemaLine = 788;

// The key names of the parts of each selection type, part 0 first.
std::vector<const char *> keyNames(LONG type)
{
    switch (type) {
    case PreOrderSelection::Portrait:
        // The blank name holds the place of part 0, the pack layout, so that the other names keep
        // their key positions. The layout has no option of its own; ConvertPreOrderItemsToOptions
        // can use it as the package code.
        return {"", "item-key", "pose", "view"};
    case PreOrderSelection::Composite:
    case PreOrderSelection::Group:
        return {"subtype", "version"};
    default:
        return {};
    }
}

} // namespace

CString PreOrderOptionTag(LONG type)
{
    switch (type) {
    case PreOrderSelection::Portrait:
        return "portrait";
    case PreOrderSelection::Composite:
        return "composite";
    case PreOrderSelection::Group:
        return "group";
    default:
        return {};
    }
}

CString PreOrderOptionKeyName(LONG type, int part)
{
    const std::vector<const char *> names = keyNames(type);
    return part >= 0 && part < int(names.size()) ? CString(names[part]) : CString();
}

CString FormatPreOrderItem(const PreOrderItem &item)
{
    CString text;
    for (const auto &[tag, values] : item.Options) {
        // A tag with no values leaves no trace in the text, so WritePreOrderItems does not choose
        // version 2 because of it.
        if (values.empty())
            continue;
        text += "<" + tag + ">";
        bool first = true;
        for (const auto &[key, value] : values) {
            // The XML escaping must come before the comma replacement, or the "&" of "&comma;"
            // would itself be escaped. "a,b&c" becomes "a&comma;b&amp;c", so a comma left in the
            // text can only separate pairs.
            CString escaped = EscapeXml(value);
            escaped.Replace(u",", u"&comma;");
            text += (first ? CString() : CString(",")) + key + "=" + escaped;
            first = false;
        }
        text += "</" + tag + ">";
    }
    return text;
}

PreOrderItem ParsePreOrderItem(const CString &packageCode, const CString &auxText, const CString &optionsText,
                               SHORT copies)
{
    PreOrderItem item;
    item.PackageCode = packageCode;
    item.AuxText = auxText;
    item.Copies = copies;
    CString text = optionsText;
    while (!text.IsEmpty()) {
        text.TrimLeft(u" \t\n\r");
        text.TrimLeft(u'<');
        const int tagEnd = text.Find(u'>');
        const CString tag = tagEnd < 0 ? text : text.Left(tagEnd);
        text = tagEnd < 0 ? CString() : text.Mid(tagEnd);
        text.TrimLeft(u'>');
        const CString closing = "</" + tag + ">";
        const int close = text.Find(closing);
        // Text without any tag also ends here: it is all taken as the tag name, nothing remains to
        // search, and no closing tag is found.
        if (close < 0)
            break;
        CString content = text.Left(close);
        text = text.Mid(close + closing.GetLength());
        while (!content.IsEmpty()) {
            CString value = NextCsvField(content, u',');
            // Cutting the key off leaves the rest of the pair in `value`: "pose=2" gives key
            // "pose" and value "2".
            const CString key = NextCsvField(value, u'=');
            // "&comma;" first: a value that held the text "&comma;" was written as "&amp;comma;".
            value.Replace(u"&comma;", u",");
            item.Options[tag][key] = UnescapeXml(value);
        }
    }
    return item;
}

CString DescribeOptions(const CString &optionsText)
{
    CString result;
    for (int open = optionsText.Find(u'<'); open >= 0;) {
        const int end = optionsText.Find(u'>', open);
        if (end < 0)
            break;
        const CString name = optionsText.Mid(open + 1, end - open - 1);
        if (name.IsEmpty())
            break;
        const CString closing = "</" + name + ">";
        const int close = optionsText.Find(closing, end + 1);
        if (close < 0)
            break;
        CString value = optionsText.Mid(end + 1, close - end - 1);
        value.Replace(CString("&comma;"), CString(","));
        // The test is on the text so far, so empty values at the start add no separator.
        // "<portrait>pose=2</portrait><group>subtype=3</group>" gives "pose=2; subtype=3".
        if (!result.IsEmpty())
            result += "; ";
        result += value;
        open = optionsText.Find(u'<', close + closing.GetLength());
    }
    return result;
}

CString GetPreOrderOptionsKeyText(const PreOrderItem &item, LONG type)
{
    const auto options = item.Options.find(PreOrderOptionTag(type));
    if (options == item.Options.end())
        return {};
    const std::vector<const char *> names = keyNames(type);
    CString key;
    // Counts the "%" already written, so that skipped parts still get theirs once a later part has
    // a value. With item-key 12 and view 3, part 1 adds one "%" and part 3 two more, giving
    // "%12%%3". Trailing empty parts add none.
    int separators = 0;
    for (int part = 0; part < int(names.size()); ++part) {
        const auto value = options->second.find(names[part]);
        if (!*names[part] || value == options->second.end() || value->second.IsEmpty())
            continue;
        for (; separators < part; ++separators)
            key += u'%';
        key += value->second;
    }
    return key;
}

CString GetPreOrderSelectionKeyPart(const PreOrderSelection &selection, int part)
{
    if (part == -1)
        return selection.Key;
    const QStringList parts = selection.Key.qstring().split(QLatin1Char('%'));
    return part >= 0 && part < parts.size() ? CString(parts.at(part)) : CString();
}

std::vector<std::pair<CString, CString>> SplitPreOrderSelectionKey(LONG type, const CString &key)
{
    std::vector<std::pair<CString, CString>> pairs;
    CString text = key;
    // `part` advances over empty parts too, which keeps names and positions in step: the portrait
    // key "%12%2" gives item-key 12 and pose 2.
    for (int part = 0; !text.IsEmpty(); ++part) {
        const CString value = NextCsvField(text, u'%');
        const CString name = PreOrderOptionKeyName(type, part);
        if (!name.IsEmpty() && !value.IsEmpty())
            pairs.emplace_back(name, value);
    }
    return pairs;
}

PreOrderItemList ConvertPreOrderItemsToOptions(const PreOrderItemList &items)
{
    PreOrderItemList converted;
    for (const PreOrderItem &item : items) {
        // The trip through the text yields a fresh item without selections and drops tags that
        // hold no values.
        PreOrderItem options = ParsePreOrderItem(item.PackageCode, item.AuxText, FormatPreOrderItem(item), item.Copies);
        for (const PreOrderSelection &selection : item.Selections) {
            // Indexing creates the tag's map when it is missing, which is why an empty one is
            // erased below. `values` must not be used after that erase.
            auto &values = options.Options[PreOrderOptionTag(selection.Type)];
            // emplace keeps the first value for a name, so several selections of one type merge.
            // Portraits "%12%2" and "%13%%3" give item-key 12, pose 2 and view 3.
            for (const auto &[name, part] : SplitPreOrderSelectionKey(selection.Type, selection.Key))
                values.emplace(name, part);
            if (values.empty())
                options.Options.erase(PreOrderOptionTag(selection.Type));
            if (selection.Type == PreOrderSelection::Portrait && options.PackageCode.IsEmpty()) {
                CString key = selection.Key;
                options.PackageCode = NextCsvField(key, u'%');
            }
            // The last selection with a count other than 1 decides: counts 3, 2, 1 leave 2 copies.
            if (selection.Copies != 1)
                options.Copies = SHORT(selection.Copies);
        }
        converted.append(options);
    }
    return converted;
}

void ReadPreOrderItems(Archive &ar, PreOrderItemList &items)
{
    items.clear();
    // The version is the high byte of the schema word, so 0x0200 gives 2.
    const int version = ar.ReadKnownSchema(2, "preorder", kItemListSchemaLine) >> 8;
    LONG count = 0;
    // Counting down to zero means that a zero or negative count reads no items.
    for (ar.ReadInt32(count); count > 0; --count) {
        CString packageCode;
        ar.ReadString(packageCode);
        PreOrderItem item;
        item.PackageCode = packageCode;
        if (version == 2) {
            CString auxText, optionsText;
            SHORT copies = 1;
            ar.ReadString(auxText);
            ar.ReadString(optionsText);
            ar.ReadWord(copies);
            // This replaces the whole item, so it has to happen before the selections are read and
            // appended.
            item = ParsePreOrderItem(packageCode, auxText, optionsText, copies);
        }
        LONG selections = 0;
        for (ar.ReadInt32(selections); selections > 0; --selections) {
            PreOrderSelection selection;
            ar.ReadInt32(selection.Type);
            ar.ReadString(selection.Key);
            ar.ReadInt32(selection.Copies);
            item.Selections.append(selection);
        }
        items.append(item);
    }
}

void WritePreOrderItems(Archive &ar, const PreOrderItemList &items)
{
    // One version covers the whole list, so a single item with 2 copies makes every item carry the
    // extra fields.
    const bool version2 = std::any_of(items.cbegin(), items.cend(), [](const PreOrderItem &item) {
        return !item.AuxText.IsEmpty() || item.Copies > 1 || !FormatPreOrderItem(item).IsEmpty();
    });
    ar.WriteSchema(version2 ? 0x0200 : 0x0100);
    ar.WriteDword(LONG(items.size()));
    for (const PreOrderItem &item : items) {
        ar.WriteString(item.PackageCode);
        // These three fields must keep the order in which ReadPreOrderItems takes them, between
        // the package code and the selection count, since nothing in the record marks where a
        // field begins.
        if (version2) {
            ar.WriteString(item.AuxText);
            ar.WriteString(FormatPreOrderItem(item));
            ar.WriteWord(item.Copies);
        }
        ar.WriteDword(LONG(item.Selections.size()));
        for (const PreOrderSelection &selection : item.Selections) {
            ar.WriteDword(selection.Type);
            ar.WriteString(selection.Key);
            ar.WriteDword(selection.Copies);
        }
    }
}
