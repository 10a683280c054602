/*
 * Builds the message of each send failure in its constructor, so that what() merely hands out text
 * the exception already owns.
 */
#include "print/filesend/sendexceptions.h"

#include "foundation/errors/errortexts.h"
#include "foundation/files/savefile.h"

#include <cstring>

namespace {

std::string utf8(const CString &text)
{
    return text.qstring().toStdString();
}

std::string zipErrorText(int code, int error)
{
    switch (code) {
    case ZIPError::kBadZipFile:
        return "Invalid ZIP file";
    case ZIPError::kBadParameter:
        return "ZIP error (bad parameter)";
    case ZIPError::kFileError: {
        std::string text;
        // The errno is turned into an HRESULT to look up the Windows wording; strerror serves when
        // there is none.
        if (!FormatWin32ErrorText(text, uint32_t(savefile::HResultFromErrno(error))))
            text = std::strerror(error);
        return text;
    }
    default:
        return "Internal ZIP error";
    }
}

} // namespace

MissingImage::MissingImage(int number, const CString &name)
    : m_text("Missing image file (" + std::to_string(number) + "): " + utf8(name))
{
}

MissingTemplate::MissingTemplate(const CString &key) : m_text("Missing template file: " + utf8(key)) {}

SameFileName::SameFileName(const CString &first, const CString &second)
    : m_text("Two files of the same name cannot be sent to the lab:\n" + utf8(first) + "\n" + utf8(second))
{
}

// The errno is kept for kFileError alone: ZIPError(-102, 5) reports a bad parameter and
// SystemError() 0.
ZIPError::ZIPError(int code, int error)
    : std::runtime_error(zipErrorText(code, error)), m_code(code), m_error(code == kFileError ? error : 0)
{
}
