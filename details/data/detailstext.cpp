#include "details/data/detailstext.h"

#include "controls/grid/gridcell.h"
#include "foundation/text/datetext.h"
#include "platform/text/olecurrency.h"
#include "platform/ui/messagebox.h"

#include <QDate>
#include <QLocale>

namespace {

constexpr char16_t kSeparator = u';';
constexpr char16_t kQuote = u'"';
constexpr WORD kDecember = 12;
constexpr WORD kLastDayOfDecember = 31;

bool needsQuotes(const CString &tag)
{
    return tag.IsEmpty() || tag.Find(kSeparator) >= 0 || tag.Find(kQuote) >= 0;
}

// The kind of value a typed cell takes, as the refusal names it. A date comes with an example in
// the user's short date format: the last day of the year, whose day above 12 shows the order of
// day and month.
CString kindOf(int type)
{
    switch (type) {
    case GVT_INTEGER:
        return CString("a whole number");
    case GVT_DECIMAL:
        return CString("a number");
    case GVT_DATE: {
        SYSTEMTIME lastDay{};
        lastDay.wYear = WORD(QDate::currentDate().year());
        lastDay.wMonth = kDecember;
        lastDay.wDay = kLastDayOfDecember;
        DATE date = 0;
        SystemTimeToDateChecked(date, lastDay);
        return CString("a date such as ") + FormatShortDateNumericText(date);
    }
    case GVT_CURRENCY:
        return CString("an amount of money");
    default:
        return CString("a text");
    }
}

} // namespace

CString JoinTagText(const TagSet &tags)
{
    QStringList fields;
    for (const CString &tag : tags) {
        QString field = tag.qstring();
        if (needsQuotes(tag))
            field = QString(QChar(kQuote)) + field.replace(QChar(kQuote), QStringLiteral("\"\"")) + QChar(kQuote);
        fields << field;
    }
    return CString(fields.join(QChar(kSeparator)));
}

TagSet SplitTagText(const CString &text)
{
    const QString line = text.qstring();
    const int n = line.size();
    TagSet tags;
    int pos = 0;
    while (pos < n) {
        QString field;
        if (line[pos] == kQuote) {
            // The field closes at the next quote followed by ";" or the end, a doubled quote
            // standing for one; failing that at the last single quote, failing that at the end.
            int close = -1;
            int lastQuote = -1;
            for (int i = pos + 1; i < n && close < 0; ++i) {
                if (line[i] != kQuote)
                    continue;
                if (i + 1 < n && line[i + 1] == kQuote)
                    ++i;
                else if (i + 1 == n || line[i + 1] == kSeparator)
                    close = i;
                else
                    lastQuote = i;
            }
            if (close < 0)
                close = lastQuote >= 0 ? lastQuote : n;
            field = line.mid(pos + 1, close - pos - 1).replace(QStringLiteral("\"\""), QString(QChar(kQuote)));
            // As in a CSV line, text after the closing quote belongs to the field up to the next ";".
            int end = close < n ? line.indexOf(QChar(kSeparator), close + 1) : n;
            if (end < 0)
                end = n;
            if (close < n)
                field += line.mid(close + 1, end - close - 1);
            pos = end + 1;
        } else {
            int end = line.indexOf(QChar(kSeparator), pos);
            if (end < 0)
                end = n;
            field = line.mid(pos, end - pos);
            pos = end + 1;
        }
        tags.insert(CString(field));
    }
    return tags;
}

CString CompactPathText(const CString &path)
{
    if (path.IsEmpty())
        return CString("...");
    const QString whole = path.qstring();
    int cut = -1;
    for (QChar c : {QChar('/'), QChar(':'), QChar('\\')})
        cut = std::max(cut, whole.lastIndexOf(c));
    const QString name = whole.mid(cut + 1);
    return CString(name == whole ? name : QStringLiteral("...\\") + name);
}

bool TypedTextReadsWhole(int type, const CString &text)
{
    const QString typed = FromStoredText(text).qstring().trimmed();
    if (typed.isEmpty())
        return true;
    bool ok = false;
    switch (type) {
    case GVT_INTEGER:
        typed.toInt(&ok);
        return ok;
    case GVT_DECIMAL:
        QLocale::c().toDouble(typed, &ok);
        return ok;
    case GVT_DATE:
        return ParseDateText(CString(typed)).has_value();
    case GVT_CURRENCY:
        return COleCurrency{Variant(CString(typed))}.IsValid();
    default:
        return true;
    }
}

bool CheckTypedText(int type, const CString &text, const CString &fieldName)
{
    if (TypedTextReadsWhole(type, text))
        return true;
    CString message;
    message.Format(u"\"%s\" cannot be stored in the field \"%s\": it takes %s.", FromStoredText(text).GetString(),
                   fieldName.GetString(), kindOf(type).GetString());
    ui::AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return false;
}
