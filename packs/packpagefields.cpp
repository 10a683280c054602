/*
 * Gives the pack pages their shared text, field and hash work and keeps no state between calls. A
 * page's identity goes as bytes into an MD5 context that the caller starts and finishes, and
 * PageDigestText() turns the resulting digest into text. The byte layout is part of that identity:
 * a change of order, separator or byte order changes the digests. Lookups that return false leave
 * their output argument as it was.
 */
#include "packs/packpagefields.h"

#include "foundation/pathtexts.h"
#include "foundation/texthelpers.h"

#include <QSysInfo>
#include <QtEndian>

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

// Writes two bytes for each UTF-16 unit, with no length and no terminator, so callers add a
// separator to mark where a text ends.
void appendUnits(QByteArray &bytes, const CString &text)
{
    const QString &units = text.qstring();
    const int start = bytes.size();
    bytes.resize(start + units.size() * 2);
    // Stored UTF-16 units are already in the order the digest wants on a little-endian machine.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        std::memcpy(bytes.data() + start, units.utf16(), size_t(units.size()) * 2);
    else
        for (int i = 0; i < units.size(); ++i)
            qToLittleEndian<quint16>(units.at(i).unicode(), bytes.data() + start + 2 * i);
}

void appendInt32(QByteArray &bytes, int32_t value)
{
    uint8_t little[4];
    qToLittleEndian<quint32>(quint32(value), little);
    bytes.append(reinterpret_cast<const char *>(little), sizeof little);
}

} // namespace

void HashPackPageBase(MD5_CTX *context, const CObjectID &owner, const CString &layoutKey, const CString &plateKey,
                      int32_t variant)
{
    // One block for the hash: the identities of a whole run are taken page by page.
    QByteArray bytes;
    // The exact size: two bytes per text unit, two four-byte numbers and four commas. Texts of 3,
    // 4 and 2 units take 18 + 8 + 4 = 30 bytes.
    bytes.reserve(2 * (owner.id.GetLength() + layoutKey.GetLength() + plateKey.GetLength()) +
                  2 * int(sizeof(int32_t)) + 4);
    // The type needs no comma after it, being always four bytes long.
    appendInt32(bytes, int32_t(owner.type));
    appendUnits(bytes, owner.id);
    bytes.append(char(kFieldSeparator));
    appendUnits(bytes, layoutKey);
    bytes.append(char(kFieldSeparator));
    appendUnits(bytes, plateKey);
    bytes.append(char(kFieldSeparator));
    appendInt32(bytes, variant);
    bytes.append(char(kFieldSeparator));
    MD5Update(context, bytes.constData(), size_t(bytes.size()));
}

// The comma follows the last text as well, so a list with an empty text at its end hashes
// differently from one without it. An empty list adds no bytes and leaves the hash unchanged.
void HashPackPageTexts(MD5_CTX *context, const std::vector<CString> &texts)
{
    int size = 0;
    for (const CString &text : texts)
        size += 2 * text.GetLength() + 1;
    QByteArray bytes;
    bytes.reserve(size);
    for (const CString &text : texts) {
        appendUnits(bytes, text);
        bytes.append(char(kFieldSeparator));
    }
    MD5Update(context, bytes.constData(), size_t(bytes.size()));
}

// Each turn takes one field off the front of `rest` until nothing is left. Blank fields are
// dropped, so "A", a blank and "B" between tabs give two entries and positions in the list are not
// kept.
std::vector<CString> SplitHoleList(const CString &list)
{
    std::vector<CString> fields;
    CString rest = list;
    while (!rest.IsEmpty()) {
        const CString field = TrimSpaces(TakeDelimitedField(rest, kListSeparator));
        if (!field.IsEmpty())
            fields.push_back(field);
    }
    return fields;
}

CString PageDigestText(const uint8_t digest[16])
{
    uint8_t guid[kDigestBytes];
    // The swaps work on a copy, so the caller's digest stays as it is. Bytes 00 to 07 print as
    // 03020100 0504 0706, without the spaces, and the last eight keep their order.
    std::memcpy(guid, digest, kDigestBytes);
    // The first three fields of a GUID are little-endian numbers: their bytes print reversed.
    std::swap(guid[0], guid[3]);
    std::swap(guid[1], guid[2]);
    std::swap(guid[4], guid[5]);
    std::swap(guid[6], guid[7]);
    return CString(
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(guid), kDigestBytes).toHex().toUpper()));
}

// "A1" and "Team" give "[A1] Team". With one part empty the other stands alone without the space,
// and two empty parts give an empty text.
CString CodeAndNameText(const CString &code, const CString &name)
{
    CString text;
    if (!code.IsEmpty())
        text = u"[" + code + u"]";
    if (!name.IsEmpty())
        text += text.IsEmpty() ? name : u" " + name;
    return text;
}

// "order(Prints)" gives "Prints". The prefix must match in case, the name ends at the first
// closing bracket, and whatever follows is ignored; "order()" succeeds with an empty name.
bool OrderSetFieldName(const CString &field, CString &setName)
{
    const QString &text = field.qstring();
    static const QString prefix = QStringLiteral("order(");
    if (!text.startsWith(prefix, Qt::CaseSensitive))
        return false;
    const int close = text.indexOf(u')', prefix.size());
    if (close < 0)
        return false;
    setName = CString(text.mid(prefix.size(), close - prefix.size()));
    return true;
}

bool CustomerFieldValue(const CCustomer &customer, const CString &name, CString &value)
{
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
    // Kept out of the table because its line breaks are changed to carriage returns, which is done
    // in `value` so that the customer's own address stays unchanged.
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

// Everything but the marks comes from the layout. The joined marks are sorted by offset, then by
// the two flags, and equal marks are all kept.
CCutMarks MergeCutMarks(const CCutMarks &layout, const CCutMarks &children)
{
    CCutMarks merged = layout;
    merged.Marks.insert(merged.Marks.end(), children.Marks.begin(), children.Marks.end());
    std::sort(merged.Marks.begin(), merged.Marks.end(), [](const CCutMark &a, const CCutMark &b) {
        return std::tie(a.Offset, a.Hard, a.PieceFlag) < std::tie(b.Offset, b.Hard, b.PieceFlag);
    });
    return merged;
}

// For a layout in the folder "packs", ".\art\a.png" becomes "packs/art/a.png". Whether the file
// exists is not checked.
bool FileBesideLayout(const CString &layoutSource, const CString &name, CString &path)
{
    static const QString besidePrefix = QStringLiteral(".\\");
    if (layoutSource.IsEmpty() || !name.qstring().startsWith(besidePrefix))
        return false;
    QString file = name.qstring().mid(besidePrefix.size());
    file.replace(u'\\', u'/');
    QString folder = GetDirectory(layoutSource).qstring();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    path = CString(folder + file);
    return true;
}

// Remainders come lowest digit first, so each is put in front: 1000 gives 8, then 31, and reads
// "V8". Zero never enters the loop and gives an empty text.
CString FormatBase32(uint32_t number)
{
    constexpr uint32_t kBase = 32;
    constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    std::string text;
    for (; number != 0; number /= kBase)
        text.insert(text.begin(), kDigits[number % kBase]);
    return CString(text.c_str());
}
