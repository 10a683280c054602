#include "foundation/archive/archive.h"

#include <system_error>

namespace {

// The last component of a source path (either separator).
std::string fileName(const char *path)
{
    const std::string p(path ? path : "");
    const size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string located(const std::string &text, const char *file, int line)
{
    return "Archive Exception [" + text + "]\n" + fileName(file) + "(" + std::to_string(line) + ")";
}

// The system's text for a code without its trailing line breaks; "Unknown error" when there is none.
std::string systemText(HRESULT hr)
{
    std::string text = HResultText(hr).toStdString();
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    if (text.empty() || text.size() > 511)
        return "Unknown error";
    return text;
}

} // namespace

Archive::Exception::Exception(HRESULT hr, const char *file, int line)
    : Exception(located(systemText(hr), file, line).c_str())
{
    m_result = hr;
}

Archive::Exception::Exception(const char *text, const char *file, int line)
    : Exception(located(text, file, line).c_str())
{
}

// The iostream category's own text differs between standard libraries; ours is fixed.
Archive::Exception::Exception(const char *text)
    : std::ios_base::failure(text, std::make_error_code(std::io_errc::stream)),
      m_what(std::make_shared<const std::string>(std::string(text) + ": iostream stream error"))
{
}

const char *Archive::Exception::what() const noexcept
{
    return m_what->c_str();
}

Archive::BadSchema::BadSchema(const char *file, int line, bool newer)
    : Exception("Bad schema", file, line), m_newer(newer)
{
}

Archive::EndOfFile::EndOfFile() : Exception("End of file") {}

Archive::EndOfFile::EndOfFile(const char *file, int line) : Exception("End of file", file, line) {}
