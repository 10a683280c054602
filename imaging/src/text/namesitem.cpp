/*
 * Implements the two names items, horizontal and vertical, as one class template over a
 * NamesContent of settings and rows. The setting accessors pass a pointer to a NamesSettings
 * member to the shared get and set, and set takes the check its value must pass. Rows are added
 * first and then filled by index. Draw lays the content out afresh each time through NamesLayout,
 * so nothing derived has to be kept in step. Loading applies the same checks as the setters and
 * replaces the content only once all of it has been read.
 */
#include "imaging/src/text/namesitem.h"

#include "imaging/src/text/textspace.h"

#include <QPainter>

#include <cstring>

namespace imaging {

namespace {

constexpr int32_t kPoints = 3; // a size in inches: points go through it
constexpr double kPointsPerInch = 72;
// These bits are part of the stored form, so their values must not change.
constexpr uint8_t kBold = 1, kItalic = 2, kUnderline = 4;

bool isFlag(SHORT value)
{
    return value == 0 || value == 1;
}
// Gaps are percentages of the taller of the label and name lines: 50 with a line of 12 units gives
// 6.
bool isGap(SHORT value)
{
    return value >= 0;
}
// Justified is not accepted here, because the layout honours it only as the overall horizontal
// alignment and would place anything else so marked at the left.
bool isAlignment(LONG value)
{
    return value >= NAMES_ALIGN_LEFT && value <= NAMES_ALIGN_RIGHT;
}
bool isOverallHorizontal(LONG value)
{
    return value >= NAMES_ALIGN_LEFT && value <= NAMES_ALIGN_JUSTIFIED;
}

// Writes the face up to its first zero, the points as their bit pattern and the effects as one
// byte: bold with underline is 1 | 4 = 5. The record's size field is not stored.
void putFont(ByteWriter &out, const NamesFont &font)
{
    const WCHAR *end = std::find(std::begin(font.face), std::end(font.face), WCHAR(0));
    out.putText(QString::fromUtf16(font.face, int(end - font.face)));
    quint64 bits;
    std::memcpy(&bits, &font.points, sizeof bits);
    out.put<quint64>(bits);
    out.put<uint8_t>((font.bold ? kBold : 0) | (font.italic ? kItalic : 0) | (font.underline ? kUnderline : 0));
}

// Returns false for a bad font instead of failing itself. All three parts are read before any
// test, so the reader stands behind the font either way and loadOwn can read on.
bool getFont(ByteReader &in, NamesFont &font)
{
    const QString face = in.text();
    const quint64 bits = in.get<quint64>();
    const uint8_t effects = in.get<uint8_t>();
    // A face as long as the array would leave no room for its closing zero. An effects byte with
    // an unknown bit, such as 8, is refused too.
    if (face.size() >= int(std::size(font.face)) || (effects & ~(kBold | kItalic | kUnderline)))
        return false;
    // Only the face's characters are copied below, so the size field and the closing zero have to
    // come from a fresh record; isValidNamesFont checks both at the end.
    font = NamesFont();
    std::copy(face.utf16(), face.utf16() + face.size(), font.face);
    std::memcpy(&font.points, &bits, sizeof bits);
    font.bold = (effects & kBold) != 0;
    font.italic = (effects & kItalic) != 0;
    font.underline = (effects & kUnderline) != 0;
    return isValidNamesFont(font);
}

} // namespace

// The remaining settings have defaults in NamesSettings; the fonts get a usable face and size
// here, so an item can be drawn before a font is set.
template <class Class, class Interface> NamesObject<Class, Interface>::NamesObject()
{
    m_content.settings.labelsFont = defaultNamesFont();
    m_content.settings.namesFont = defaultNamesFont();
}

template <class Class, class Interface>
NamesObject<Class, Interface>::NamesObject(const NamesObject &original, CloneMemo &memo)
    : Names(original, memo), m_content(original.m_content)
{
}

// The member pointer selects the setting and its type, so one body serves fonts, colours, flags
// and alignments.
template <class Class, class Interface>
template <class T>
HRESULT NamesObject<Class, Interface>::get(T NamesSettings::*field, T *value)
{
    return Names::Base::template guarded<Interface>([&] {
        Names::requirePointer(value);
        *value = m_content.settings.*field;
        return S_OK;
    });
}

// The value comes by copy, so what is checked is what is stored. A refused value leaves the
// setting alone and reports no change; an accepted one reports a change even if it equals the old
// value.
template <class Class, class Interface>
template <class T, class Check>
HRESULT NamesObject<Class, Interface>::set(T NamesSettings::*field, T value, Check &&valid)
{
    return Names::Base::template guarded<Interface>([&] {
        if (!valid(value))
            fail(E_INVALIDARG, QStringLiteral("The value is not allowed for this setting."));
        m_content.settings.*field = value;
        this->changed();
        return S_OK;
    });
}

// Stands for the template header, return type and class name of a member definition; the parameter
// list follows the closing bracket, as in NAMES_METHOD(Clear)().
#define NAMES_METHOD(type) template <class Class, class Interface> HRESULT NamesObject<Class, Interface>::type

NAMES_METHOD(GetLabelsFont)(NamesFont *font)
{
    return get(&NamesSettings::labelsFont, font);
}
NAMES_METHOD(SetLabelsFont)(const NamesFont *font)
{
    Names::requirePointer(font);
    return set(&NamesSettings::labelsFont, *font, isValidNamesFont);
}
NAMES_METHOD(GetLabelsColor)(COLORREF *colour)
{
    return get(&NamesSettings::labelsColour, colour);
}
NAMES_METHOD(SetLabelsColor)(COLORREF colour)
{
    // Any COLORREF is accepted, so the check is always true.
    return set(&NamesSettings::labelsColour, colour, [](COLORREF) { return true; });
}
NAMES_METHOD(GetNamesFont)(NamesFont *font)
{
    return get(&NamesSettings::namesFont, font);
}
NAMES_METHOD(SetNamesFont)(const NamesFont *font)
{
    Names::requirePointer(font);
    return set(&NamesSettings::namesFont, *font, isValidNamesFont);
}
NAMES_METHOD(GetNamesColor)(COLORREF *colour)
{
    return get(&NamesSettings::namesColour, colour);
}
NAMES_METHOD(SetNamesColor)(COLORREF colour)
{
    return set(&NamesSettings::namesColour, colour, [](COLORREF) { return true; });
}
NAMES_METHOD(GetScaleLabels)(SHORT *scale)
{
    return get(&NamesSettings::scaleLabels, scale);
}
// With 0 the labels keep their full size while the names shrink, unless a text would then reach
// outside the frame; in that case NamesLayout scales the labels as well.
NAMES_METHOD(SetScaleLabels)(SHORT scale)
{
    return set(&NamesSettings::scaleLabels, scale, isFlag);
}
NAMES_METHOD(GetFirstGap)(SHORT *percent)
{
    return get(&NamesSettings::firstGap, percent);
}
// The first gap lies between the labels and the names in the horizontal item, and between
// neighbouring columns in the vertical one.
NAMES_METHOD(SetFirstGap)(SHORT percent)
{
    return set(&NamesSettings::firstGap, percent, isGap);
}
NAMES_METHOD(GetSecondGap)(SHORT *percent)
{
    return get(&NamesSettings::secondGap, percent);
}
// The second gap lies between rows in the horizontal item, and between a label and the names under
// it in the vertical one.
NAMES_METHOD(SetSecondGap)(SHORT percent)
{
    return set(&NamesSettings::secondGap, percent, isGap);
}
NAMES_METHOD(GetOverallAlignmentUsed)(SHORT *used)
{
    return get(&NamesSettings::overallUsed, used);
}
// With 0 the overall horizontal alignment is ignored and the block starts at the left edge. The
// overall vertical alignment applies either way.
NAMES_METHOD(SetOverallAlignmentUsed)(SHORT used)
{
    return set(&NamesSettings::overallUsed, used, isFlag);
}
NAMES_METHOD(GetOverallHorizontalAlignment)(LONG *alignment)
{
    return get(&NamesSettings::overallHorizontal, alignment);
}
NAMES_METHOD(SetOverallHorizontalAlignment)(LONG alignment)
{
    return set(&NamesSettings::overallHorizontal, alignment, isOverallHorizontal);
}
NAMES_METHOD(GetOverallVerticalAlignment)(LONG *alignment)
{
    return get(&NamesSettings::overallVertical, alignment);
}
NAMES_METHOD(SetOverallVerticalAlignment)(LONG alignment)
{
    return set(&NamesSettings::overallVertical, alignment, isAlignment);
}
NAMES_METHOD(GetLabelsAlignment)(LONG *alignment)
{
    return get(&NamesSettings::labelsAlignment, alignment);
}
// In the vertical item this alignment places the names in their column as well as the label.
NAMES_METHOD(SetLabelsAlignment)(LONG alignment)
{
    return set(&NamesSettings::labelsAlignment, alignment, isAlignment);
}

// The index handed back counts from 0 and is what AddName expects. Rows are only ever appended
// here, so an index holds until Clear or a load. The row pointer may be null, and a null label
// becomes an empty one.
NAMES_METHOD(AddRow)(LPCWSTR label, LONG *row)
{
    return Names::Base::template guarded<Interface>([&] {
        m_content.rows.push_back(NamesRow{label ? QString::fromUtf16(label) : QString(), {}});
        if (row)
            *row = LONG(m_content.rows.size() - 1);
        this->changed();
        return S_OK;
    });
}

// Names keep the order in which they are added. A null name is added as an empty one, which still
// takes its place in the row.
NAMES_METHOD(AddName)(LONG row, LPCWSTR name)
{
    return Names::Base::template guarded<Interface>([&] {
        if (row < 0 || size_t(row) >= m_content.rows.size())
            fail(E_INVALIDARG, QStringLiteral("There is no row %1.").arg(row));
        m_content.rows[size_t(row)].names << (name ? QString::fromUtf16(name) : QString());
        this->changed();
        return S_OK;
    });
}

// Only the rows go; fonts, colours, gaps and alignments stay.
NAMES_METHOD(Clear)()
{
    return Names::Base::template guarded<Interface>([&] {
        m_content.rows.clear();
        this->changed();
        return S_OK;
    });
}

NAMES_METHOD(Draw)
(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target, const hvzImage::THvzRegion *region, LONG)
{
    return Names::guardedImage([&] {
        drawInFrame(hdc, record, target, region, [&](QPainter &painter, const TextSpace &space) {
            // One point, 1/72 inch, in design units. The layout multiplies font sizes by it, so a
            // 12-point font gets an em of 12 times this length.
            const double point = space.unitLength(SizeMeasure{kPoints, 1 / kPointsPerInch}, hdc);
            NamesLayout(m_content, Class::kVertical, space.designWidth(), kDesignHeight, point).draw(painter);
        });
        return S_OK;
    });
}

#undef NAMES_METHOD

// The order of fields, including that within the two lists, is the stored form and has to match
// loadOwn. Each count goes before its items, so the reader knows how many follow.
template <class Class, class Interface> void NamesObject<Class, Interface>::saveOwn(StoredBodyWriter &out) const
{
    const NamesSettings &s = m_content.settings;
    putFont(out.data, s.labelsFont);
    out.data.put<uint32_t>(s.labelsColour);
    putFont(out.data, s.namesFont);
    out.data.put<uint32_t>(s.namesColour);
    for (const int16_t value : {s.scaleLabels, s.firstGap, s.secondGap, s.overallUsed})
        out.data.put<int16_t>(value);
    for (const int32_t value : {s.overallHorizontal, s.overallVertical, s.labelsAlignment, s.namesAlignment})
        out.data.put<int32_t>(value);
    out.data.put<uint32_t>(uint32_t(m_content.rows.size()));
    for (const NamesRow &row : m_content.rows) {
        out.data.putText(row.label);
        out.data.put<uint32_t>(uint32_t(row.names.size()));
        for (const QString &name : row.names)
            out.data.putText(name);
    }
}

template <class Class, class Interface> void NamesObject<Class, Interface>::loadOwn(StoredBodyReader &in)
{
    // Everything is read into a local content, so damaged data leaves the item's own content as it
    // was.
    NamesContent content;
    NamesSettings &s = content.settings;
    bool ok = getFont(in.data, s.labelsFont);
    s.labelsColour = in.data.get<uint32_t>();
    // getFont stands before ok so that it runs even when the first font was bad; the other way
    // round, the second font would go unread and the following fields would be taken from its
    // bytes.
    ok = getFont(in.data, s.namesFont) && ok;
    s.namesColour = in.data.get<uint32_t>();
    for (int16_t *value : {&s.scaleLabels, &s.firstGap, &s.secondGap, &s.overallUsed})
        *value = in.data.get<int16_t>();
    for (int32_t *value : {&s.overallHorizontal, &s.overallVertical, &s.labelsAlignment, &s.namesAlignment})
        *value = in.data.get<int32_t>();
    // The setters' own checks are used, so loading cannot bring in a setting they would refuse.
    ok = ok && isFlag(s.scaleLabels) && isGap(s.firstGap) && isGap(s.secondGap) && isFlag(s.overallUsed) &&
         isOverallHorizontal(s.overallHorizontal) && isAlignment(s.overallVertical) && isAlignment(s.labelsAlignment) &&
         isAlignment(s.namesAlignment);
    if (!ok)
        in.damaged();
    const uint32_t rows = in.data.get<uint32_t>();
    for (uint32_t r = 0; r < rows; ++r) {
        NamesRow row{in.data.text(), {}};
        const uint32_t names = in.data.get<uint32_t>();
        for (uint32_t n = 0; n < names; ++n)
            row.names << in.data.text();
        content.rows.push_back(std::move(row));
    }
    m_content = std::move(content);
}

// The template's members are defined in this source file, so both items are instantiated here for
// other sources to link against. A further item class would need its own line.
template class NamesObject<NamesItem, INamesItem>;
template class NamesObject<VerticalNamesItem, IVerticalNamesItem>;

// Only the horizontal item offers this setting, since the vertical layout never reads it, yet both
// items store it.
HRESULT NamesItem::GetNamesAlignment(LONG *alignment)
{
    return get(&NamesSettings::namesAlignment, alignment);
}

HRESULT NamesItem::SetNamesAlignment(LONG alignment)
{
    // In a justified block this has no effect on a row of two or more names, because those are
    // spread over the whole width left for them.
    return set(&NamesSettings::namesAlignment, alignment, isAlignment);
}

} // namespace imaging
