#pragma once
// The curved text item (CLSID_CurvedTextItem): one line of rich text along the top arc of the ellipse
// inscribed in its frame, from left to right. Each character stands upright on the arc (turned with
// it), the middle of its line box on the arc: the middle of its width where the arc passes and the
// middle between the line's ascent and descent. A text longer than the top arc goes on round the
// ellipse. Characters follow one another by their advances plus the kerning, an extra space of
// kerning x the character's font size. Sizes are as for a text item (textitem.h): a character of
// size s is s x the size reference x the scale tall, measured without hinting in the frame's design
// space, so the drawing does not depend on the device's resolution; paragraph marks inside the text
// stand as blanks.
//
// The item is a design item (IImage) that draws itself (IImage::Draw) and is kept in the stored
// design form. Its text has no final paragraph mark: counts are of its characters alone. Ranges are
// (start, count): a count of -1, or one reaching past the end, stops at the end; a start below 0 or
// beyond the count is E_INVALIDARG. Formats are read and written as ITextItem's are.
#include "imaging/include/hvz/textitem.h"

// Alignment along the top arc: from its left end, centred on its top, or ending at its right end.
constexpr LONG CURVED_ALIGN_LEFT = 0;
constexpr LONG CURVED_ALIGN_CENTRE = 1;
constexpr LONG CURVED_ALIGN_RIGHT = 2;

struct ICurvedTextItem : IUnknown {
    static const IID &iid() { return IID_ICurvedTextItem; }
    // 0 by default; E_INVALIDARG unless finite.
    virtual HRESULT GetKerning(double *kerning) = 0;
    virtual HRESULT SetKerning(double kerning) = 0;
    // As ITextItem2's: {2, 1.0} by default.
    virtual HRESULT GetSizeReference(SizeMeasure *reference) = 0;
    virtual HRESULT SetSizeReference(const SizeMeasure *reference) = 0;
    // As ITextItem2's: 1.0 by default.
    virtual HRESULT GetScale(double *scale) = 0;
    virtual HRESULT SetScale(double scale) = 0;
    // CURVED_ALIGN_CENTRE by default; E_INVALIDARG for another value than the three.
    virtual HRESULT GetAlignment(LONG *alignment) = 0;
    virtual HRESULT SetAlignment(LONG alignment) = 0;
};

struct ICurvedTextContent : IUnknown {
    static const IID &iid() { return IID_ICurvedTextContent; }
    virtual HRESULT GetCount(LONG *count) = 0;
    // The text of a range (the caller frees it).
    virtual HRESULT GetText(LONG start, LONG count, BSTR *text) = 0;
    // Takes the text and the labels away.
    virtual HRESULT Clear() = 0;
    // Replaces the text with `length` units (null only for length 0), all in the insertion format; a
    // paragraph mark at its end (a text item's final mark) is left out. Labels go.
    virtual HRESULT SetText(LPCWSTR text, LONG length) = 0;
    virtual HRESULT GetCharFormat(LONG start, LONG count, CharFormat96 *format) = 0;
    virtual HRESULT SetCharFormat(LONG start, LONG count, const CharFormat96 *format) = 0;
    // The format SetText gives the text; applies the masked fields.
    virtual HRESULT SetInsertionFormat(const CharFormat96 *format) = 0;
    virtual HRESULT EnumRuns(LONG start, LONG count, LONG kind, IRichTextRunEnum **runs) = 0;
};

// The labels of the text, as ITextItem2's.
struct ICurvedTextLabels : IUnknown {
    static const IID &iid() { return IID_ICurvedTextLabels; }
    virtual HRESULT EnumLabels(LONG start, LONG count, IEnumString **labels) = 0;
    virtual HRESULT EnumLabelRanges(LPCWSTR label, IRichTextRunEnum **ranges) = 0;
    virtual HRESULT GetLabel(LONG start, LONG count, BSTR *label) = 0;
    virtual HRESULT SetLabel(LONG start, LONG count, LPCWSTR label) = 0;
};
