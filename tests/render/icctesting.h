#pragma once
// Profiles the colour tests make with lcms2: sRGB with chosen texts, as v4 'mluc' tags or without a
// description; and small damaged files for the reader's refusals. Also the code of the failure a
// colour call raises.
#include "foundation/errors/myexception.h"
#include "platform/com/hresult.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// The code of the CMyException the action raises; S_OK when it raises none.
inline HRESULT failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const CMyException &e) {
        return e.GetResult();
    }
    return S_OK;
}

struct ProfileTexts {
    const char16_t *description = nullptr; // null: no 'desc' tag
    const char16_t *manufacturer = nullptr;
    const char16_t *model = nullptr;
    const char16_t *copyright = nullptr;
    double whiteY = 1.0; // a white point other than D65's changes the bytes without changing a text
};

// An sRGB profile of version 4 whose texts are 'mluc' tags with a de-DE record before the en-US one.
QByteArray MakeV4Profile(const ProfileTexts &texts);

void WriteFile(const QString &path, const QByteArray &bytes);

// A profile of `deviceClass` and `colourSpace` (signatures as big-endian numbers: 'prtr' is
// 0x70727472, 'CMYK' 0x434D594B) described and copyrighted by the texts, for lists that sort
// profiles by their headers.
QByteArray MakeClassedProfile(uint32_t deviceClass, uint32_t colourSpace, const char16_t *description,
                              const char16_t *copyright);
