#pragma once
// The studio's printer driver, reached through one printer escape (kStudioDriverEscape). Every
// packet starts with a 32-bit command code and the driver's 16-byte identifier; integers are
// 32-bit little-endian. On another printer nothing but the recognition packet is ever sent, and a
// refused escape is no error: the page prints without cuts or backprint.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <array>
#include <optional>
#include <vector>

class CDC;

// The driver's identifier, sent in every packet, and its answer to the recognition packet.
extern const std::array<BYTE, 16> kStudioDriverId;
extern const std::array<BYTE, 16> kStudioDriverAnswer;

// Command codes.
constexpr DWORD kStudioRecognise = 0;
constexpr DWORD kStudioCapabilities = 64;
constexpr DWORD kStudioCutPositions = 65;
constexpr DWORD kStudioBackprintQuery = 48;
constexpr DWORD kStudioBackprintText = 49;

// Whether the printer of `dc` is the studio driver: it answers the recognition packet positively
// with kStudioDriverAnswer.
bool IsStudioPrinterDriver(CDC &dc);

// The largest numbers of cuts the driver makes in directions 1 and 2; none when it does not answer.
struct StudioCutCapabilities {
    DWORD direction1 = 0;
    DWORD direction2 = 0;
};
std::optional<StudioCutCapabilities> GetStudioCutCapabilities(CDC &dc);

// Sends the cut positions (micrometres) of the page to come: `count1` cuts in direction 1, then
// `count2` in direction 2; both 0 clears them. False when the driver refused them or the counts do
// not match the positions.
bool SendStudioCutPositions(CDC &dc, DWORD count1, DWORD count2, const std::vector<DWORD> &positions);

// Asks whether the driver takes a backprint text and only then sends `text` (in the ANSI code
// page, Windows-1252) for the page to come. True when the text was taken.
bool SendStudioBackprint(CDC &dc, const CString &text);
