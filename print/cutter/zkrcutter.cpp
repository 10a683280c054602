/*
 * Numbers cutter batches, gathers one text line per printed copy and draws a 32-cell bar code
 * beside each print. BeginBatch takes a batch number and opens a file or a memory buffer;
 * BeginPage prepares the page's texts, WriteRecord appends lines to m_pending, and writePending
 * moves them on in blocks. EndBatch flushes the rest of a file batch and commits it. The counter
 * m_record ties the steps together: WriteRecord advances it and DrawBarcode then encodes it, so
 * for each copy the record must come before its bar code.
 */
#include "print/cutter/zkrcutter.h"

#include "document/subjects/fieldtext.h"
#include "foundation/errors/errorreport.h"
#include "foundation/text/pathtexts.h"
#include "foundation/settings/profiletable.h"
#include "foundation/files/systemutils.h"
#include "platform/text/codepage.h"
#include "platform/graphics/dc.h"
#include "print/cutter/zkrcutterheaderpage.h"
#include "print/cutter/zkrcuttersetupdlg.h"

#include <QBuffer>

#include <charconv>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace {

constexpr char16_t kSection[] = u"Print\\Cutter\\ZKR";
constexpr char16_t kLineSeparator = u'\t';

using Settings = CZKRCutter::Settings;

// The texts of the header lines, joined by kLineSeparator; missing lines are empty.
void readLines(LPCWSTR section, LPCWSTR key, Settings &settings, const Settings &)
{
    const QStringList lines = GetProfileString(section, key, u"").qstring().split(QChar(kLineSeparator));
    for (int i = 0; i < int(settings.lines.size()) && i < lines.size(); ++i)
        settings.lines[size_t(i)] = lines.at(i);
}
void writeLines(LPCWSTR section, LPCWSTR key, const Settings &settings)
{
    // All four lines are stored, empty ones too, so each keeps its position when readLines splits
    // the text again.
    QStringList lines;
    for (const CString &line : settings.lines)
        lines << line.qstring();
    WriteProfileString(section, key, CString(lines.join(QChar(kLineSeparator))));
}

// Inches as text, "5.0" when missing.
void readHeaderWidth(LPCWSTR section, LPCWSTR key, Settings &settings, const Settings &)
{
    settings.headerWidth = GetProfileString(section, key, u"5.0").qstring().toFloat();
}

// LoadFields and SaveFields both walk this table, so an entry added here is loaded and saved
// alike; the null writer keeps the header width from being saved.
const profile::Field<Settings> kSettingsFields[] = {
    {u"Path", &Settings::path},
    {u"Batch From", &Settings::batchFrom},
    {u"Batch To", &Settings::batchTo},
    {u"Batch Next", &Settings::batchNext},
    {u"Other Side", &Settings::otherSide},
    {u"Lines", readLines, writeLines},
    profile::ReadOnly<Settings>({u"Header Width", readHeaderWidth, nullptr}),
};
constexpr int kLineLength = 80;
constexpr float kBarcodeMargin = 0.05f;
// Each cell is this fraction of the print's side.
constexpr double kCellFraction = 0.05;
constexpr int kStartCells = 8;
constexpr int kDataBits = 16;
constexpr int kCodeCells = 32;
// Where the code starts, in cells from the print's centre along its side.
constexpr int kCellsBeforeCentre = 16;
constexpr int kCellsAfterCentre = 15;
constexpr int kHundredths = 100;
constexpr char kFixedFields[] = "0,1,0,0,0,0,0,0";
constexpr char kEndOfLine[] = "\r\n";
// Records are written a block at a time; a record is far shorter than the room kept past a block.
constexpr int kBlockBytes = 64 * 1024;
constexpr int kLineRoom = 1024;
constexpr int kDigitsRoom = 16;

// Whether cell `index` of a code for `value` is black: start bars black first, the value's bits from
// the highest, black for 0, stop bars white first.
// Appends to the gathered records without a check per character.
class Line {
public:
    explicit Line(std::vector<char> &out) : m_out(out) {}
    Line &number(int value)
    {
        // The longest int, -2147483648, takes 11 characters, so sixteen are enough and the error
        // code of to_chars needs no check.
        char digits[kDigitsRoom];
        const char *end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
        m_out.insert(m_out.end(), static_cast<const char *>(digits), end);
        return *this;
    }
    Line &text(const char *text, int size)
    {
        m_out.insert(m_out.end(), text, text + size);
        return *this;
    }
    // For literals: N counts the terminating null, which must not reach the file, hence N - 1.
    template <size_t N> Line &text(const char (&literal)[N]) { return text(literal, int(N - 1)); }

private:
    std::vector<char> &m_out;
};

// Cells 0-7 alternate from black, 8-23 hold the low sixteen bits of the value, 24-31 alternate
// from white. For value 1, cells 8 to 22 are black (zero bits) and cell 23 is white.
bool blackCell(int index, unsigned value)
{
    if (index < kStartCells)
        return index % 2 == 0;
    if (index < kStartCells + kDataBits)
        return ((value >> (kDataBits - 1 - (index - kStartCells))) & 1) == 0;
    return index % 2 == 1;
}

} // namespace

CZKRCutter::CZKRCutter()
{
    profile::LoadFields(kSection, kSettingsFields, m_settings, Settings());
}

CZKRCutter::~CZKRCutter()
{
    // BeginBatch advances batchNext only in memory; saving here is what lets the numbering go on
    // in the next run.
    profile::SaveFields(kSection, kSettingsFields, m_settings);
}

bool CZKRCutter::Setup(QWidget *parent)
{
    CZKRCutterSetupDlg dialog(m_settings, parent);
    return dialog.DoModal() != 0;
}

float CZKRCutter::GetBarcodeMargin() const
{
    return kBarcodeMargin;
}

// Back to the state with no batch open. A record counter of -1 marks the next copy as the header
// page's.
void CZKRCutter::closeBatch()
{
    m_pending.clear();
    m_failed = false;
    m_file.reset();
    m_buffer.reset();
    m_pages = 0;
    m_pageRecords = 0;
    m_record = -1;
}

CPage *CZKRCutter::CreateHeaderPage(float width)
{
    // The page is built from m_batch, so BeginBatch has to run first. The returned pointer is
    // borrowed: it dies with the next header page or at EndBatch.
    m_headerPage = std::make_unique<CHeaderPage>(m_batch, width != 0 ? width : m_settings.headerWidth);
    return m_headerPage.get();
}

bool CZKRCutter::BeginBatch(int, bool buffered)
{
    const int next = m_settings.batchNext;
    m_batch = next;
    // With the defaults, 65530 is followed by 65531, which is above batchTo, so 32767 comes next.
    // The unsigned comparison also sends a negative successor back to batchFrom.
    m_settings.batchNext = unsigned(next + 1) > unsigned(m_settings.batchTo) ? m_settings.batchFrom : next + 1;
    try {
        std::unique_ptr<QBuffer> buffer;
        std::unique_ptr<savefile::SaveFile> file;
        if (buffered) {
            buffer = std::make_unique<QBuffer>();
            buffer->open(QIODevice::WriteOnly);
        } else {
            const CString folder = AddTrailingBackslash(m_settings.path);
            if (!CreateDirectoryPath(folder))
                return false;
            const CString path = folder + CString(QString::number(m_batch) + QStringLiteral(".TXT"));
            savefile::SaveFile::RemoveLeftovers(path);
            file = std::make_unique<savefile::SaveFile>(path);
            if (const int error = file->Create())
                savefile::RaiseFileError(error);
        }
        // The old batch's state is dropped only after the new target is open, and must go before
        // the new one is moved in.
        closeBatch();
        m_buffer = std::move(buffer);
        m_file = std::move(file);
        // A block is flushed only after the line that fills it, so the extra room lets that line
        // fit without reallocating.
        m_pending.reserve(kBlockBytes + kLineRoom);
        return true;
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

bool CZKRCutter::EndBatch(bool ok)
{
    if (m_file) {
        // A batch that failed or was abandoned leaves the file that was there; the new one is
        // removed with the SaveFile.
        ok = ok && !m_failed;
        // Errors of the last write and of the commit are reported here and become a false result
        // instead of leaving EndBatch.
        try {
            if (ok)
                writePending();
            if (ok)
                if (const int error = m_file->Commit())
                    savefile::RaiseFileError(error);
        } catch (...) {
            ReportCurrentException();
            ok = false;
        }
    }
    // This also frees a buffered batch's memory, so GetBuffer has to be called before EndBatch.
    closeBatch();
    m_headerPage.reset();
    return ok;
}

bool CZKRCutter::BeginPage(CInfoSource &source)
{
    ++m_pages;
    m_pageRecords = 0;
    for (size_t i = 0; i < m_pageLines.size(); ++i) {
        // The cut comes after expansion, so the limit applies to the final text. Replacing commas
        // keeps the record at sixteen fields.
        QString line = ExpandFieldText(source, m_settings.lines[i]).qstring().left(kLineLength);
        line.replace(QLatin1Char(','), QLatin1Char('_')).replace(QLatin1Char('\t'), QLatin1Char('_'));
        // Two forms are kept: this one for GetRecordText, the ANSI bytes for WriteRecord, so the
        // conversion runs once per page and not per copy.
        m_pageLines[i] = line;
        m_pageLinesAnsi[i] = QStringToAnsi(line);
    }
    return true;
}

bool CZKRCutter::WriteRecord(const CString &, float length, int value)
{
    // The header copy sees -1 and leaves the counter at 0; the next copy sees 0, writes record
    // number 1 and leaves 1 for its bar code.
    const int index = m_record++;
    if (!m_file && !m_buffer)
        throw std::runtime_error("no batch is open");
    if (index != -1) {
        Line line(m_pending);
        line.number(index + 1).text(",").number(m_pages).text(",");
        // Adding 0.5 rounds to the nearest hundredth: 8.507 inches gives 851.
        line.number(int(length * kHundredths + 0.5f)).text(",").text(kFixedFields).text(",").number(value);
        for (const QByteArray &text : m_pageLinesAnsi) {
            // The comma is written even when the text is left out, so later records of a page have
            // the same number of fields.
            line.text(",");
            if (m_pageRecords == 0)
                line.text(text.constData(), text.size());
        }
        line.text(kEndOfLine);
        ++m_pageRecords;
    }
    if (m_pending.size() >= kBlockBytes)
        writePending();
    return true;
}

void CZKRCutter::writePending()
{
    int error = 0;
    if (m_file)
        error = m_file->Write(m_pending.data(), m_pending.size());
    else
        m_buffer->write(m_pending.data(), qint64(m_pending.size()));
    m_pending.clear(); // keeps its room
    // The failure is remembered as well as raised, so EndBatch will not commit a file that lacks a
    // block.
    if (error) {
        m_failed = true;
        savefile::RaiseFileError(error);
    }
}

void CZKRCutter::DrawBarcode(CDC &dc, const CRect &rect, const BarcodeScale &scale, int placement)
{
    // A counter of 0 means that the header page's copy was just recorded, so its code carries the
    // batch number.
    const unsigned value = unsigned(m_record != 0 ? m_record : m_batch);
    // A cell is a twentieth of the unscaled side, truncated twice: 1010 units at scale 2 give 505,
    // then 25.
    const int w = int(std::trunc(std::trunc((rect.right - rect.left) / scale.horizontal) * kCellFraction));
    const int h = int(std::trunc(std::trunc((rect.bottom - rect.top) / scale.vertical) * kCellFraction));
    const int centreX = (rect.left + rect.right) / 2;
    const int centreY = (rect.top + rect.bottom) / 2;
    int x = 0;
    int y = 0;
    int stepX = 0;
    int stepY = 0;
    switch (placement) {
    case kBarcodeLeft:
        x = rect.left - w;
        y = centreY - kCellsBeforeCentre * h;
        stepY = h;
        break;
    // Right and above run backwards from 15 cells past the centre; the last cell lands 16 before
    // it, so they cover the same span as left and below.
    case kBarcodeRight:
        x = rect.right;
        y = centreY + kCellsAfterCentre * h;
        stepY = -h;
        break;
    case kBarcodeBelow:
        x = centreX - kCellsBeforeCentre * w;
        y = rect.bottom;
        stepX = w;
        break;
    case kBarcodeAbove:
        x = centreX + kCellsAfterCentre * w;
        y = rect.top - h;
        stepX = -w;
        break;
    default:
        return;
    }
    for (int cell = 0; cell < kCodeCells; ++cell, x += stepX, y += stepY)
        if (blackCell(cell, value))
            dc.FillSolidRect(x, y, w, h, RGB(0, 0, 0));
}

bool CZKRCutter::IsBuffered() const
{
    return m_buffer != nullptr;
}

QByteArray CZKRCutter::GetBuffer() const
{
    // Records still waiting in m_pending are added, so the result is complete between block writes
    // too.
    return m_buffer ? m_buffer->data() + QByteArray(m_pending.data(), int(m_pending.size())) : QByteArray();
}

CString CZKRCutter::GetHeaderText()
{
    // BeginBatch takes its number from the same setting, so the header announces the number of the
    // batch that follows.
    m_batch = m_settings.batchNext;
    QString path = m_settings.path.qstring();
    // "=" and "|" separate the header's names and values, so a folder such as "a=b" is written as
    // "a&equals;b".
    path.replace(QLatin1Char('='), QStringLiteral("&equals;")).replace(QLatin1Char('|'), QStringLiteral("&upright;"));
    // One pass over the pattern: a path holding "%4" stays as it is.
    return QStringLiteral("other-side=%1|header-width=%2|path=%3|batch=%4")
        .arg(QString::number(m_settings.otherSide ? 1 : 0), QString::number(double(m_settings.headerWidth), 'g', 6),
             path, QString::number(m_batch));
}

CString CZKRCutter::GetRecordText() const
{
    QString text = QString::number(m_pages);
    for (const CString &line : m_pageLines)
        text += QLatin1Char('\t') + line.qstring();
    return text;
}
