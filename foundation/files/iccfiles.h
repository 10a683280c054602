#pragma once
// Reading ICC profile files for lists of profiles: the byte source of a profile file and the tag
// receiver that collects the four texts a profile describes itself with, both walked by the ICC
// reader (foundation/files/iccreader.h); and the open-file dialog for a profile.
#include "foundation/files/iccreader.h"
#include "platform/text/cstring.h"

#include <QByteArray>

#include <cstdint>
#include <string>

class QWidget;

// Byte ranges of a profile file (the colour directory's standard sRGB too, also when no such file
// exists). The file's first 4 KB are read once and handed out by pointer, the rest is read into the
// caller's buffer. Never raises: -1 a read failure (lastError() says which errno), -2 the file ends
// early.
class iccFileReader : public hvz::iccReader {
public:
    ~iccFileReader() override;
    bool Open(const CString &path);
    int Read(uint32_t offset, uint8_t **data, uint32_t size) override;
    int lastError() const { return m_lastError; }

private:
    // Up to size bytes at offset into buffer: the count read, or -1 (lastError set).
    int readAt(uint32_t offset, uint8_t *buffer, uint32_t size);

    int m_file = -1;
    QByteArray m_head;          // the file's first bytes, read once
    bool m_headIsWhole = false; // the file ends within them
    QByteArray m_standIn;       // the bytes of a standard sRGB that has no file
    int m_lastError = 0;
};

// Collects the four text tags, narrow in the ANSI code page (Windows-1252). With device-class or
// colour-space lists (zero-terminated, signatures as big-endian numbers: 'mntr' is 0x6D6E7472) a
// profile outside them is rejected at its header: the walk answers 1 with seenDesc false. The walk
// also answers 1 when it stopped early because all four tags were met.
class iccReadDesc : public hvz::iccReadFn {
public:
    explicit iccReadDesc(const uint32_t *deviceClasses = nullptr, const uint32_t *colourSpaces = nullptr)
        : m_deviceClasses(deviceClasses), m_colourSpaces(colourSpaces)
    {
    }
    int OnHeader(const uint8_t *header) override;
    int OnTag(const char *signature, const uint8_t *data, uint32_t size) override;

    bool seenDesc = false, seenDmnd = false, seenDmdd = false, seenCprt = false;
    std::string desc, dmnd, dmdd, cprt;

private:
    const uint32_t *m_deviceClasses;
    const uint32_t *m_colourSpaces;
};

// The open-file dialog for a profile, starting in the colour directory when `path` is relative;
// true, with the chosen path in `path`, on OK.
bool BrowseForColorProfile(CString &path, QWidget *parent);
