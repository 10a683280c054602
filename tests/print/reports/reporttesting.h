#pragma once
// Shared set-up of the report tests: the fake backend's PDF printer "Reports" (144 dpi, A4, Qt's
// PDF output to a file in a temporary folder) beside the photo printer, and poppler's tools that
// read what was printed; for the reports of a job, a job file with folders, subjects and folder
// fields over the same printers.
#include "print/printerchoice.h"
#include "tests/print/printtesting.h"

#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace reporttest {

constexpr int kDpi = 144;

// A program's standard output; fails the calling test when it cannot be run or exits with an error.
inline QString RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The PDF printer: A4 at kDpi, printing into `pdf`.
inline FakePrinter PdfPrinter(const QString &pdf)
{
    FakePrinter printer;
    printer.codes = {kA4};
    printer.sizes = {CSize(2100, 2970)};
    printer.defaults = FakePaperSettings(kA4, DMORIENT_PORTRAIT);
    printer.dpi = kDpi;
    printer.pdfFile = pdf;
    return printer;
}

// Poppler's readings of the PDF file "report.pdf" in a temporary folder of its own.
class PdfReader {
public:
    const QString &pdf() const { return m_pdf; }

    // The PDF's pages as `pdftotext -layout` reads them.
    QStringList pageTexts() const
    {
        QStringList pages =
            RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_pdf, QStringLiteral("-")})
                .split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
            pages.pop_back();
        return pages;
    }
    // A line of `pdfinfo`, such as "Pages" or "Page size", without its name.
    QString info(const QString &name) const
    {
        for (const QString &line : RunTool(QStringLiteral("pdfinfo"), {m_pdf}).split(QLatin1Char('\n')))
            if (line.startsWith(name + QLatin1Char(':')))
                return line.mid(name.size() + 1).trimmed();
        return QString();
    }
    // Page `page` (1 the first) rendered by pdftoppm at the printer's resolution, one pixel a device
    // unit.
    QImage render(int page) const
    {
        const QString base = m_pdf + QStringLiteral("-page");
        const QString number = QString::number(page);
        RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"), number,
                 QStringLiteral("-l"), number, QStringLiteral("-singlefile"), m_pdf, base});
        return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    }

private:
    QTemporaryDir m_folder;
    QString m_pdf = m_folder.filePath(QStringLiteral("report.pdf"));
};

class ReportTest : public PrintTest, public PdfReader {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        backend.printers["Reports"] = PdfPrinter(pdf());
    }

    PrinterChoice printer{CString("Reports")};
};

} // namespace reporttest
