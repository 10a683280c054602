#pragma once
// Colour profiles over Little CMS 2: opened from memory, from a file, or lcms2's built-in sRGB and
// CIELab profiles. Every profile lives in the one lcms2 context of the process, whose error handler
// keeps lcms2's last message of the calling thread (nothing is printed), so a failure can say why.
// A profile is immutable once opened and may be shared between threads.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace colour {

// The colour space of a profile's data side (its header's data colour space).
enum class ColourSpace { Rgb, Grey, Cmyk, Lab, Other };

// An MD5 digest of a profile's bytes.
using Digest = std::array<uint8_t, 16>;

// Rendering intents in ICC numbering.
constexpr int kPerceptual = 0;
constexpr int kRelativeColorimetric = 1;
constexpr int kSaturation = 2;
constexpr int kAbsoluteColorimetric = 3;

class Profile {
public:
    // Opens a profile from its bytes. Null, with the reason in *why when given, when the bytes are not
    // one whole profile (the size in its header differs from their count) or lcms2 cannot open them.
    static std::shared_ptr<const Profile> fromMemory(const QByteArray &bytes, QString *why = nullptr);
    // Opens the profile file at path; null, with the reason, when it cannot be read or opened.
    static std::shared_ptr<const Profile> fromFile(const QString &path, QString *why = nullptr);
    // lcms2's built-in sRGB (v4) and D50 CIELab (v4) profiles, made once. Transforms use lcms2's own
    // exact tables; their bytes carry a fixed creation date, so they are the same in every run.
    static std::shared_ptr<const Profile> srgb();
    static std::shared_ptr<const Profile> lab();
    // lcms2's sRGB described "sRGB IEC61966-2.1", the name under which profiles know sRGB: what the
    // colour directory's standard sRGB file reads as when the machine has none.
    static std::shared_ptr<const Profile> describedSrgb();

    ~Profile();
    Profile(const Profile &) = delete;
    Profile &operator=(const Profile &) = delete;

    ColourSpace colourSpace() const { return m_space; }
    const QByteArray &bytes() const { return m_bytes; }
    const Digest &digest() const { return m_digest; }
    // The lcms2 profile handle (cmsHPROFILE), for the transforms of colourtransforms.h.
    void *handle() const { return m_handle; }

private:
    Profile(void *handle, QByteArray bytes);
    // Owns the lcms2 handle from now on, also when this fails.
    static std::shared_ptr<const Profile> adopt(void *handle, QByteArray bytes);

    void *m_handle;
    QByteArray m_bytes;
    Digest m_digest{};
    ColourSpace m_space = ColourSpace::Other;
};

// The colour space an ICC header declares for its data (bytes 16 to 19), without opening the
// profile; Other when the bytes are too short or the space is none of ours.
ColourSpace declaredColourSpace(const QByteArray &profile);

// lcms2's context (cmsContext) of every profile and transform.
void *lcmsContext();

// The last message lcms2 reported on this thread, and clearing it before a call.
QString lastLcmsError();
void clearLcmsError();

} // namespace colour
