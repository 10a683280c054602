#pragma once
// Colour spaces in which pictures are stored or shown: one of nine built-in RGB definitions
// (primaries, white point, gamma) or a profile file, with the colour-space handle a device context
// takes (platform/colour/colourspace.h), one per rendering intent, made on first use. Colour spaces compare,
// so that a device can skip converting a picture already in its own space. Main thread only.
#include "platform/colour/colourspace.h"
#include "render/colour/colorprofile.h"

#include <array>
#include <cstdint>
#include <memory>

using Matrix3 = std::array<std::array<double, 3>, 3>; // [row][column]
using Vector3 = std::array<double, 3>;

// A row of the built-in table: its number (1 to 9), the name lists show, gamma and the x, y
// chromaticities of red, green, blue and the white point.
struct BuiltInSpaceRow {
    int number;
    const char *name;
    double gamma;
    double primaries[3][2];
    double white[2];
};
// Row `number` (1 to 9); null for another number.
const BuiltInSpaceRow *GetBuiltInSpaceRow(int number);

// The RGB-to-XYZ matrix of a row, adapted to D50: its columns are the XYZ of red, green and blue.
Matrix3 ComputeRgbToXyz(const BuiltInSpaceRow &row);
// N adapted from the white W to D50 (0.9642, 1, 0.8249) with the Bradford cone responses.
Matrix3 BradfordAdaptToD50(const Matrix3 &n, const Vector3 &white);
// The inverse, by LU decomposition with complete pivoting; a singular matrix raises
// std::invalid_argument "matrix is not invertable!".
Matrix3 InvertMatrix3(const Matrix3 &m);

class ColorSpace {
public:
    enum Kind : uint8_t { BuiltIn = 1, Calibrated = 2, FromFile = 4 };

    // What a space is; built-in spaces share one per number for the life of the process.
    struct Data {
        uint8_t kind = 0;
        int32_t number = 0;               // 1 to 9 for a built-in space, else 0
        std::array<float, 3> gamma{};     // red, green, blue
        std::array<float, 9> primaries{}; // X, Y, Z of red, then green, then blue, adapted to D50
        std::shared_ptr<ColorProfile> profile;

        // A new handle for an ICC intent, owned by the caller: calibrated values as 2.30 and 16.16
        // fixed point, else the profile's name. Raises E_UNEXPECTED for data with neither, and
        // HRESULT_FROM_WIN32 of the last error when the handle cannot be made.
        HCOLORSPACE CreateHandle(int intent) const;
    };

    explicit ColorSpace(std::shared_ptr<Data> data) : m_data(std::move(data)) {}
    ~ColorSpace();
    ColorSpace(const ColorSpace &) = delete;
    ColorSpace &operator=(const ColorSpace &) = delete;

    // A space defined by the profile.
    static std::shared_ptr<ColorSpace> FromProfile(std::shared_ptr<ColorProfile> profile);

    const std::shared_ptr<Data> &data() const { return m_data; }
    // The handle of an ICC intent (0 to 3, else E_INVALIDARG), made on first request and kept.
    HCOLORSPACE GetHandle(int intent);

    // The same data; two built-in spaces of one number; equal calibrated values; profiles whose
    // descriptions are equal ignoring case (two empty descriptions: equal bytes); a built-in space
    // and a profile described by one of its names. Errors reading the profiles pass on.
    bool Equals(const ColorSpace &other) const;

private:
    std::shared_ptr<Data> m_data;
    std::array<HCOLORSPACE, 4> m_handles{};
};

// A new space over the shared data of built-in space `number`; E_INVALIDARG outside 1 to 9.
std::shared_ptr<ColorSpace> GetBuiltInColorSpace(int number);
std::shared_ptr<ColorSpace> GetSrgbColorSpace();
