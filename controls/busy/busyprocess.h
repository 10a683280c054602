#pragma once
// The own-thread busy box as a helper process. Widgets live on the GUI thread only, yet this box
// must paint and take Cancel while the main thread blocks, so it runs in a process of its own:
// the program started as "<exe> --busy-box", spoken to through a line protocol (UTF-8, one
// command a line) on its standard input and output:
//   box -> main   "ready"                       the box exists (sent once, first)
//   main -> box   "show SEQ DELAY CANCEL CANCELLED X Y W H FRAME TEXT"
//                 DELAY in ms; CANCEL, CANCELLED 0 or 1; X Y W H the frame's geometry (all 0 when
//                 there is no frame) to centre over; FRAME the frame's native window, the box's
//                 transient parent under X11 (0: none); TEXT the rest of the line, with "\" written
//                 "\\" and a line break "\n"
//   main -> box   "hide SEQ"
//   box -> main   "cancelled SEQ"                Cancel was pressed while command SEQ was shown
// Closing the box's input ends it. Commands are numbered so that a Cancel pressed for an entry
// is never taken for a later one.
#include "controls/busy/busybox.h"

#include <QProcess>
#include <QString>

class BusyProcess : public BusyBox {
public:
    // The longest wait for a starting box's "ready".
    static constexpr int kStartLimitMs = 5000;
    // How long an ended box may take to go before it is killed.
    static constexpr int kEndWaitMs = 1000;

    BusyProcess() = default;
    // Ends the process: its input closed, then a short wait, then kill.
    ~BusyProcess() override;

    // Starts `executable` --busy-box and waits for its "ready" at most `limitMs`. False (and no
    // process left) when it did not start, ended or stayed silent.
    bool Start(const QString &executable, int limitMs = kStartLimitMs);
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 ProcessId() const { return m_pid; }

    // Commands to a box that has ended are dropped; such a box is neither visible nor cancelled.
    void Show(UINT delayMs, const BusyEntry &entry) override;
    void Hide() override;
    // Reads what the box has written so far, without waiting.
    bool IsCancelled() override;
    // Shown and its delay over (on the ui clock).
    bool IsVisible() override;

private:
    void send(const QByteArray &line);
    void readLines();
    void end();

    QProcess m_process;
    qint64 m_pid = 0;
    int m_seq = 0;
    bool m_cancelled = false;
    bool m_showing = false;
    qint64 m_visibleAt = 0;
};

// The box side: runs the box process until its input ends; answers the process exit code.
int RunBusyBox(int &argc, char **argv);

// Encoding of the TEXT field.
QByteArray EscapeBusyText(const QString &text);
QString UnescapeBusyText(const QByteArray &field);
