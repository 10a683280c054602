#pragma once
// The failures of sending a job to a laboratory that name what went wrong in their own words.
#include "platform/text/cstring.h"

#include <stdexcept>
#include <string>

// A linked image whose file path is empty: "Missing image file (%d): %s".
class MissingImage : public std::exception {
public:
    MissingImage(int number, const CString &name);
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// A template key that the job's template set does not hold: "Missing template file: %s".
class MissingTemplate : public std::exception {
public:
    explicit MissingTemplate(const CString &key);
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// Two files of one name (compared without case) in different folders that would land under one
// name at the laboratory.
class SameFileName : public std::exception {
public:
    SameFileName(const CString &first, const CString &second);
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// A failure of the ZIP writer by its result code; for -1 (a file that could not be opened, read or
// written) it keeps the system error of that moment and shows the system's text for it.
class ZIPError : public std::runtime_error {
public:
    static constexpr int kFileError = -1;
    static constexpr int kBadParameter = -102;
    static constexpr int kBadZipFile = -103;

    // `error` is the errno of a file error (code -1), else 0.
    ZIPError(int code, int error);
    int Code() const { return m_code; }
    int SystemError() const { return m_error; }

private:
    int m_code;
    int m_error;
};
