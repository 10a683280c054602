// A key typed into the text image control: the item takes the character, raises its change, and
// the control lays the view out again and repaints it, at 1,000, 2,500 and 5,000 characters.
// Goal: under 16 ms at 5,000 characters (key_ms), beside a QTextEdit typing the same character into
// the same text and repainting (key_vs_qtextedit). Windows are drawn offscreen; nothing is written.
#include "controls/images/hvztextimagectrl.h"
#include "bench/benchsupport.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextEdit>
#include <benchmark/benchmark.h>

namespace {

using bench::app;

constexpr double kPixelsPerSizeUnit = 16;

// Words in paragraphs of about 200 characters, `length` characters in all.
QString sampleText(int length)
{
    const QString words = QStringLiteral("Portrait of the class with names in rows ");
    QString text;
    while (text.size() < length)
        text += (text.size() % 200 < words.size() && !text.isEmpty()) ? QStringLiteral("\r") + words : words;
    return text.left(length);
}

ComPtr<ITextItem> textItem(const QString &text)
{
    ComPtr<IUnknown> unknown;
    ComPtr<ITextItem> item;
    ComPtr<IRichTextItem> rich;
    if (FAILED(CoCreateInstance(CLSID_TextItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                reinterpret_cast<void **>(unknown.put()))) ||
        FAILED(OleRun(unknown.get())) || FAILED(unknown.query(item)) || FAILED(item.query(rich)))
        return nullptr;
    const SizeMeasure pixels{0, kPixelsPerSizeUnit};
    const LONG middle = LONG(text.size() / 2);
    if (FAILED(item->SetText(reinterpret_cast<LPCWSTR>(text.utf16()), text.size())) ||
        FAILED(rich->PutSizeMeasure(&pixels)) || FAILED(item->SetCaret(middle)) || FAILED(item->SetSelStart(middle)) ||
        FAILED(item->SetSelEnd(middle)))
        return nullptr;
    return item;
}

void typeKey(QWidget *to)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(to, &release);
}

void BM_KeyTyped(benchmark::State &state)
{
    app();
    RegisterImagingClasses();
    const QString text = sampleText(int(state.range(0)));
    const ComPtr<ITextItem> item = textItem(text);
    if (!item) {
        state.SkipWithError("no text item");
        return;
    }
    CHvzTextImageCtrl ctrl;
    ctrl.Create(nullptr, CRect(0, 0, 400, 300), 1);
    ctrl.SetTextItem(item.get());
    ctrl.show();
    QTextEdit peer;
    peer.resize(400, 300);
    peer.setPlainText(QString(text).replace('\r', '\n'));
    QTextCursor cursor = peer.textCursor();
    cursor.setPosition(text.size() / 2);
    peer.setTextCursor(cursor);
    peer.show();
    QCoreApplication::processEvents();

    double ours = 0, theirs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        typeKey(&ctrl);
        ctrl.repaint();
        ours += timer.nsecsElapsed();
        timer.start();
        typeKey(&peer);
        peer.viewport()->repaint();
        theirs += timer.nsecsElapsed();
    }
    LONG length = 0;
    item->GetTextLength(&length);
    if (length != text.size() + 1 + LONG(state.iterations()) ||
        peer.document()->characterCount() != text.size() + 1 + int(state.iterations()))
        state.SkipWithError("a key was not typed");
    ctrl.SetTextItem(nullptr);
    state.counters["key_ms"] = ours / 1e6 / double(state.iterations());
    state.counters["key_vs_qtextedit"] = ours / theirs;
}
BENCHMARK(BM_KeyTyped)->Arg(1000)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
