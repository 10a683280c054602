#pragma once
// Shared set-up of the PDF writer tests: a temporary folder, JPEG fixtures made by PIL, an sRGB
// profile made by Little CMS, and the independent readers of what the writer writes (qpdf and
// poppler's tools).
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pdftest {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray errors;
};

// While it lives, zlib's compress2 fails in this test program as it does without memory.
class FailingCompression {
public:
    FailingCompression();
    ~FailingCompression();
    FailingCompression(const FailingCompression &) = delete;
    FailingCompression &operator=(const FailingCompression &) = delete;
};

// Runs a program with its arguments and waits for it to end.
ToolRun RunTool(const QString &program, const QStringList &arguments);

// Every byte of a file; empty when it cannot be read.
QByteArray ReadFile(const QString &path);

// The profile Little CMS makes for sRGB, as saved to memory.
std::vector<uint8_t> SrgbProfile();

// The JSON of `qpdf --json --json-key=objects` for a file: the "objects" member.
QJsonObject QpdfObjects(const QString &pdf);

// The text of an indirect object from "N 0 obj" up to and including its "endobj" line and the
// empty line after it; empty when the file has no such object.
QByteArray ObjectText(const QByteArray &file, int number);

class PdfTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    std::string pathText(const QString &name) const { return path(name).toStdString(); }

    // A JPEG made by PIL, quality 95 without chroma subsampling: `mode` "RGB" (a colour ramp),
    // "blocks" (a flat colour per 8 by 8 block, which JPEG keeps exactly), "L"
    // (8-bit grey, the left half 0 and the right half 255: a mask), "ramp" (8-bit grey ramp) or
    // "CMYK" (one colour).
    QString jpeg(const QString &name, const QString &mode, int width, int height) const;

    // Checks `qpdf --check`: exit 0 and nothing on the error channel (no warning).
    static void expectQpdfClean(const QString &pdf);

private:
    QTemporaryDir m_dir;
};

} // namespace pdftest
