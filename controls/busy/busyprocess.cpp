/*
 * Holds both ends of the line protocol. On the main side, BusyProcess starts the helper, waits for
 * its greeting, writes numbered commands and collects Cancel answers when asked. On the box side,
 * RunBusyBox reads commands on a separate thread and queues them to the GUI thread, where
 * BoxServer applies them to a CBusyDlg. The command number links the two: an answer counts only if
 * it carries the number of the latest command.
 */
#include "controls/busy/busyprocess.h"

#include "controls/busy/busydlg.h"
#include "platform/ui/window/clock.h"
#include "platform/ui/window/winapp.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

// Works on UTF-8 bytes, which is sound because the bytes of a multi-byte character never equal a
// backslash or a line break. Carriage returns are dropped, so a CR LF pair becomes a single
// escaped break.
QByteArray EscapeBusyText(const QString &text)
{
    QByteArray out;
    for (char c : text.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// Reads left to right and consumes an escape as a pair, so an escaped backslash followed by the
// letter n yields those two characters and not a line break. A lone backslash at the end is kept.
QString UnescapeBusyText(const QByteArray &field)
{
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            ++i;
            out += field[i] == 'n' ? '\n' : field[i];
        } else {
            out += field[i];
        }
    }
    return QString::fromUtf8(out);
}

// ---- The main side ----

BusyProcess::~BusyProcess()
{
    end();
}

bool BusyProcess::Start(const QString &executable, int limitMs)
{
    // One clock covers both the start and the greeting: if starting takes 1200 ms of a 5000 ms
    // limit, 3800 ms are left for "ready".
    QElapsedTimer waited;
    waited.start();
    m_process.setProgram(executable);
    m_process.setArguments({QStringLiteral("--busy-box")});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(limitMs)) {
        end();
        return false;
    }
    m_pid = m_process.processId();
    // Output can arrive in pieces, so the wait repeats until a whole line is there.
    while (!m_process.canReadLine()) {
        const qint64 left = limitMs - waited.elapsed();
        if (left <= 0 || !m_process.waitForReadyRead(int(left))) {
            end();
            return false;
        }
    }
    if (m_process.readLine().trimmed() != "ready") {
        end();
        return false;
    }
    return true;
}

void BusyProcess::Show(UINT delayMs, const BusyEntry &entry)
{
    ++m_seq;
    m_cancelled = entry.cancelled;
    m_showing = true;
    // Worked out here instead of being reported by the box, so IsVisible needs no exchange with
    // the helper.
    m_visibleAt = ui::GetClock().Milliseconds() + delayMs;
    // Without a main window this default rectangle sends 0 for position and size, which the box
    // treats as empty and answers by centring on the screen.
    QRect frame;
    quint64 window = 0;
    if (QWidget *main = ui::AfxGetMainWnd()) {
        frame = main->frameGeometry();
        if (main->isVisible())
            window = main->winId();
    }
    const QString head = QStringLiteral("show %1 %2 %3 %4 %5 %6 %7 %8 %9 ")
                             .arg(m_seq)
                             .arg(delayMs)
                             .arg(entry.cancelAllowed ? 1 : 0)
                             .arg(entry.cancelled ? 1 : 0)
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(frame.width())
                             .arg(frame.height())
                             .arg(window);
    // The message is appended after the placeholders are filled, so a percent sign followed by a
    // digit in it is not replaced.
    send(head.toUtf8() + EscapeBusyText(entry.message.qstring()));
}

void BusyProcess::Hide()
{
    // Hiding takes a number too, so a Cancel answer still under way for the hidden entry no longer
    // matches.
    ++m_seq;
    m_cancelled = false;
    m_showing = false;
    send("hide " + QByteArray::number(m_seq));
}

bool BusyProcess::IsCancelled()
{
    readLines();
    return m_cancelled;
}

bool BusyProcess::IsVisible()
{
    return m_showing && IsRunning() && ui::GetClock().Milliseconds() >= m_visibleAt;
}

void BusyProcess::send(const QByteArray &line)
{
    if (!IsRunning())
        return;
    m_process.write(line + '\n');
    // The main thread may block right after this: the line must be in the pipe now.
    m_process.waitForBytesWritten(kEndWaitMs);
}

void BusyProcess::readLines()
{
    // A zero timeout takes in what is already in the pipe, even when the event loop is not
    // running.
    if (IsRunning())
        m_process.waitForReadyRead(0);
    while (m_process.canReadLine()) {
        const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
        // If command 7 is the latest, a late "cancelled 6" is read and dropped.
        if (words.size() == 2 && words[0] == "cancelled" && words[1].toInt() == m_seq)
            m_cancelled = true;
    }
}

void BusyProcess::end()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // End of input makes the helper's reader thread ask its event loop to quit. Only a helper that
    // has not gone after kEndWaitMs is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kEndWaitMs)) {
        m_process.kill();
        m_process.waitForFinished(kEndWaitMs);
    }
}

// ---- The box side ----

namespace {

class BoxServer {
public:
    explicit BoxServer(CBusyDlg &box) : m_box(box)
    {
        // The number is read when the button is pressed, so the answer names the command shown at
        // that moment.
        box.SetCancelListener([this] { write("cancelled " + QByteArray::number(m_shown)); });
    }

    static void write(const QByteArray &line)
    {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        // Output to a pipe is normally buffered in blocks; without the flush the short line would
        // not reach the main side.
        std::fflush(stdout);
    }

    void Handle(const QByteArray &line)
    {
        if (line.startsWith("hide ")) {
            m_shown = line.mid(5).toInt();
            m_box.Hide();
            return;
        }
        if (!line.startsWith("show "))
            return;
        // Nine numbers, then the text (which may hold spaces).
        QList<QByteArray> fields;
        // Starts just past "show ". After the loop it stands at the text: "show 3 500 1 0 0 0 800
        // 600 0 Saving file" gives number 3, a 500 ms delay, Cancel allowed and the text "Saving
        // file". A line with too few fields is ignored.
        int at = 5;
        for (int i = 0; i < 9; ++i) {
            const int space = line.indexOf(' ', at);
            if (space < 0)
                return;
            fields.append(line.mid(at, space - at));
            at = space + 1;
        }
        BusyEntry entry;
        entry.message = UnescapeBusyText(line.mid(at));
        entry.cancelAllowed = fields[2] == "1";
        entry.cancelled = fields[3] == "1";
        m_shown = fields[0].toInt();
        m_box.SetCentreArea(QRect(fields[4].toInt(), fields[5].toInt(), fields[6].toInt(), fields[7].toInt()));
        setFrame(fields[8].toULongLong());
        m_box.Show(fields[1].toUInt(), entry);
    }

private:
    // Under X11 the box stays above the frame of the other process as its transient.
    void setFrame(quint64 id)
    {
        if (id == m_frameId || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        m_frameId = id;
        m_frame.reset(id ? QWindow::fromWinId(WId(id)) : nullptr);
        // Forces the native window into being, since windowHandle may be null before that.
        m_box.winId();
        if (QWindow *window = m_box.windowHandle())
            window->setTransientParent(m_frame.get());
    }

    CBusyDlg &m_box;
    int m_shown = 0;
    quint64 m_frameId = 0;
    std::unique_ptr<QWindow> m_frame;
};

} // namespace

int RunBusyBox(int &argc, char **argv)
{
    ui::WinApp app(argc, argv);
    CBusyDlg box;
    if (!box.CreateBox(nullptr))
        return 1;
    BoxServer server(box);
    BoxServer::write("ready");
    // Standard input blocks, so a thread reads it and hands each line to the GUI thread.
    std::thread reader([&app, &server] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QByteArray bytes = QByteArray::fromStdString(line);
            QMetaObject::invokeMethod(
                &app, [&server, bytes] { server.Handle(bytes); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    const int code = app.exec();
    // The thread uses app and server by reference, so it must finish before they go out of scope.
    reader.join();
    return code;
}
