/*
 * Turns the place and text of an internal error into one detail line, appends it to a report file
 * on the desktop, and then offers it to the registered display or, failing that, to the Qt log.
 * The display pointer is atomic, so it can be exchanged on one thread while another reports.
 */
#include "model/internalerror.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtDebug>

#include <atomic>

namespace {

// Where users send internal-error reports.
constexpr char16_t kSupportEmail[] = u"support@tessalin.com";

std::atomic<InternalErrorDisplay> g_display{nullptr};

void AppendToDesktopReport(const CString &detail)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Qt may name a desktop folder that does not exist, so its presence is tested too.
    if (desktop.isEmpty() || !QDir(desktop).exists())
        return;
    QFile file(QDir(desktop).filePath(InternalErrorReportName().qstring()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // The stamp is filled in before the detail is joined on, so a percent mark in the detail is
    // not taken for a placeholder.
    const QString report = QStringLiteral("--- %1 --- Internal Error ---\n").arg(stamp) + detail.qstring() + u'\n';
    file.write(report.toUtf8());
}

} // namespace

InternalErrorDisplay RegisterInternalErrorDisplay(InternalErrorDisplay display)
{
    return g_display.exchange(display);
}

CString InternalErrorReportName()
{
    return CString(QCoreApplication::applicationName() + QStringLiteral(" Internal Error.txt"));
}

CString InternalErrorDetail(const char *sourceFile, unsigned line, const CString &text)
{
    QString file = QString::fromUtf8(sourceFile);
    // The later of the two separators counts: in "model/itemsset.cpp" it is at 5, so the name
    // starts at 6. Without a separator both searches give -1 and the whole name stays.
    file = file.mid(std::max(file.lastIndexOf(u'\\'), file.lastIndexOf(u'/')) + 1);
    CString detail;
    detail.Format(u"%s(%u): %s", CString(file), line, text);
    return detail;
}

void WriteInternalErrorReport(const char *sourceFile, unsigned line, const CString &text)
{
    const CString detail = InternalErrorDetail(sourceFile, line, text);
    AppendToDesktopReport(detail);

    CString message;
    message.Format(u"Sorry! An internal error occurred saving this file.\n\n"
                   u"The information below has been saved to `%s' on your Desktop. Please email this to %s asap.\n\n"
                   u"You should do File - Save to try again as soon as possible.",
                   InternalErrorReportName(), CString(kSupportEmail));
    // Loaded once, so the pointer tested is the one called even if the display is exchanged
    // meanwhile.
    const InternalErrorDisplay display = g_display.load();
    if (!display || !display(message, detail))
        qWarning().noquote() << message.qstring() << '\n' << detail.qstring();
}
