/*
 * Opens ICC profiles in one process-wide lcms2 context and keeps each handle together with its
 * bytes, their MD5 digest and its data colour space. Opening from a file goes through opening from
 * memory; the built-in profiles are made by lcms2, saved to bytes, given a fixed date and kept
 * from first use on. lcms2's error callback and the code that explains failures meet in a
 * per-thread message, which must be cleared before a call if the text read afterwards is to belong
 * to that call.
 */
#include "platform/colour/colour.h"

#include <QCryptographicHash>
#include <QFile>

#include <lcms2.h>

#include <cstring>

namespace colour {

namespace {

cmsContext context()
{
    return static_cast<cmsContext>(lcmsContext());
}

// One per thread, so failures on two threads cannot overwrite each other and no lock is needed.
// When lcms2 reports several errors during one call, the last one stays.
thread_local QString t_lastError;

// lcms2 reports every error here, on the thread that made the call; nothing is printed.
void onLcmsError(cmsContext, cmsUInt32Number, const char *text)
{
    try {
        t_lastError = QString::fromUtf8(text);
    } catch (...) {
        // No exception may cross lcms2's C frames; only the message is lost.
    }
}

cmsContext makeContext()
{
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    cmsSetLogErrorHandlerTHR(context, onLcmsError);
    return context;
}

ColourSpace spaceOf(uint32_t signature)
{
    switch (signature) {
    case cmsSigRgbData:
        return ColourSpace::Rgb;
    case cmsSigGrayData:
        return ColourSpace::Grey;
    case cmsSigCmykData:
        return ColourSpace::Cmyk;
    case cmsSigLabData:
        return ColourSpace::Lab;
    default:
        return ColourSpace::Other;
    }
}

// Reading through uchar keeps bytes of 0x80 and above from being sign-extended before the shift.
// The bytes 00 00 0C 48 give 0x0C48, which is 3144.
uint32_t bigEndian32(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | u[3];
}

constexpr int kHeaderBytes = 128;
constexpr int kCreationDateAt = 24;

// A built-in profile: lcms2's own handle, which keeps its exact tables (its saved bytes round the
// matrix to the file's fixed-point numbers), with the bytes it saves. lcms2 stamps the time of making
// into the header, which is replaced by a fixed date (2000-01-01 00:00:00) so that files written
// with it do not vary.
struct BuiltIn {
    cmsHPROFILE handle = nullptr;
    QByteArray bytes;
};

BuiltIn builtIn(cmsHPROFILE (*make)(cmsContext))
{
    BuiltIn made{make(context()), {}};
    cmsUInt32Number size = 0;
    // The first save has no buffer and only asks for the size. Requiring at least 128 bytes keeps
    // the date field, bytes 24 to 35, inside the array.
    if (made.handle && cmsSaveProfileToMem(made.handle, nullptr, &size) && size >= kHeaderBytes) {
        made.bytes.resize(int(size));
        if (cmsSaveProfileToMem(made.handle, made.bytes.data(), &size)) {
            // Six big-endian 16-bit numbers from year to second: 0x07 0xD0 is 7 * 256 + 208 =
            // 2000. The text is as long as the field it replaces, so nothing after it moves.
            static const char kDate[12] = {0x07, char(0xD0), 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
            made.bytes.replace(kCreationDateAt, int(sizeof kDate), kDate, int(sizeof kDate));
            return made;
        }
    }
    if (made.handle)
        cmsCloseProfile(made.handle);
    throw std::bad_alloc(); // lcms2 makes these from tables in memory: nothing else can fail
}

cmsHPROFILE makeSrgb(cmsContext context)
{
    return cmsCreate_sRGBProfileTHR(context);
}
cmsHPROFILE makeDescribedSrgb(cmsContext context)
{
    cmsHPROFILE handle = cmsCreate_sRGBProfileTHR(context);
    cmsMLU *text = handle ? cmsMLUalloc(context, 1) : nullptr;
    // A null handle or text stops the chain before it is used. cmsWriteTag stores its own copy, so
    // the text is freed below in either case.
    const bool described = text && cmsMLUsetWide(text, "en", "US", L"sRGB IEC61966-2.1") &&
                           cmsWriteTag(handle, cmsSigProfileDescriptionTag, text);
    if (text)
        cmsMLUfree(text);
    if (handle && !described) {
        cmsCloseProfile(handle);
        return nullptr;
    }
    return handle;
}
cmsHPROFILE makeLab(cmsContext context)
{
    return cmsCreateLab4ProfileTHR(context, nullptr);
}

} // namespace

void *lcmsContext()
{
    // Initialised once even when several threads arrive together. The context is not deleted, so
    // static profiles destroyed at exit can still close their handles in it.
    static const cmsContext made = makeContext();
    return made;
}

QString lastLcmsError()
{
    return t_lastError;
}
void clearLcmsError()
{
    t_lastError.clear();
}

ColourSpace declaredColourSpace(const QByteArray &profile)
{
    return profile.size() < kHeaderBytes ? ColourSpace::Other : spaceOf(bigEndian32(profile.constData() + 16));
}

Profile::Profile(void *handle, QByteArray bytes) : m_handle(handle), m_bytes(std::move(bytes))
{
    // Hashes the member, because the parameter has already been moved from.
    const QByteArray md5 = QCryptographicHash::hash(m_bytes, QCryptographicHash::Md5);
    std::memcpy(m_digest.data(), md5.constData(), m_digest.size());
    m_space = spaceOf(cmsGetColorSpace(static_cast<cmsHPROFILE>(m_handle)));
}

Profile::~Profile()
{
    cmsCloseProfile(static_cast<cmsHPROFILE>(m_handle));
}

std::shared_ptr<const Profile> Profile::fromMemory(const QByteArray &bytes, QString *why)
{
    // A profile's first four bytes give its whole size, so 3000 bytes that declare 3144 are
    // refused before lcms2 sees them. The length test comes first to make reading those four bytes
    // valid.
    if (bytes.size() < kHeaderBytes || bigEndian32(bytes.constData()) != uint32_t(bytes.size())) {
        if (why)
            *why = QStringLiteral("The profile's size does not match its %1 bytes.").arg(bytes.size());
        return nullptr;
    }
    clearLcmsError();
    cmsHPROFILE handle = cmsOpenProfileFromMemTHR(context(), bytes.constData(), cmsUInt32Number(bytes.size()));
    if (!handle) {
        if (why)
            *why = lastLcmsError().isEmpty() ? QStringLiteral("The profile cannot be opened.") : lastLcmsError();
        return nullptr;
    }
    return adopt(handle, bytes);
}

std::shared_ptr<const Profile> Profile::fromFile(const QString &path, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return nullptr;
    }
    // An empty or shortened read is caught by the size check in fromMemory.
    return fromMemory(file.readAll(), why);
}

std::shared_ptr<const Profile> Profile::adopt(void *handle, QByteArray bytes)
{
    try {
        return std::shared_ptr<const Profile>(new Profile(handle, std::move(bytes)));
    } catch (...) {
        cmsCloseProfile(static_cast<cmsHPROFILE>(handle));
        throw;
    }
}

std::shared_ptr<const Profile> Profile::srgb()
{
    // Should builtIn throw, the static stays uninitialised and the next call tries again;
    // describedSrgb and lab behave the same way.
    static const std::shared_ptr<const Profile> profile = [] {
        BuiltIn made = builtIn(makeSrgb);
        return adopt(made.handle, std::move(made.bytes));
    }();
    return profile;
}

std::shared_ptr<const Profile> Profile::describedSrgb()
{
    static const std::shared_ptr<const Profile> profile = [] {
        BuiltIn made = builtIn(makeDescribedSrgb);
        return adopt(made.handle, std::move(made.bytes));
    }();
    return profile;
}

std::shared_ptr<const Profile> Profile::lab()
{
    static const std::shared_ptr<const Profile> profile = [] {
        BuiltIn made = builtIn(makeLab);
        return adopt(made.handle, std::move(made.bytes));
    }();
    return profile;
}

} // namespace colour
