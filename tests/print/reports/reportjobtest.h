#pragma once
// The reports of a job: a new job file whose subjects have first and last names and whose folders
// have a "Teacher" and a "Room" field, helpers that add folders, subjects and matched images, the
// fake backend's printers ("archive", the photo printer "Photo" and the PDF printer "Reports") and
// the report settings emptied around each test.
#include "print/reports/reportorderdlg.h"
#include "print/reports/reportsettings.h"
#include "tests/filestore/gqvtest.h"
#include "tests/model/details/detailstesting.h"
#include "tests/print/reports/reporttesting.h"

#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QTimer>

// Printed lines in test messages one a line.
inline void PrintTo(const QStringList &lines, std::ostream *os)
{
    *os << "\n" << lines.join(QLatin1Char('\n')).toStdString() << "\n";
}

namespace reporttest {

// Answers the report options once they are up: the printer and the folder field, then OK; or Cancel.
inline void onOptions(const QString &printer, const QString &field, bool ok = true)
{
    QTimer::singleShot(0, [=] {
        auto *dialog = dynamic_cast<CReportOrderDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *printers = qobject_cast<QComboBox *>(dialog->GetDlgItem(CReportOrderDlg::IDC_PRINTER));
        printers->setCurrentIndex(printers->findText(printer));
        emit printers->activated(printers->currentIndex());
        auto *fields = qobject_cast<QComboBox *>(dialog->GetDlgItem(CReportOrderDlg::IDC_FOLDER_FIELD));
        fields->setCurrentIndex(fields->findText(field));
        dialog->GetDlgItem(ok ? IDOK : IDCANCEL)->setFocus();
        QMetaObject::invokeMethod(dialog->GetDlgItem(ok ? IDOK : IDCANCEL), "click");
    });
}

// Keeps the profile in a temporary folder of its own while it lives (never the user's), under
// organisation "Brand" and application "Product", and puts the process's names back afterwards.
class ScopedProfile {
public:
    ScopedProfile()
        : m_config(qgetenv("XDG_CONFIG_HOME")), m_organisation(QCoreApplication::organizationName()),
          m_application(QCoreApplication::applicationName()), m_format(QSettings::defaultFormat())
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Product"));
        SetRegistryKey(u"Brand");
    }
    ~ScopedProfile()
    {
        if (m_config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_config);
        QCoreApplication::setOrganizationName(m_organisation);
        QCoreApplication::setApplicationName(m_application);
        QSettings::setDefaultFormat(m_format);
    }
    ScopedProfile(const ScopedProfile &) = delete;
    ScopedProfile &operator=(const ScopedProfile &) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_config;
    QString m_organisation;
    QString m_application;
    QSettings::Format m_format;
};

class ReportJobTest : public gqvtest::StoreTest, public PdfReader {
protected:
    ReportJobTest()
    {
        FakePrinter photo;
        photo.codes = {kLetter, kA4};
        photo.sizes = {CSize(Tenths(8.5), Tenths(11)), CSize(2100, 2970)};
        photo.defaults = FakePaperSettings(kA4, DMORIENT_PORTRAIT);
        backend.printers["Photo"] = photo;
        backend.printers["archive"] = photo;
        backend.printers["Reports"] = PdfPrinter(pdf());
        GetReportSettings() = CReportSettings();
    }
    ~ReportJobTest() override { GetReportSettings() = CReportSettings(); }

    void SetUp() override
    {
        ASSERT_TRUE(document->CreateJob(path("Job.gqv"), 0, {}, false));
        document->SetItemDetailFields(Fields({Field(CString("id-First"), CString("First"), SpecialFirstName),
                                              Field(CString("id-Last"), CString("Last"), SpecialLastName)}));
        document->SetFolderDetailFields(
            Fields({Field(CString("id-Teacher"), CString("Teacher")), Field(CString("id-Room"), CString("Room"))}));
        // Payments are as entered: nobody counts as paid beforehand.
        document->SetJobPrePaid(false);
    }

    CString folder(const char *name, const char *teacher = "")
    {
        CDetailsValues values;
        values.Set(CString("id-Teacher"), Variant(CString(teacher)));
        return document->AddFolder(CString(), CString(name), values);
    }
    CString subject(const char *first, const char *last, const CString &home = CString())
    {
        CDetailsValues values;
        values.Set(CString("id-First"), Variant(CString(first)));
        values.Set(CString("id-Last"), Variant(CString(last)));
        return document->AddItem(home, CString(first) + " " + CString(last), values);
    }
    // Matches a new image, numbered `number`, to the subject.
    void photograph(const CString &subjectId, int number)
    {
        store().StoreImageAt(-2, number, ImageSource(), 0, {});
        document->MatchImageToItem(number, subjectId);
    }
    // A match entry for the subject that has lost its image: planned, not taken.
    void plan(const CString &subjectId, int number)
    {
        photograph(subjectId, number);
        for (const CString &entry : document->GetItemMatches(subjectId))
            store().RemoveMatchImage(entry);
    }

    // The lines of the only printed page, each trimmed, with runs of two or more spaces (between
    // cells) as " | " and amounts without their currency sign.
    QStringList printedLines()
    {
        const QStringList pages = pageTexts();
        EXPECT_EQ(pages.size(), 1);
        QStringList lines;
        for (const QString &line : pages.value(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.trimmed()
                         .replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" | "))
                         .remove(QRegularExpression(QStringLiteral("[^\\s\\d|,.]+(?=\\d+\\.\\d\\d\\b)")));
        return lines;
    }
    // The dark pixels of the first page where the line of the first word `rowWord` meets the column
    // whose header is the word `columnWord`, 8 points either side of the header's middle: what a
    // check box there shows.
    int inkInCell(const QString &rowWord, const QString &columnWord)
    {
        constexpr double kHalfWidth = 8;
        constexpr double kPixelsPerPoint = kDpi / 72.0;
        const QString boxes = RunTool(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                       QStringLiteral("-l"), QStringLiteral("1"), pdf(), QStringLiteral("-")});
        QRectF row, column;
        const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
        for (auto match = word.globalMatch(boxes); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            const QRectF box(QPointF(found.captured(1).toDouble(), found.captured(2).toDouble()),
                             QPointF(found.captured(3).toDouble(), found.captured(4).toDouble()));
            if (row.isNull() && found.captured(5) == rowWord)
                row = box;
            if (column.isNull() && found.captured(5) == columnWord)
                column = box;
        }
        EXPECT_FALSE(row.isNull() || column.isNull()) << rowWord.toStdString() << " " << columnWord.toStdString();
        const QImage page = render(1);
        const QRect cell(
            QPoint(int((column.center().x() - kHalfWidth) * kPixelsPerPoint), int(row.top() * kPixelsPerPoint)),
            QPoint(int((column.center().x() + kHalfWidth) * kPixelsPerPoint), int(row.bottom() * kPixelsPerPoint)));
        int ink = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                ink += page.valid(x, y) && qGray(page.pixel(x, y)) < 128;
        return ink;
    }
    // Whether command `id` is enabled.
    bool enabled(UINT id)
    {
        ui::CmdUI state(id);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &state};
        document->OnCmdMsg(id, call);
        return state.handled && state.enabled;
    }

    ScopedProfile profile;
    FakePrinterBackend backend;
    ScopedPrinterBackend installed{&backend};
};

} // namespace reporttest
