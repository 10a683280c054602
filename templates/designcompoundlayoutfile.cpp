#include "templates/designcompoundlayoutfile.h"

#include "foundation/errors/myexception.h"
#include "foundation/text/texthelpers.h"
#include "templates/designfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <clocale>
#include <new>

namespace {

constexpr const char *kLayoutFileSource = "jzb/ostrel/designcompoundlayoutfile";

[[noreturn]] void raiseLayoutFileFailure(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, kLayoutFileSource, line);
}

bool sameName(QStringView name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// Names without a namespace or a prefix.
bool plainName(const QXmlStreamReader &reader)
{
    return reader.namespaceUri().isEmpty() && reader.name() == reader.qualifiedName();
}

bool plainName(const QXmlStreamAttribute &attribute)
{
    return attribute.namespaceUri().isEmpty() && attribute.name() == attribute.qualifiedName();
}

// The text from `from` up to the next white space.
QString wordAt(const QString &text, int from)
{
    int end = from;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    return text.mid(from, end - from);
}

// "PaperSize": a number, white space and a unit. The value is kept whatever it is; the units only
// for a value above 0 followed by a known unit.
void applyPaperSize(const QString &text, DesignCompoundLayoutFile::PaperSize &paper)
{
    static const QString kNumberChars = QStringLiteral("+-0123456789dDeE");
    const QString localePoint = QString::fromLocal8Bit(std::localeconv()->decimal_point);
    auto span = [&](int i) {
        while (i < text.size() && kNumberChars.contains(text.at(i)))
            ++i;
        return i;
    };
    int start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    int end = span(start);
    if (end < text.size() && text.at(end) == QLatin1Char('.'))
        end = span(end + 1);
    else if (end < text.size() && !localePoint.isEmpty() && text.midRef(end).startsWith(localePoint))
        end = span(end + localePoint.size());
    paper.value = float(ParseNumber(CString(text.mid(start, end - start))));
    if (!(paper.value > 0))
        return;
    while (end < text.size() && text.at(end).isSpace())
        ++end;
    const QString unit = wordAt(text, end);
    if (sameName(unit, "inch"))
        paper.units = 0;
    else if (sameName(unit, "mm"))
        paper.units = 1;
}

// "Orientation": its first word.
void applyOrientation(const QString &text, int32_t &orientation)
{
    const QString word = text.left(text.indexOf(QLatin1Char(' ')));
    if (sameName(word, "LeftRight"))
        orientation = DesignCompoundLayoutFile::LeftRight;
    else if (sameName(word, "TopDown"))
        orientation = DesignCompoundLayoutFile::TopDown;
}

// The reader resolves no external entity and passes over a reference to one without a word, where
// the rules refuse a skipped entity: a document that declares one is refused, as its use would be.
bool declaresExternalEntity(const QXmlStreamReader &reader)
{
    for (const QXmlStreamEntityDeclaration &entity : reader.entityDeclarations())
        if ((!entity.systemId().isEmpty() || !entity.publicId().isEmpty()) && entity.notationName().isEmpty())
            return true;
    return false;
}

// A component's file with its backslashes, written on Windows, as the folder separators they are.
QString withSlashes(const CString &file)
{
    return QString(file.qstring()).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Whether a component's file stays inside the layout's folder: relative, and no ".." climbing above
// it.
bool staysInside(const CString &file)
{
    const QString path = withSlashes(file);
    if (path.startsWith(QLatin1Char('/')))
        return false;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return false; // a drive
    int depth = 0;
    for (const QStringRef &segment : path.splitRef(QLatin1Char('/'))) {
        if (segment == QLatin1String(".."))
            --depth;
        else if (!segment.isEmpty() && segment != QLatin1String("."))
            ++depth;
        if (depth < 0)
            return false;
    }
    return true;
}

} // namespace

// The handler of the reader's events. States: 0 before the root, 1 in the root, 2 in CompoundLayout,
// 3 in a Layout, 4 after CompoundLayout, 5 after the root. An event that is not a listed transition
// stops the parse: the file is invalid.
class DesignCompoundLayoutFile::Parser {
public:
    // S_OK for a valid layout; else E_OUTOFMEMORY when memory ran out, or E_FILE_INVALID.
    HRESULT Parse(QIODevice &input);

    CString texts[6]; // in the order of kTextNames
    std::vector<Component> components;
    bool hasPaperSize = false;
    QString paperSize;
    bool hasOrientation = false;
    QString orientation;

private:
    // Runs the reader's events through the states; false at the first one refused, or when the
    // document is not well-formed or ends early.
    bool read(QXmlStreamReader &reader);
    bool startElement(const QXmlStreamReader &reader);
    bool endElement();
    bool readCompoundLayout(const QXmlStreamAttributes &attributes);
    bool readLayout(const QXmlStreamAttributes &attributes);

    int m_state = 0;
};

namespace {

constexpr const char *kTextNames[6] = {"Description", "Key", "PriceCode", "SizeCode", "LimitCode", "DefaultItem"};

} // namespace

HRESULT DesignCompoundLayoutFile::Parser::Parse(QIODevice &input)
{
    *this = Parser();
    QXmlStreamReader reader(&input);
    try {
        return read(reader) ? S_OK : E_FILE_INVALID;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}

bool DesignCompoundLayoutFile::Parser::read(QXmlStreamReader &reader)
{
    while (!reader.atEnd()) {
        bool ok = true;
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ok = plainName(reader) && startElement(reader);
            break;
        case QXmlStreamReader::EndElement:
            ok = plainName(reader) && endElement();
            break;
        case QXmlStreamReader::Characters:
            ok = reader.isWhitespace();
            break;
        case QXmlStreamReader::EntityReference: // an entity the reader did not resolve
            ok = false;
            break;
        case QXmlStreamReader::DTD:
            ok = !declaresExternalEntity(reader);
            break;
        default: // the declaration, comments, processing instructions, the end
            break;
        }
        if (!ok)
            return false;
    }
    return !reader.hasError() && m_state == 5;
}

bool DesignCompoundLayoutFile::Parser::startElement(const QXmlStreamReader &reader)
{
    const QStringRef name = reader.name();
    const QXmlStreamAttributes attributes = reader.attributes();
    switch (m_state) {
    case 0:
        if (!sameName(name, "QuorvaneDesign") || attributes.size() != 1 || !plainName(attributes[0]) ||
            !sameName(attributes[0].name(), "Type") || !sameName(attributes[0].value(), "CompoundLayout"))
            return false;
        m_state = 1;
        return true;
    case 1:
        if (!sameName(name, "CompoundLayout") || !readCompoundLayout(attributes))
            return false;
        m_state = 2;
        return true;
    case 2:
        if (!sameName(name, "Layout") || !readLayout(attributes))
            return false;
        m_state = 3;
        return true;
    default:
        return false;
    }
}

// End tags are matched by state; the reader has already checked that they close what they opened.
bool DesignCompoundLayoutFile::Parser::endElement()
{
    switch (m_state) {
    case 3:
        m_state = 2;
        return true;
    case 2:
        m_state = 4;
        return true;
    case 4:
        m_state = 5;
        return true;
    default:
        return false;
    }
}

bool DesignCompoundLayoutFile::Parser::readCompoundLayout(const QXmlStreamAttributes &attributes)
{
    bool seen[8] = {};
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (!plainName(attribute))
            return false;
        const QStringRef name = attribute.name();
        int index = 0;
        while (index < 6 && !sameName(name, kTextNames[index]))
            ++index;
        if (index == 6 && !sameName(name, "PaperSize"))
            index = sameName(name, "Orientation") ? 7 : 8;
        if (index == 8 || seen[index])
            return false;
        seen[index] = true;
        if (index < 6) {
            texts[index] = attribute.value().toString();
        } else if (index == 6) {
            hasPaperSize = true;
            paperSize = attribute.value().toString();
        } else {
            hasOrientation = true;
            orientation = attribute.value().toString();
        }
    }
    return true;
}

bool DesignCompoundLayoutFile::Parser::readLayout(const QXmlStreamAttributes &attributes)
{
    if (attributes.size() > 2)
        return false;
    Component component;
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (!plainName(attribute))
            return false;
        if (sameName(attribute.name(), "File")) {
            component.file = attribute.value().toString();
        } else if (sameName(attribute.name(), "CutAfter")) {
            if (attribute.value() == QLatin1String("0"))
                component.cutAfter = false;
            else if (attribute.value() != QLatin1String("1"))
                return false;
        } else {
            return false;
        }
    }
    components.push_back(std::move(component));
    return true;
}

bool DesignCompoundLayoutFile::Read(const CDesignLocation &location)
{
    Clear();
    try {
        Parser parser;
        HRESULT hr = E_FILE_INVALID;
        CString absolute;
        switch (location.kind) {
        case CDesignLocation::KindFile: {
            if (location.path.IsEmpty())
                raiseLayoutFileFailure(E_FAIL, "GetLastHRESULT()", __LINE__);
            absolute = QDir::cleanPath(QFileInfo(location.path.qstring()).absoluteFilePath());
            QFile file(absolute.qstring());
            // A file that cannot be opened reads as an empty document: invalid.
            if (!file.open(QIODevice::ReadOnly))
                return false;
            hr = parser.Parse(file);
            break;
        }
        case CDesignLocation::KindDatabase: {
            QByteArray bytes;
            if (!ReadDesignBlob(location, bytes))
                raiseLayoutFileFailure(HRESULT(ERROR_FILE_NOT_FOUND), "ERROR_FILE_NOT_FOUND", __LINE__);
            if (bytes.isEmpty())
                return false;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            hr = parser.Parse(buffer);
            break;
        }
        default:
            raiseLayoutFileFailure(E_INVALIDARG, "E_INVALIDARG", __LINE__);
        }
        if (hr == E_FILE_INVALID)
            return false;
        if (FAILED(hr))
            raiseLayoutFileFailure(hr, "hr", __LINE__);
        if (location.kind == CDesignLocation::KindFile) {
            for (const Component &component : parser.components)
                if (!staysInside(component.file))
                    return false;
            const int slash = absolute.ReverseFind(u'/');
            folder = absolute.Left(slash + 1);
            fileName = absolute.Mid(slash + 1);
        }
        CString *const fields[6] = {&description, &key, &priceCode, &sizeCode, &limitCode, &defaultItem};
        for (int i = 0; i < 6; ++i)
            *fields[i] = parser.texts[i];
        components = std::move(parser.components);
        if (parser.hasPaperSize)
            applyPaperSize(parser.paperSize, paperSize);
        if (parser.hasOrientation)
            applyOrientation(parser.orientation, orientation);
        return true;
    } catch (...) {
        Clear();
        throw;
    }
}

void DesignCompoundLayoutFile::Clear()
{
    folder.Empty();
    fileName.Empty();
    components.clear();
    for (CString *text : {&description, &key, &priceCode, &sizeCode, &limitCode, &defaultItem})
        text->Empty();
}

CString DesignCompoundLayoutFile::ComponentPath(const Component &component) const
{
    if (folder.IsEmpty())
        return component.file;
    return QDir::cleanPath(folder.qstring() + withSlashes(component.file));
}
