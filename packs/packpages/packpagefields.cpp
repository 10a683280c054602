/*
 * Builds the byte sequences that pack page identities start from, and parses or formats the small
 * texts the page lookups need. The functions keep no state: each works only on its arguments, so a
 * page can call them in any order. The feeding functions write straight into the caller's feed,
 * which makes their order and separators part of the identity itself.
 */
#include "packs/packpages/packpagefields.h"

#include "foundation/text/pathtexts.h"
#include "foundation/text/texthelpers.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <initializer_list>
#include <utility>

namespace {

constexpr uint8_t kFieldSeparator = ',';
constexpr int kDigestBytes = 16;
constexpr char16_t kListSeparator = u'\t';

} // namespace

void FeedPackPageBase(DigestFeed &feed, const CObjectID &owner, const CString &layoutKey, const CString &plateKey,
                      int32_t variant)
{
    // The type has a fixed width of four bytes, so the id can follow it without a separator; the
    // texts vary in length and need the comma to mark where they end.
    feed.Int32(int32_t(owner.type));
    feed.Text(owner.id);
    feed.Bytes(&kFieldSeparator, 1);
    feed.Text(layoutKey);
    feed.Bytes(&kFieldSeparator, 1);
    feed.Text(plateKey);
    feed.Bytes(&kFieldSeparator, 1);
    feed.Int32(variant);
    feed.Bytes(&kFieldSeparator, 1);
}

void FeedPackPageTexts(DigestFeed &feed, std::initializer_list<std::reference_wrapper<const CString>> texts)
{
    for (const CString &text : texts) {
        feed.Text(text);
        feed.Bytes(&kFieldSeparator, 1);
    }
}

std::vector<CString> SplitHoleList(const CString &list)
{
    std::vector<CString> fields;
    CString rest = list;
    // TakeDelimitedField shortens rest on each pass, which is what ends the loop. A list of "a",
    // two tabs and " b " gives "a" and "b": the empty field between the tabs is dropped.
    while (!rest.IsEmpty()) {
        const CString field = TrimSpaces(TakeDelimitedField(rest, kListSeparator));
        if (!field.IsEmpty())
            fields.push_back(field);
    }
    return fields;
}

CString PageDigestText(const uint8_t digest[16])
{
    // The swaps work on a copy because the digest belongs to the caller. Bytes 00 11 22 33 44 55
    // 66 77 print as 33221100 5544 7766, and the last eight bytes keep their order.
    uint8_t guid[kDigestBytes];
    std::memcpy(guid, digest, kDigestBytes);
    // The first three fields of a GUID are little-endian numbers: their bytes print reversed.
    std::swap(guid[0], guid[3]);
    std::swap(guid[1], guid[2]);
    std::swap(guid[4], guid[5]);
    std::swap(guid[6], guid[7]);
    return CString(
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(guid), kDigestBytes).toHex().toUpper()));
}

CString CodeAndNameText(const CString &code, const CString &name)
{
    CString text;
    if (!code.IsEmpty())
        text = u"[" + code + u"]";
    // The blank is added only after a code: "A1" and "Smith" give "[A1] Smith", while "Smith"
    // alone stays as it is.
    if (!name.IsEmpty())
        text += text.IsEmpty() ? name : u" " + name;
    return text;
}

bool OrderSetFieldName(const CString &field, CString &setName)
{
    const QString &text = field.qstring();
    static const QString prefix = QStringLiteral("order(");
    if (!text.startsWith(prefix, Qt::CaseSensitive))
        return false;
    // The search starts after the prefix and stops at the first ")", so "order(a)b" gives "a", and
    // "order()" succeeds with an empty name.
    const int close = text.indexOf(u')', prefix.size());
    if (close < 0)
        return false;
    setName = CString(text.mid(prefix.size(), close - prefix.size()));
    return true;
}

bool CustomerFieldValue(const CCustomer &customer, const CString &name, CString &value)
{
    // The table points into this customer's members, so it is built anew on each call and must not
    // become static.
    const std::initializer_list<std::pair<const char16_t *, const CString *>> fields = {
        {u"key", &customer.CustomerKey},
        {u"firstname", &customer.Firstname},
        {u"lastname", &customer.Lastname},
        {u"username", &customer.Username},
        {u"city", &customer.City},
        {u"state", &customer.State},
        {u"postal", &customer.Postal},
        {u"postcode", &customer.Postal},
        {u"zipcode", &customer.Postal},
        {u"country", &customer.Country},
        {u"countrycode", &customer.CountryCode},
        {u"email", &customer.Email},
        {u"phone", &customer.Phone},
        {u"mobile", &customer.Phone},
        {u"cell", &customer.Phone},
    };
    // The address is handled apart from the table because its text is changed on the way out; the
    // customer's own text keeps its line feeds.
    if (name.CompareNoCase(u"address") == 0) {
        value = customer.Address;
        value.Replace(u'\n', u'\r');
        return true;
    }
    for (const auto &[field, text] : fields) {
        if (name.CompareNoCase(field) == 0) {
            value = *text;
            return true;
        }
    }
    return false;
}

CCutMarks MergeCutMarks(const CCutMarks &layout, const CCutMarks &children)
{
    CCutMarks merged = layout;
    merged.Marks.insert(merged.Marks.end(), children.Marks.begin(), children.Marks.end());
    // The offset decides first, and the flags only order marks at the same offset. std::sort is
    // not stable, so marks equal in all three have no fixed order among themselves.
    std::sort(merged.Marks.begin(), merged.Marks.end(), [](const CCutMark &a, const CCutMark &b) {
        return std::tie(a.Offset, a.Hard, a.PieceFlag) < std::tie(b.Offset, b.Hard, b.PieceFlag);
    });
    return merged;
}

bool FileBesideLayout(const CString &layoutSource, const CString &name, CString &path)
{
    static const QString besidePrefix = QStringLiteral(".\\");
    if (layoutSource.IsEmpty() || !name.qstring().startsWith(besidePrefix))
        return false;
    QString file = name.qstring().mid(besidePrefix.size());
    file.replace(u'\\', u'/');
    QString folder = GetDirectory(layoutSource).qstring();
    // The slash is added only when the folder text lacks one, so a root folder does not get two.
    // The name ".\img\logo.png" adds "img/logo.png" to the folder.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    path = CString(folder + file);
    return true;
}

CString FormatBase32(uint32_t number)
{
    constexpr uint32_t kBase = 32;
    constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    std::string text;
    // Digits come out lowest first and are put in front: 1000 leaves remainder 8 and quotient 31,
    // which gives "V8". Zero never enters the loop.
    for (; number != 0; number /= kBase)
        text.insert(text.begin(), kDigits[number % kBase]);
    return CString(text.c_str());
}
