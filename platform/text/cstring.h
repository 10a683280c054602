#pragma once
// CString: the program's wide text, UTF-16 as on Windows, copy-on-write (it holds a QString).
// Lengths and positions count UTF-16 units. Narrow `const char *` input is UTF-8.
#include "platform/types.h"

#include <QHashFunctions>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class CString {
public:
    CString() = default;
    CString(const char16_t *text) : m_s(text ? QString::fromUtf16(text) : QString()) {}
    CString(const char16_t *text, int length) : m_s(QString::fromUtf16(text, length)) {}
    CString(const char *utf8) : m_s(QString::fromUtf8(utf8)) {}
    CString(const QString &s) : m_s(s) {}
    CString(const std::u16string &s) : m_s(QString::fromUtf16(s.data(), int(s.size()))) {}
    // Explicit, so that a character or a number never passes silently where a text is expected.
    explicit CString(char16_t ch, int repeat = 1) : m_s(repeat, QChar(ch)) {}

    // Access
    int GetLength() const { return m_s.size(); }
    bool IsEmpty() const { return m_s.isEmpty(); }
    void Empty() { m_s.clear(); }
    char16_t GetAt(int i) const { return m_s.at(i).unicode(); }
    char16_t operator[](int i) const { return GetAt(i); }
    void SetAt(int i, char16_t ch) { m_s[i] = QChar(ch); }
    // A zero-terminated UTF-16 view, valid while the string is unchanged.
    const char16_t *GetString() const { return reinterpret_cast<const char16_t *>(m_s.utf16()); }
    operator const char16_t *() const { return GetString(); }
    // A writable buffer of at least minLength units; ReleaseBuffer sets the final length
    // (-1: up to the first NUL).
    char16_t *GetBuffer(int minLength = 0);
    char16_t *GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void Truncate(int length) { m_s.truncate(length); }

    // Comparison
    int Compare(const CString &other) const;
    int CompareNoCase(const CString &other) const;
    int Collate(const CString &other) const;
    int CollateNoCase(const CString &other) const;

    // Extraction; out-of-range arguments are clamped as MFC does.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const CString &chars) const;
    CString SpanExcluding(const CString &chars) const;
    // The next token after `start` delimited by any of `tokens`; an empty result and start -1 at the end.
    CString Tokenize(const CString &tokens, int &start) const;

    // Searching; -1 when absent. An empty `sub` is found at `start` (when start is within the text).
    int Find(char16_t ch, int start = 0) const;
    int Find(const CString &sub, int start = 0) const;
    int ReverseFind(char16_t ch) const;
    int FindOneOf(const CString &chars) const;

    // Changing. Case mapping maps each UTF-16 unit to exactly one unit (simple mapping), so the
    // length never changes: "straße" upper-cases to "STRAßE".
    CString &MakeUpper();
    CString &MakeLower();
    CString &MakeReverse();
    int Replace(char16_t oldCh, char16_t newCh);
    int Replace(const CString &oldText, const CString &newText);
    int Remove(char16_t ch);
    int Insert(int index, char16_t ch);
    int Insert(int index, const CString &text);
    int Delete(int index, int count = 1);
    CString &Trim();
    CString &Trim(char16_t ch);
    CString &Trim(const CString &chars);
    CString &TrimLeft();
    CString &TrimLeft(char16_t ch);
    CString &TrimLeft(const CString &chars);
    CString &TrimRight();
    CString &TrimRight(char16_t ch);
    CString &TrimRight(const CString &chars);

    // printf-style formatting with MFC's meanings: %s and %S take any text (CString, QString,
    // UTF-16 or UTF-8 pointers), %c a character, and integer conversions take the argument at the
    // width the conversion names (%d 32-bit, %I64d / %lld 64-bit), as the Windows runtime does.
    template <class... Args> void Format(const CString &format, const Args &...args);
    template <class... Args> void AppendFormat(const CString &format, const Args &...args);

    CString &operator+=(const CString &s)
    {
        m_s += s.m_s;
        return *this;
    }
    CString &operator+=(const char16_t *s) { return *this += CString(s); }
    CString &operator+=(const char *s) { return *this += CString(s); }
    CString &operator+=(char16_t ch)
    {
        m_s += QChar(ch);
        return *this;
    }
    void Append(const CString &s) { *this += s; }
    void AppendChar(char16_t ch) { *this += ch; }

    const QString &qstring() const { return m_s; }
    std::u16string toStdU16() const { return std::u16string(GetString(), size_t(GetLength())); }
    std::string toUtf8() const { return m_s.toStdString(); }

    friend bool operator==(const CString &a, const CString &b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString &a, const char16_t *b) { return a == CString(b); }
    friend bool operator==(const char16_t *a, const CString &b) { return CString(a) == b; }
    friend bool operator==(const CString &a, const char *b) { return a == CString(b); }
    friend bool operator==(const char *a, const CString &b) { return CString(a) == b; }
    friend bool operator!=(const CString &a, const CString &b) { return !(a == b); }
    friend bool operator!=(const CString &a, const char16_t *b) { return !(a == b); }
    friend bool operator!=(const CString &a, const char *b) { return !(a == b); }
    // Ordinal order by UTF-16 unit, as MFC's operator<.
    friend bool operator<(const CString &a, const CString &b) { return a.Compare(b) < 0; }
    friend bool operator>(const CString &a, const CString &b) { return a.Compare(b) > 0; }
    friend bool operator<=(const CString &a, const CString &b) { return a.Compare(b) <= 0; }
    friend bool operator>=(const CString &a, const CString &b) { return a.Compare(b) >= 0; }

    friend CString operator+(const CString &a, const CString &b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString &a, const char16_t *b) { return a + CString(b); }
    friend CString operator+(const char16_t *a, const CString &b) { return CString(a) + b; }
    friend CString operator+(const CString &a, const char *b) { return a + CString(b); }
    friend CString operator+(const char *a, const CString &b) { return CString(a) + b; }
    friend CString operator+(const CString &a, char16_t ch) { return a + CString(ch); }
    friend CString operator+(char16_t ch, const CString &b) { return CString(ch) + b; }

    // One argument of Format, typed at the call.
    struct FormatArg {
        enum Kind { Signed, Unsigned, Double, Text, Pointer } kind;
        int64_t i = 0;
        uint64_t u = 0;
        double d = 0;
        QString s;
        const void *p = nullptr;
    };

private:
    void formatArgs(const CString &format, std::initializer_list<FormatArg> args, bool append);
    template <class T> static FormatArg makeArg(const T &v);

    QString m_s;
};

inline QString CStringToQString(const CString &s)
{
    return s.qstring();
}
inline CString QStringToCString(const QString &s)
{
    return CString(s);
}

template <class T> CString::FormatArg CString::makeArg(const T &v)
{
    FormatArg a{};
    if constexpr (std::is_same_v<T, CString>) {
        a.kind = FormatArg::Text;
        a.s = v.qstring();
    } else if constexpr (std::is_same_v<T, QString>) {
        a.kind = FormatArg::Text;
        a.s = v;
    } else if constexpr (std::is_same_v<T, std::string>) {
        a.kind = FormatArg::Text;
        a.s = QString::fromStdString(v);
    } else if constexpr (std::is_convertible_v<T, const char16_t *> && !std::is_arithmetic_v<T>) {
        a.kind = FormatArg::Text;
        const char16_t *p = v;
        a.s = p ? QString::fromUtf16(p) : QStringLiteral("(null)");
    } else if constexpr (std::is_convertible_v<T, const char *> && !std::is_arithmetic_v<T>) {
        a.kind = FormatArg::Text;
        const char *p = v;
        a.s = p ? QString::fromUtf8(p) : QStringLiteral("(null)");
    } else if constexpr (std::is_same_v<T, char16_t>) {
        a.kind = FormatArg::Unsigned;
        a.u = v;
    } else if constexpr (std::is_floating_point_v<T>) {
        a.kind = FormatArg::Double;
        a.d = double(v);
    } else if constexpr (std::is_enum_v<T>) {
        a.kind = FormatArg::Signed;
        a.i = int64_t(v);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        a.kind = FormatArg::Signed;
        a.i = int64_t(v);
    } else if constexpr (std::is_integral_v<T>) {
        a.kind = FormatArg::Unsigned;
        a.u = uint64_t(v);
    } else if constexpr (std::is_pointer_v<T>) {
        a.kind = FormatArg::Pointer;
        a.p = static_cast<const void *>(v);
    } else {
        static_assert(std::is_pointer_v<T>, "type cannot be formatted");
    }
    return a;
}

template <class... Args> void CString::Format(const CString &format, const Args &...args)
{
    formatArgs(format, {makeArg<std::decay_t<const Args &>>(args)...}, false);
}

template <class... Args> void CString::AppendFormat(const CString &format, const Args &...args)
{
    formatArgs(format, {makeArg<std::decay_t<const Args &>>(args)...}, true);
}

inline uint qHash(const CString &s, uint seed = 0)
{
    return qHash(s.qstring(), seed);
}

namespace std {
template <> struct hash<CString> {
    size_t operator()(const CString &s) const { return qHash(s.qstring()); }
};
} // namespace std
