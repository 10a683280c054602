#pragma once
// ICC profile files in use: a profile named by a file in the colour directory or by a path, or a
// temporary copy of a profile the job stores; the texts a profile describes itself with; and the
// byte source of a stored profile that the ICC reader (foundation/files/iccreader.h) walks.
// Failures raise CMyException with the source name "icmbase".
#include "foundation/files/iccfiles.h"
#include "platform/text/cstring.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <memory>
#include <string>

class CTheDocument;

// The source name of the failures that colour profiles and colour spaces raise.
constexpr const char *kIcmBaseSource = "icmbase";

// One profile file. A temporary copy lives exactly as long as its ColorProfile: it sits in a
// private folder (mode 0700) of the temporary-files folder, is read-only once written and is
// deleted, with its folder, when the profile ends. A profile opened by name leaves its file alone.
class ColorProfile {
public:
    // Where a profile's bytes are written to; Write raises on failure.
    class ProfileStream {
    public:
        virtual ~ProfileStream() = default;
        virtual void Write(const void *data, size_t size) = 0;
    };
    // What writes a whole profile into a stream (a profile the job stores).
    class ProfileReader {
    public:
        virtual ~ProfileReader() = default;
        virtual void stream(ProfileStream &out) = 0;
    };
    // The texts of the tags 'desc', 'dmnd', 'dmdd' and 'cprt'; empty for a tag the profile lacks.
    using Descriptions = std::array<CString, 4>;

    // A profile by a bare or relative name (found in the colour directory) or by a path. `path` is
    // where the file is opened; `name` what the colour-space functions are given: the name as given
    // when relative, the path relative to the colour directory when inside it, else the normalised
    // path. An invalid name raises HRESULT_FROM_WIN32(ERROR_INVALID_NAME).
    explicit ColorProfile(const CString &nameOrPath);
    // A temporary copy of what the reader writes. Whatever the reader raises passes on, and the
    // partly written copy is gone then.
    explicit ColorProfile(ProfileReader &reader);
    ~ColorProfile();
    ColorProfile(const ColorProfile &) = delete;
    ColorProfile &operator=(const ColorProfile &) = delete;

    const CString &path() const { return m_path; }
    const CString &name() const { return m_name; }
    bool isTemporaryCopy() const { return m_file >= 0; }

    // Read once, on first use, and kept. A file that cannot be opened raises its system error; one
    // that is no profile, or whose tag table is damaged, raises 0x800707DB (ERROR_INVALID_PROFILE).
    const Descriptions &GetDescriptions();
    // The file's bytes; raises the system error when it cannot be read.
    QByteArray ReadBytes() const;

private:
    CString m_path;
    CString m_name;
    int m_file = -1;  // the read handle of a temporary copy
    CString m_folder; // its private folder
    std::unique_ptr<Descriptions> m_descriptions;
};

// Writes a profile into a new temporary file in a private folder. Ending it without TakeReadHandle
// deletes the file and its folder.
class ProfileStreamer : public ColorProfile::ProfileStream {
public:
    ProfileStreamer();
    ~ProfileStreamer() override;
    ProfileStreamer(const ProfileStreamer &) = delete;
    ProfileStreamer &operator=(const ProfileStreamer &) = delete;

    void Write(const void *data, size_t size) override;
    // Ends the writing: the file becomes read-only and a read handle on it is answered; the file,
    // its folder and the handle then belong to the caller.
    int TakeReadHandle();

    const CString &path() const { return m_path; }
    const CString &folder() const { return m_folder; }

private:
    CString m_folder;
    CString m_path;
    int m_file = -1;
};

// Byte ranges of a profile the job stores under a colour-space key (-1 the job's bitmap space):
// the whole profile is loaded on the first read, then every read points into it.
class iccDocReader : public hvz::iccReader {
public:
    iccDocReader(CTheDocument &document, int key) : m_document(document), m_key(key) {}
    int Read(uint32_t offset, uint8_t **data, uint32_t size) override;

private:
    CTheDocument &m_document;
    int m_key;
    QByteArray m_bytes;
};
