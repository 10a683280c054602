#include "model/orders/preordercodes.h"

#include "foundation/text/texthelpers.h"

#include <QChar>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

namespace {

// The "$" defaults: (selection type, key part) -> value, applied in this order to every new item.
// Only the main thread parses order codes.
std::map<std::pair<LONG, int>, CString> &defaults()
{
    static std::map<std::pair<LONG, int>, CString> values;
    return values;
}

// The integer at the front of a text as C's atol reads it: leading white space, an optional sign,
// then decimal digits up to the first other character; 0 without digits. Saturates far beyond
// every range the callers accept.
long long leadingInteger(const CString &text)
{
    const QString &s = text.qstring();
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        negative = s.at(i++) == u'-';
    long long value = 0;
    for (; i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9'; ++i)
        value = value < (1LL << 40) ? value * 10 + (s.at(i).unicode() - u'0') : value;
    return negative ? -value : value;
}

LONG selectionType(char16_t letter)
{
    switch (QChar(letter).toUpper().unicode()) {
    case u'P':
        return PreOrderSelection::Portrait;
    case u'C':
        return PreOrderSelection::Composite;
    case u'G':
        return PreOrderSelection::Group;
    default:
        return -1;
    }
}

// The key with part `part` set to `value`: earlier parts stay (missing ones empty), later ones
// follow; an empty value with nothing after it ends the key with the earlier parts.
CString withKeyPart(const CString &key, int part, const CString &value)
{
    QStringList parts = key.qstring().split(QLatin1Char('%'));
    while (parts.size() <= part)
        parts.append(QString());
    parts[part] = value.qstring();
    if (value.IsEmpty() && parts.size() == part + 1)
        parts.removeLast();
    return CString(parts.join(QLatin1Char('%')));
}

// Part 1 of every selection of the type set to the value where it is empty, or cleared when the
// value is empty; when no item has such a selection, each item gets one first. True when a key
// changed.
bool setSecondKeyParts(PreOrderItemList &items, LONG type, const CString &value)
{
    bool found = false;
    for (const PreOrderItem &item : items)
        for (const PreOrderSelection &selection : item.Selections)
            found = found || selection.Type == type;
    bool changed = false;
    for (PreOrderItem &item : items) {
        if (!found)
            item.Selections.append(PreOrderSelection{type, CString(), 1});
        for (PreOrderSelection &selection : item.Selections) {
            if (selection.Type != type)
                continue;
            if (!value.IsEmpty() && !GetPreOrderSelectionKeyPart(selection, 1).IsEmpty())
                continue;
            const CString key = withKeyPart(selection.Key, 1, value);
            changed = changed || key != selection.Key;
            selection.Key = key;
        }
    }
    return changed;
}

// "%letters%value": the letters P, C and G (either case) name the selection types whose key part 1
// (the portrait's item key, the composite's or group's version) takes the value.
bool applyPercentCode(PreOrderItemList &items, const CString &text, bool optionsForm)
{
    CString rest = text.Mid(1);
    const int end = rest.Find(u'%');
    const CString letters = (end < 0 ? rest : rest.Left(end)).MakeUpper();
    const CString value = end < 0 ? CString() : rest.Mid(end + 1);
    bool result = false;
    for (const char16_t letter : {u'P', u'C', u'G'}) {
        if (letters.Find(letter) < 0)
            continue;
        if (optionsForm) {
            const bool applied = ParsePreOrderCodes(items, CString("+/") + CString(letter) + "2" + value, true);
            result = result || applied;
        } else {
            const bool changed = setSecondKeyParts(items, selectionType(letter), value);
            result = result || changed;
        }
    }
    return result;
}

// Reads one package segment with its selections off the front of `text` into `item`; false when
// the segment is invalid.
bool takeItem(CString &text, PreOrderItem &item, bool optionsForm)
{
    const int slash = text.Find(u'/');
    CString segment = slash < 0 ? text : text.Left(slash);
    text = slash < 0 ? CString() : text.Mid(slash);
    const bool hasDot = segment.Find(u'.') >= 0;
    item.PackageCode = NextCsvField(segment, u'.');
    const long long copies = hasDot ? leadingInteger(segment) : 0;
    if (copies < std::numeric_limits<SHORT>::min() || copies > std::numeric_limits<SHORT>::max())
        return false; // the item keeps its copies in 16 bits
    item.Copies = copies == 0 ? SHORT(1) : SHORT(copies);
    if (optionsForm && item.PackageCode.IsEmpty())
        return false;

    while (!text.IsEmpty()) {
        text = text.Mid(1); // the "/" that ended the previous part
        if (!text.IsEmpty() && text[0] == u'/') {
            text = text.Mid(1);
            return true;
        }
        const LONG type = text.IsEmpty() ? -1 : selectionType(text[0]);
        if (type < 0)
            return false;
        text = text.Mid(1);
        const int keyEnd = text.FindOneOf(CString("./"));
        const CString key = keyEnd < 0 ? text : text.Left(keyEnd);
        text = keyEnd < 0 ? CString() : text.Mid(keyEnd);
        long long selectionCopies = 1;
        if (!text.IsEmpty() && text[0] == u'.') {
            const int copiesEnd = text.Find(u'/');
            selectionCopies = leadingInteger(copiesEnd < 0 ? text.Mid(1) : text.Mid(1, copiesEnd - 1));
            text = copiesEnd < 0 ? CString() : text.Mid(copiesEnd);
            if (selectionCopies < 1 || selectionCopies > std::numeric_limits<int32_t>::max())
                return false;
        }
        if (optionsForm) {
            const std::vector<std::pair<CString, CString>> pairs = SplitPreOrderSelectionKey(type, key);
            for (const auto &[name, part] : pairs)
                item.Options[PreOrderOptionTag(type)].emplace(name, part);
        } else {
            item.Selections.append(PreOrderSelection{type, key, LONG(selectionCopies)});
        }
    }
    return true;
}

} // namespace

bool ParsePreOrderCodes(PreOrderItemList &items, const CString &text, bool optionsForm)
{
    if (text.IsEmpty())
        return true;
    if (text[0] == u'%')
        return applyPercentCode(items, text, optionsForm);
    if (text[0] == u'$')
        return SetPreOrderDefaults(text);
    if (text.GetLength() >= 2 && text[0] == u'+' && text[1] == u'/') {
        const PreOrderModifier modifier = ParsePreOrderModifier(text.Mid(2));
        if (modifier.type < 0 || items.isEmpty())
            return false;
        return ApplyPreOrderModifier(items.last(), modifier, optionsForm);
    }
    CString rest = text;
    while (!rest.IsEmpty()) {
        PreOrderItem item;
        if (!takeItem(rest, item, optionsForm))
            return false;
        for (const auto &[typePart, value] : defaults())
            ApplyPreOrderModifier(item, PreOrderModifier{typePart.first, typePart.second, value}, optionsForm);
        items.append(item);
    }
    return true;
}

bool SetPreOrderDefaults(const CString &text)
{
    if (text == "$") {
        defaults().clear();
        return true;
    }
    if (text.Left(2) != "$/")
        return false;
    const PreOrderModifier modifier = ParsePreOrderModifier(text.Mid(2));
    if (modifier.type < 0)
        return false;
    if (modifier.value.IsEmpty())
        defaults().erase({modifier.type, modifier.part});
    else
        defaults()[{modifier.type, modifier.part}] = modifier.value;
    return true;
}

void ClearPreOrderDefaults()
{
    defaults().clear();
}

bool PreOrderCodeStartsWithDollar(const CString &text)
{
    return !text.IsEmpty() && text[0] == u'$';
}

bool IsPreOrderModifierCode(const CString &text)
{
    return text.Left(2) == "+/" || (!text.IsEmpty() && text[0] == u'%');
}

PreOrderModifier ParsePreOrderModifier(const CString &text)
{
    if (text.GetLength() < 2)
        return {};
    const LONG type = selectionType(text[0]);
    const char16_t digit = text[1];
    if (type < 0 || digit < u'1' || digit > u'9')
        return {};
    return PreOrderModifier{type, int(digit - u'1'), text.Mid(2)};
}

bool ApplyPreOrderModifier(PreOrderItem &item, const PreOrderModifier &modifier, bool optionsForm)
{
    if (optionsForm) {
        const CString name = PreOrderOptionKeyName(modifier.type, modifier.part);
        if (!modifier.value.IsEmpty() && !name.IsEmpty())
            item.Options[PreOrderOptionTag(modifier.type)][name] = modifier.value;
        return true;
    }
    bool changed = false;
    for (PreOrderSelection &selection : item.Selections) {
        if (selection.Type != modifier.type)
            continue;
        selection.Key = withKeyPart(selection.Key, modifier.part, modifier.value);
        changed = true;
    }
    if (changed || item.PackageCode.IsEmpty())
        return changed;
    item.Selections.append(PreOrderSelection{modifier.type, CString(), 1});
    return ApplyPreOrderModifier(item, modifier, false);
}
