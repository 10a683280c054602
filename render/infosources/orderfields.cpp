/*
 * Turns order data into the texts that templates show, and reads the short notations that
 * templates write. The list builders gather keys from the images, ask the document for the text of
 * each key and join the distinct results. The other functions are small text helpers and a lookup
 * from an order item's target to its home folder. No state is kept between calls.
 */
#include "render/infosources/orderfields.h"

#include "document/document.h"
#include "foundation/text/texthelpers.h"

#include <QString>

namespace infosource {

namespace {

// The images' keys without repeats, each turned into a text, as a list.
template <class KeyOf, class TextOf> CString keyTexts(const COrderComponentImages &images, KeyOf keyOf, TextOf textOf)
{
    // The first set saves asking the document twice for one key; the second merges different keys
    // that lead to the same text.
    std::set<CString> keys;
    for (const COrderComponentImage &image : images)
        keys.insert(keyOf(image));
    std::set<CString> texts;
    for (const CString &key : keys)
        texts.insert(textOf(key));
    return JoinedList(texts);
}

} // namespace

int ContextItemIndex(const CString &text)
{
    if (text.IsEmpty())
        return 0;
    QString number = text.qstring();
    if (number.startsWith(u'#'))
        number.remove(0, 1);
    bool whole = false;
    const int position = number.trimmed().toInt(&whole, 10);
    // "#3" gives 2, while "0" and "abc" give -1, so callers must test the sign before they index.
    return (whole ? position : 0) - 1;
}

void SplitQualifiedName(const CString &name, CString &first, CString &second)
{
    CString rest = name;
    // The first call takes its field off the rest, so the order of these two calls matters. A
    // third field, as in "a:b:c", is dropped.
    first = NextCsvField(rest, u':');
    second = NextCsvField(rest, u':');
}

CString JoinedList(const std::set<CString> &texts)
{
    CString list;
    for (const CString &text : texts) {
        // Addresses are compared, so only the set's first element goes without a separator.
        if (&text != &*texts.begin())
            list += CString(u"; ");
        list += text;
    }
    return list;
}

CString LinesJoined(const CString &text, const CString &separator)
{
    CString joined = text;
    joined.Replace(CString(u"\n"), separator);
    return joined;
}

CString FullName(const CString &first, const CString &last)
{
    return first + CString(u" ") + last;
}

CString ImageNamesList(CTheDocument &document, const COrderComponentImages &images)
{
    return keyTexts(
        images, [](const COrderComponentImage &image) { return image.imageKey; },
        [&](const CString &key) { return document.GetImageFileName(document.FindImageByKey(key), false); });
}

CString BackgroundCodesList(CTheDocument &document, const COrderComponentImages &images)
{
    return keyTexts(
        images, [](const COrderComponentImage &image) { return image.backgroundKey; },
        [&](const CString &key) { return document.GetBackgroundCode(document.FindBackgroundByKey(key)); });
}

CString TargetHomeFolder(CTheDocument &document, LONG targetType, const CString &targetKey)
{
    if (targetType == kSubjectTarget)
        return document.GetItemHomeFolder(document.FindItemByKey(targetKey));
    if (targetType == kFamilyTarget)
        return document.GetFamilyHomeFolder(document.FindFamilyByKey(targetKey));
    return CString();
}

} // namespace infosource
