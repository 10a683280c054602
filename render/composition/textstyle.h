#pragma once
// Style texts: the texts that style references ("^name^") of rich text items and the
// colour fields of fill items resolve to. A style text is a sequence of directives, each
// introduced by "/" (written "//" in practice): B, I, U and S set bold, italic, underline and
// strikeout ("-" after the letter clears them), "C:r g b" a colour, "F:face" a face name and "O"n
// the style number (the component's opacity). A text that starts with no directive is a colour.
#include "platform/text/cstring.h"
#include "platform/types.h"
#include "platform/com/variant.h"

#include <QStringView>

struct TextStyle {
    bool any = false; // a directive was read
    bool hasColour = false;
    COLORREF colour = 0;
    bool hasStyleNumber = false;
    uint8_t styleNumber = 255;
    bool hasFace = false;
    CString face;
    // 1 set, -1 clear, 0 leave unchanged.
    int32_t bold = 0, italic = 0, underline = 0, strikeout = 0;
};

// Reads the style text. Blanks (space, tab, CR, LF) before a directive are skipped; other
// letters are ignored. "C" reads three numbers, each the next run of digits, up to the next "/";
// "F" the face up to the next "/", trimmed of blanks; "O" the integer value of the digits that
// follow it (saturating beyond the int range), of which the low 8 bits count, and nothing after it
// is read. When no directive was read and text remains, the text up to the first "/" is read as a
// colour (red, green, blue).
TextStyle ParseTextStyle(QStringView text);
// The style text a value holds: a text read where it stands, any other value as its text.
TextStyle ParseTextStyleValue(const VARIANT &value);
