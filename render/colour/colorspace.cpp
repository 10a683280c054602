/*
 * Turns built-in RGB definitions and profile files into colour-space handles and decides whether
 * two spaces are the same. For a built-in space, the chromaticities of its table row become an
 * RGB-to-XYZ matrix adapted to D50, which is stored as floats in data shared by every space of
 * that number. GetHandle passes this data, or a profile's name, to the system when an intent is
 * first asked for, and each ColorSpace owns the handles it made. Equals works on the data alone
 * and reads profile files only when a comparison needs their descriptions or bytes.
 */
#include "render/colour/colorspace.h"

#include "foundation/errors/myexception.h"
#include "platform/com/lasterror.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr int kBuiltInCount = 9;
// Equals the size of ColorSpace::m_handles, which GetHandle indexes after checking the intent
// against this value; change both together.
constexpr int kIntents = 4;
constexpr double kFixed2Dot30 = 1073741824.0; // 2^30
constexpr double kFixed16Dot16 = 65536.0;

// Row n must stand at index n - 1, and kDescriptions must keep the same order, because both are
// indexed by number. Each y must be non-zero, since xyzOf divides by it.
const BuiltInSpaceRow kRows[kBuiltInCount] = {
    {1, "sRGB", 2.2, {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}, {0.3127, 0.329}},
    {2, "Adobe RGB (1998)", 2.19921875, {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}}, {0.3127, 0.329}},
    {3, "Apple RGB", 1.8, {{0.625, 0.34}, {0.28, 0.595}, {0.155, 0.07}}, {0.3127, 0.329}},
    {4, "CIE RGB", 2.2, {{0.735, 0.265}, {0.274, 0.717}, {0.167, 0.009}}, {0.3333, 0.3333}},
    {5, "ColorMatch RGB", 1.8, {{0.63, 0.34}, {0.295, 0.605}, {0.155, 0.077}}, {0.3457, 0.3585}},
    {6, "NTSC (1953)", 2.2, {{0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}}, {0.3101, 0.3162}},
    {7, "EBU (PAL/SECAM)", 2.2, {{0.64, 0.33}, {0.29, 0.60}, {0.15, 0.06}}, {0.3127, 0.329}},
    {8, "SMPTE-C", 2.2, {{0.63, 0.34}, {0.31, 0.595}, {0.155, 0.07}}, {0.3127, 0.329}},
    {9, "Wide Gamut RGB", 2.2, {{0.7347, 0.2653}, {0.1152, 0.8264}, {0.1566, 0.0177}}, {0.3457, 0.3585}},
};

// The profile descriptions that stand for each built-in space.
const std::vector<const char *> kDescriptions[kBuiltInCount] = {
    {"sRGB", "sRGB IEC61966-2.1"},
    {"Adobe RGB (1998)"},
    {"Apple RGB"},
    {"CIE RGB"},
    {"ColorMatch RGB"},
    {"NTSC"},
    {"PAL/SECAM"},
    {"SMPTE-C"},
    {"Wide Gamut RGB"},
};

const Matrix3 kBradford = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
const Vector3 kD50 = {0.9642, 1.0, 0.8249};

// The system intents of the ICC intents 0 to 3.
constexpr LONG kSystemIntents[kIntents] = {LCS_GM_IMAGES, LCS_GM_GRAPHICS, LCS_GM_BUSINESS, LCS_GM_ABS_COLORIMETRIC};

Matrix3 multiply(const Matrix3 &a, const Matrix3 &b)
{
    Matrix3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                out[i][j] += a[i][k] * b[k][j];
    return out;
}

Vector3 multiply(const Matrix3 &a, const Vector3 &v)
{
    Vector3 out{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            out[i] += a[i][k] * v[k];
    return out;
}

// The XYZ of a chromaticity with Y = 1.
Vector3 xyzOf(const double xy[2])
{
    // For the white 0.3127, 0.329 this gives X = 0.3127 / 0.329 = 0.9505 and Z = 0.3583 / 0.329 =
    // 1.0891.
    return {xy[0] / xy[1], 1.0, (1.0 - xy[0] - xy[1]) / xy[1]};
}

// Sets both flags: BuiltIn lets Equals compare by number, Calibrated makes CreateHandle use the
// values. The matrix is flattened column by column, so the Z of green (row 2, column 1) lands at
// index 5.
std::shared_ptr<ColorSpace::Data> builtInData(const BuiltInSpaceRow &row)
{
    auto data = std::make_shared<ColorSpace::Data>();
    data->kind = ColorSpace::BuiltIn | ColorSpace::Calibrated;
    data->number = row.number;
    data->gamma.fill(float(row.gamma));
    const Matrix3 n = ComputeRgbToXyz(row);
    for (int column = 0; column < 3; ++column)
        for (int i = 0; i < 3; ++i)
            data->primaries[size_t(3 * column + i)] = float(n[size_t(i)][size_t(column)]);
    return data;
}

// Compares the whole 'desc' text, ignoring case. The names differ from those in kRows: space 7 is
// matched by "PAL/SECAM", not by "EBU (PAL/SECAM)". The number must be 1 to 9.
bool describedAs(const ColorProfile::Descriptions &texts, int number)
{
    for (const char *name : kDescriptions[number - 1])
        if (texts[0].qstring().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool sameProfiles(ColorProfile &a, ColorProfile &b)
{
    // Both references stay valid because each profile keeps its descriptions. If just one of them
    // is empty, the texts differ and the profiles count as different without a comparison of
    // bytes.
    const CString &descA = a.GetDescriptions()[0];
    const CString &descB = b.GetDescriptions()[0];
    // Profiles that do not describe themselves are only known by their bytes.
    if (descA.IsEmpty() && descB.IsEmpty())
        return a.ReadBytes() == b.ReadBytes();
    return descA.qstring().compare(descB.qstring(), Qt::CaseInsensitive) == 0;
}

} // namespace

const BuiltInSpaceRow *GetBuiltInSpaceRow(int number)
{
    return number >= 1 && number <= kBuiltInCount ? &kRows[number - 1] : nullptr;
}

Matrix3 ComputeRgbToXyz(const BuiltInSpaceRow &row)
{
    Matrix3 m{};
    for (int column = 0; column < 3; ++column) {
        const Vector3 xyz = xyzOf(row.primaries[column]);
        for (int i = 0; i < 3; ++i)
            m[size_t(i)][size_t(column)] = xyz[size_t(i)];
    }
    const Vector3 white = xyzOf(row.white);
    // The columns so far have Y = 1 and no relative strength. Solving M·s = white finds the
    // factors with which red, green and blue at full strength add up to the white point. As the Y
    // row is all ones, the factors sum to 1; for sRGB they are about 0.213, 0.715 and 0.072.
    const Vector3 s = multiply(InvertMatrix3(m), white);
    for (auto &line : m)
        for (int column = 0; column < 3; ++column)
            line[size_t(column)] *= s[size_t(column)];
    return BradfordAdaptToD50(m, white);
}

Matrix3 BradfordAdaptToD50(const Matrix3 &n, const Vector3 &white)
{
    // Both whites are taken to cone responses, where adaptation is a plain ratio for each of the
    // three channels.
    const Vector3 coneWhite = multiply(kBradford, white);
    const Vector3 coneD50 = multiply(kBradford, kD50);
    Matrix3 scale{};
    for (int i = 0; i < 3; ++i)
        scale[size_t(i)][size_t(i)] = coneD50[size_t(i)] / coneWhite[size_t(i)];
    // Read from right to left: XYZ to cone responses, scale, back to XYZ. The product takes the
    // given white exactly to D50, apart from rounding.
    const Matrix3 adapt = multiply(InvertMatrix3(kBradford), multiply(scale, kBradford));
    return multiply(adapt, n);
}

Matrix3 InvertMatrix3(const Matrix3 &m)
{
    // P·M·Q = L·U, L (unit diagonal) and U kept in one matrix; rows[i] and columns[i] record P and Q.
    Matrix3 lu = m;
    std::array<size_t, 3> rows = {0, 1, 2}, columns = {0, 1, 2};
    // Each round brings the largest remaining element to the diagonal, which keeps the divisions
    // below accurate, and then clears the column beneath it.
    for (size_t k = 0; k < 3; ++k) {
        size_t pivotRow = k, pivotColumn = k;
        for (size_t i = k; i < 3; ++i)
            for (size_t j = k; j < 3; ++j)
                if (std::fabs(lu[i][j]) > std::fabs(lu[pivotRow][pivotColumn])) {
                    pivotRow = i;
                    pivotColumn = j;
                }
        // A zero pivot leaves only zeros below it, so the last pivot is zero too.
        if (lu[pivotRow][pivotColumn] == 0.0)
            throw std::invalid_argument("matrix is not invertable!");
        // Whole rows are swapped, including the multipliers already stored left of the diagonal,
        // so that L keeps matching the recorded row order. The column swap likewise runs through
        // all three rows, finished ones included.
        std::swap(lu[k], lu[pivotRow]);
        std::swap(rows[k], rows[pivotRow]);
        for (auto &line : lu)
            std::swap(line[k], line[pivotColumn]);
        std::swap(columns[k], columns[pivotColumn]);
        for (size_t i = k + 1; i < 3; ++i) {
            // The multiplier takes the place of the element it eliminates, which would be zero
            // from here on.
            lu[i][k] /= lu[k][k];
            for (size_t j = k + 1; j < 3; ++j)
                lu[i][j] -= lu[i][k] * lu[k][j];
        }
    }
    Matrix3 inverse{};
    for (size_t unit = 0; unit < 3; ++unit) {
        Vector3 y{};
        // Solves L·y = P·e for one column e of the identity, top down; no division is needed
        // because the diagonal of L is 1.
        for (size_t i = 0; i < 3; ++i) {
            y[i] = rows[i] == unit ? 1.0 : 0.0;
            for (size_t j = 0; j < i; ++j)
                y[i] -= lu[i][j] * y[j];
        }
        // Solves U in place from the bottom up. The index is unsigned, so the test comes before
        // the decrement and the loop runs over 2, 1, 0.
        for (size_t i = 3; i-- > 0;) {
            for (size_t j = i + 1; j < 3; ++j)
                y[i] -= lu[i][j] * y[j];
            y[i] /= lu[i][i];
        }
        // Undoes the column swaps: if the first pivot came from column 1 and no other column swap
        // followed, columns is {1, 0, 2} and y[0] belongs in row 1 of the inverse.
        for (size_t i = 0; i < 3; ++i)
            inverse[columns[i]][unit] = y[i];
    }
    return inverse;
}

HCOLORSPACE ColorSpace::Data::CreateHandle(int intent) const
{
    LOGCOLORSPACEW record{};
    record.lcsSignature = LCS_SIGNATURE;
    record.lcsVersion = LCS_VERSION;
    record.lcsSize = sizeof record;
    record.lcsCSType = LCS_CALIBRATED_RGB;
    record.lcsIntent = intent >= 0 && intent < kIntents ? kSystemIntents[intent] : 0;
    if (kind & Calibrated) {
        CIEXYZ *endpoints[3] = {&record.lcsEndpoints.ciexyzRed, &record.lcsEndpoints.ciexyzGreen,
                                &record.lcsEndpoints.ciexyzBlue};
        for (size_t i = 0; i < 3; ++i) {
            // The cast drops the remaining fraction: 0.5 becomes 536870912. The signed 2.30 format
            // holds values from -2 up to just below 2.
            endpoints[i]->ciexyzX = FXPT2DOT30(primaries[3 * i] * kFixed2Dot30);
            endpoints[i]->ciexyzY = FXPT2DOT30(primaries[3 * i + 1] * kFixed2Dot30);
            endpoints[i]->ciexyzZ = FXPT2DOT30(primaries[3 * i + 2] * kFixed2Dot30);
        }
        // A gamma of 2.2 becomes 144179, and 2.19921875 becomes exactly 144128.
        record.lcsGammaRed = DWORD(gamma[0] * kFixed16Dot16);
        record.lcsGammaGreen = DWORD(gamma[1] * kFixed16Dot16);
        record.lcsGammaBlue = DWORD(gamma[2] * kFixed16Dot16);
        if (HCOLORSPACE handle = CreateColorSpaceW(&record))
            return handle;
        throw CMyException(HRESULT_FROM_WIN32(GetLastError()), "hr", kIcmBaseSource, __LINE__);
    }
    if (kind & FromFile) {
        const CString &name = profile->name();
        // The record's field holds MAX_PATH characters with the terminator.
        if (name.GetLength() >= MAX_PATH)
            throw CMyException(HRESULT_FROM_WIN32(ERROR_INVALID_NAME), "hr", kIcmBaseSource, __LINE__);
        // The terminator is not copied; it is there because the record starts zeroed and the
        // length was checked to be below MAX_PATH.
        std::memcpy(record.lcsFilename, name.GetString(), sizeof(char16_t) * size_t(name.GetLength()));
        if (HCOLORSPACE handle = CreateColorSpaceW(&record))
            return handle;
        throw CMyException(HRESULT_FROM_WIN32(GetLastError()), "hr", kIcmBaseSource, __LINE__);
    }
    throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", kIcmBaseSource, __LINE__);
}

ColorSpace::~ColorSpace()
{
    for (HCOLORSPACE handle : m_handles)
        if (handle)
            DeleteColorSpace(handle);
}

// The profile must not be null, as CreateHandle and Equals use it unchecked. Sharing it keeps a
// temporary copy's file in place as long as the data lives.
std::shared_ptr<ColorSpace> ColorSpace::FromProfile(std::shared_ptr<ColorProfile> profile)
{
    auto data = std::make_shared<Data>();
    data->kind = FromFile;
    data->profile = std::move(profile);
    return std::make_shared<ColorSpace>(std::move(data));
}

HCOLORSPACE ColorSpace::GetHandle(int intent)
{
    if (intent < 0 || intent >= kIntents)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", kIcmBaseSource, __LINE__);
    // A reference into the array, so the new handle is stored for later calls. If CreateHandle
    // throws, the slot stays null and the next request tries again.
    HCOLORSPACE &handle = m_handles[size_t(intent)];
    if (!handle)
        handle = m_data->CreateHandle(intent);
    return handle;
}

bool ColorSpace::Equals(const ColorSpace &other) const
{
    const Data &a = *m_data;
    const Data &b = *other.m_data;
    if (&a == &b)
        return true;
    // Must come before the Calibrated test, because built-in data carries both flags. A built-in
    // space and a calibrated one without a number go on to the comparison of values.
    if ((a.kind & BuiltIn) && (b.kind & BuiltIn))
        return a.number == b.number;
    // Values are compared bit for bit, so the smallest rounding difference makes two spaces
    // unequal.
    if ((a.kind & Calibrated) && (b.kind & Calibrated))
        return std::memcmp(a.gamma.data(), b.gamma.data(), sizeof a.gamma) == 0 &&
               std::memcmp(a.primaries.data(), b.primaries.data(), sizeof a.primaries) == 0;
    if ((a.kind & FromFile) && (b.kind & FromFile))
        return sameProfiles(*a.profile, *b.profile);
    if ((a.kind & BuiltIn) && (b.kind & FromFile))
        return describedAs(b.profile->GetDescriptions(), a.number);
    if ((a.kind & FromFile) && (b.kind & BuiltIn))
        return describedAs(a.profile->GetDescriptions(), b.number);
    return false;
}

std::shared_ptr<ColorSpace> GetBuiltInColorSpace(int number)
{
    // Filled on demand without a lock, which relies on the main-thread rule. Spaces of one number
    // share data, so Equals settles them by address, but each has its own handles.
    static std::shared_ptr<ColorSpace::Data> shared[kBuiltInCount];
    const BuiltInSpaceRow *row = GetBuiltInSpaceRow(number);
    if (!row)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", kIcmBaseSource, __LINE__);
    std::shared_ptr<ColorSpace::Data> &data = shared[number - 1];
    if (!data)
        data = builtInData(*row);
    return std::make_shared<ColorSpace>(data);
}

std::shared_ptr<ColorSpace> GetSrgbColorSpace()
{
    return GetBuiltInColorSpace(1);
}
