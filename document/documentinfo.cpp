// The storage interface's info fields: date and time, the job file's names, detail values, and
// graphics named by a field.
#include "document/documentimpl.h"

#include "foundation/text/texthelpers.h"
#include "model/details/detailstext.h"
#include "platform/com/comerror.h"
#include "platform/text/olelocale.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace {

// OLE date arithmetic refuses spans beyond this many days.
constexpr double kMaxSpanDays = 3615897.0;

LocalClock &localClock()
{
    // A function-local static is built on first use, so the clock is ready even when another
    // static initializer asks for it.
    static LocalClock clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

// Answers the graphic's design item (VT_UNKNOWN), given the graphic's identity when the item takes
// one; false, leaving the result, when the graphic has no item.
bool putGraphicItem(CGraphicValue value, VARIANT *result)
{
    IImage *item = value.GetItem();
    if (!item)
        return false;
    ComPtr<IImageIdentity> identity;
    // The identity is optional: an item without this interface is still answered. It is set before
    // the result is touched.
    if (SUCCEEDED(ComPtr<IImage>(item).query(identity)))
        ComCheck(identity->SetIdentity(value.GetKey().data()));
    // VariantClear releases what the result held, so callers must pass an initialized VARIANT. The
    // detach then hands the new value over without a second release.
    VariantClear(result);
    *result = Variant(item).detach();
    return true;
}

// The leading integer of a text, 0 when there is none.
long long leadingInteger(const CString &text)
{
    // For "-3)" the scan stops at the bracket and gives -3. A lone sign, an empty text or a number
    // too large for 64 bits fails the conversion and gives 0.
    const QString s = text.qstring().trimmed();
    int end = 0;
    if (end < s.size() && (s[end] == '-' || s[end] == '+'))
        ++end;
    while (end < s.size() && s[end].isDigit())
        ++end;
    bool ok = false;
    const long long value = s.left(end).toLongLong(&ok);
    return ok ? value : 0;
}

void setText(VARIANT *result, const CString &text)
{
    // The new value is built before the old one is cleared, so an exception while building it
    // leaves the result as it was.
    Variant value(text);
    VariantClear(result);
    *result = value.detach();
}

} // namespace

// The clock passed in must hold a callable: GetDateTimeInfo calls it unchecked, and an empty
// std::function throws.
LocalClock SetLocalClock(LocalClock next)
{
    LocalClock old = std::move(localClock());
    localClock() = std::move(next);
    return old;
}

bool CTheDocumentImpl::GetDateTimeInfo(const CString &fieldName, VARIANT *result, int requestKind)
{
    if (requestKind != 0)
        return false;
    // The name is split at the bracket: "date(7)" gives the head "date" and the offset 7, a date a
    // week ahead, while "time(-90)" is ninety seconds ago. Without a bracket the offset is 0.
    CString rest = fieldName;
    const CString head = NextCsvField(rest, u'(');
    const long long offset = leadingInteger(rest);
    const bool isDate = head.CompareNoCase(u"date") == 0;
    if (!isDate && head.CompareNoCase(u"time") != 0)
        return false;
    QDateTime now = localClock()();
    // Drops the milliseconds, so the arithmetic works on whole seconds.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // Dates count in days and times in seconds, so a time offset of 86400 is a span of 1.0. The
    // span is tested before addDays or addSecs sees the offset.
    const double spanDays = isDate ? double(offset) : double(offset) / 86400.0;
    CString text; // an invalid date or time is an empty text
    if (std::abs(spanDays) <= kMaxSpanDays && now.isValid()) {
        const QDateTime when = isDate ? now.addDays(offset) : now.addSecs(offset);
        if (when.date().year() >= 100 && when.date().year() <= 9999) // the OLE date range
            text = isDate ? QLocale().toString(when.date(), QLocale::ShortFormat)
                          : QLocale().toString(when.time(), TimePatternWithSeconds(QLocale()));
    }
    // An out-of-range date still counts as answered, so GetInfo does not go on to a job detail of
    // the same name.
    setText(result, text);
    return true;
}

bool CTheDocumentImpl::GetFileInfo(const CString &fieldName, VARIANT *result, int requestKind)
{
    if (requestKind != 0)
        return false;
    const auto is = [&](const char16_t *name) { return fieldName.CompareNoCase(name) == 0; };
    if (is(u"filename") || is(u"jobfilename")) {
        const QString path = GetJobPath().qstring();
        // Takes what follows the last separator of any of the three kinds: for "C:\jobs\a.x" the
        // cut is 7 and the name "a.x". With no separator the cut stays -1 and the whole path is
        // the name.
        int cut = -1;
        for (const QChar c : {QChar('/'), QChar(':'), QChar('\\')})
            cut = std::max(cut, path.lastIndexOf(c));
        setText(result, CString(path.mid(cut + 1)));
    } else if (is(u"jobname")) {
        setText(result, GetJobName());
    } else if (is(u"pathfilename") || is(u"jobpathfilename")) {
        setText(result, GetJobPath());
    } else {
        return false;
    }
    return true;
}

bool CTheDocumentImpl::GetInfo(const CString *qualifier, const CString &fieldName, UINT32 options, VARIANT *result,
                               int requestKind)
{
    // A null qualifier and an empty one differ: null searches all the sources in turn, empty asks
    // only the date and time fields.
    if (qualifier) {
        if (qualifier->IsEmpty() || *qualifier == u"*")
            return GetDateTimeInfo(fieldName, result, requestKind);
        if (qualifier->CompareNoCase(u"file") == 0)
            return GetFileInfo(fieldName, result, requestKind);
        return false;
    }
    // These built-in names win over job details of the same name. Both calls decline any
    // requestKind other than 0, so picture requests pass straight on to the details.
    if (GetDateTimeInfo(fieldName, result, requestKind) || GetFileInfo(fieldName, result, requestKind))
        return true;
    CDetails job;
    job.fields = GetDetailFieldSet().fileFields;
    job.values = GetJobDetails();
    // GetDetailValue can answer true without setting anything. The local value makes that visible
    // as VT_EMPTY, so the search goes on and the caller's result stays untouched until there is a
    // real answer.
    Variant value;
    if (GetDetailValue(job, fieldName, options, &value, requestKind) && value.vt != VT_EMPTY) {
        VariantClear(result);
        *result = value.detach();
        return true;
    }
    if (requestKind == 0 || fieldName.IsEmpty())
        return false;
    // As the last source, the field name itself is taken as the name of a graphic.
    return putGraphicItem(GetGraphic(fieldName, (options & 0x10) != 0).value, result);
}

bool CTheDocumentImpl::GetDetailValue(const CDetails &details, const CString &fieldName, UINT32 options,
                                      VARIANT *result, int requestKind)
{
    const bool literal = (options & 0x03) != 0;
    if (requestKind == 0) {
        Variant value;
        if (!GetDetailTextByName(details, fieldName, literal, value))
            return false;
        // An error value counts as no answer, so the caller can try its next source.
        if (value.vt == VT_ERROR)
            return false;
        if (value.vt != VT_EMPTY) {
            VariantClear(result);
            *result = value.detach();
        }
        return true;
    }
    if (requestKind == 1) {
        Variant value;
        if (!GetDetailValueByName(details, fieldName, literal, value) || value.vt == VT_EMPTY)
            return false;
        // The value is turned into text first, so a detail that holds the number 12 asks for the
        // graphic named "12".
        value.changeType(VT_BSTR);
        const CString name = value.toText();
        if (name.IsEmpty())
            return false;
        const CGraphicFile graphic = GetGraphic(name, (options & 0x10) != 0);
        // An empty graphic is answered with the result unchanged; one without a design item is not.
        return graphic.value.GetKind() == CGraphicValue::None || putGraphicItem(graphic.value, result);
    }
    return false;
}
