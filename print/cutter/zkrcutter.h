#pragma once
// CZKRCutter, the "ZKR" cutter. Its settings ("Print\Cutter\ZKR") are read when it is made and
// written when it is destroyed. A batch writes the text file "<Path>/<batch>.TXT" (Windows text: the
// cutter's software reads lines ended by CR LF, in the ANSI code page), or into memory when buffered.
//
// Each record is a line of sixteen comma-separated fields: the record's number in the batch, the
// page's number, the print's length in hundredths of an inch, the fixed 0,1,0,0,0,0,0,0, the
// value, and the page's four envelope lines on its first record (empty on the others).
#include "foundation/files/savefile.h"
#include "print/cutter/cutter.h"

#include <QBuffer>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QFile;
class QIODevice;

class CZKRCutter : public CPrint::CCutter {
public:
    // The settings and their defaults.
    struct Settings {
        CString path;
        int batchFrom = 32767;
        int batchTo = 65530;
        int batchNext = 32767;
        bool otherSide = false;
        std::array<CString, 4> lines;
        float headerWidth = 5.0f; // inches; read, never written
    };

    CZKRCutter();
    ~CZKRCutter() override;

    CString GetName() const override { return CString("ZKR"); }
    // Shows the setup dialog; true whether it ended with OK or Cancel.
    bool Setup(QWidget *parent) override;
    float GetBarcodeMargin() const override;
    bool IsOtherSide() const override { return m_settings.otherSide; }
    class CHeaderPage;
    // A header page for the current batch, `width` inches wide ("Header Width" when 0), in place of
    // the previous one.
    CPage *CreateHeaderPage(float width) override;
    bool UseOutputText() const override { return false; }
    // Takes the next batch number (wrapping from "Batch To" to "Batch From") before anything can
    // fail, then opens the batch in memory or as its file, making the folder when missing. False
    // when the folder cannot be made (silently) or the file cannot be opened (after telling the
    // user the system's reason).
    bool BeginBatch(int, bool buffered) override;
    // Ends the batch; false, and the file deleted, when `ok` is false or a write failed.
    bool EndBatch(bool ok) override;
    // Counts the page and expands its four envelope lines through `source` (80 characters at most,
    // commas and tabs made "_").
    bool BeginPage(CInfoSource &source) override;
    // The record of one printed copy of `length` inches; the batch's first copy (its header page)
    // writes none. Records are written a block at a time: one that fills a block raises
    // std::runtime_error with the system's text when the write fails; EndBatch tells of the last.
    bool WriteRecord(const CString &, float length, int value) override;
    // The record's bar code (the batch number for the header page) in 32 cells beside `rect`.
    void DrawBarcode(CDC &dc, const CRect &rect, const BarcodeScale &scale, int placement) override;
    bool IsBuffered() const override;
    // Takes "Batch Next" as the batch number, without advancing it, and describes the cutter:
    // "other-side=..|header-width=..|path=..|batch=..", with "=" and "|" in the path escaped.
    CString GetHeaderText() override;
    // The page's number and its four lines, each after a tab.
    CString GetRecordText() const override;

    const Settings &GetSettings() const { return m_settings; }
    void SetSettings(const Settings &settings) { m_settings = settings; }
    int GetBatch() const { return m_batch; }
    // The bytes a buffered batch has written.
    QByteArray GetBuffer() const;

private:
    void closeBatch();
    // Writes the gathered records; raises CMyException with the system's text on failure.
    void writePending();

    Settings m_settings;
    int m_batch = 0;
    int m_pages = 0;
    int m_record = -1;
    int m_pageRecords = 0;
    std::array<CString, 4> m_pageLines;
    std::array<QByteArray, 4> m_pageLinesAnsi;
    std::unique_ptr<QBuffer> m_buffer;          // the batch's records when it is buffered
    std::unique_ptr<savefile::SaveFile> m_file; // else its file, written beside its name until EndBatch
    std::vector<char> m_pending; // records not written yet
    bool m_failed = false;       // a write of the batch failed
    std::unique_ptr<CHeaderPage> m_headerPage;
};
