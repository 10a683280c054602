/*
 * Writes pages as picture files and avoids rendering wherever a file with the same content can be
 * reused. PrepareOutput has to set the cache prefix before pages are written. PrintPage then
 * splits the page into regions and hands them one at a time to writeFile, which names the file,
 * asks m_written for a match and falls back to render. Settings are read from the CPrint singleton
 * at each step, except the look-up table and the sharpening, which the constructor fixes for the
 * object's life.
 */
#include "print/outputs/printtobitmap.h"

#include "foundation/text/md5.h"
#include "foundation/text/pathtexts.h"
#include "imaging/include/hvz/framemaths.h"
#include "platform/com/lasterror.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/printtoshared.h"
#include "render/pages/pageondevice.h"

#include <QtEndian>

#include <cerrno>
#include <cmath>

CPrintToBitmap::CPrintToBitmap(CTheDocument *document) : CPrintTo(document)
{
    const CPrint &print = CPrint::GetInstance();
    if (!print.LUT.IsEmpty())
        print.LUTs.Find(print.LUT).GetTable(&m_lut);
    m_sharpen = print.Sharpen;
}

CPrintToBitmap::~CPrintToBitmap() = default;

RenderKey CPrintToBitmap::SettingsDigest(const CPrint &print)
{
    MD5_CTX md5;
    MD5Init(&md5);
    const auto add = [&md5](std::initializer_list<int> values) {
        for (int value : values) {
            // The fixed byte order gives the same digest on any machine for the same settings.
            const qint32 little = qToLittleEndian<qint32>(value);
            MD5Update(&md5, &little, sizeof little);
        }
    };
    add({print.BitmapDPI, print.BitmapFormat, print.BitmapQuality});
    const SharpenValues &sharpen = print.Sharpen;
    // With none of these set, only the 12 bytes above are hashed. Once one is set, all five
    // integers go in, making 32 bytes plus two for each UTF-16 unit of the table id, so Mirror
    // alone and sharpening alone still give different input.
    if (print.BitmapRotate != 0 || print.Mirror || sharpen.On || !print.LUT.IsEmpty()) {
        add({print.BitmapRotate, print.Mirror, sharpen.On, sharpen.Kernel, sharpen.Strength});
        for (int i = 0; i < print.LUT.GetLength(); ++i) {
            const quint16 unit = qToLittleEndian<quint16>(print.LUT.GetString()[i]);
            MD5Update(&md5, &unit, sizeof unit);
        }
    }
    RenderKey digest{};
    MD5Final(&md5, digest.data());
    return digest;
}

bool CPrintToBitmap::PrepareOutput(const CString &)
{
    if (!CreateOutputFolder())
        return false;
    CPrintPageCache::Get().SetKeyPrefix(SettingsDigest(CPrint::GetInstance()));
    return true;
}

bool CPrintToBitmap::PrintPage(CPrintingDlg *dialog, CPage &page, int copies, int index)
{
    const CPrint &print = CPrint::GetInstance();
    const CCutMarks marks = page.GetCutMarks();
    const hvzImage::THvzSize size = page.GetPageSize();
    const double width = hvzImage::ConvertUnits(size.w, size.units, kInches);
    const double height = hvzImage::ConvertUnits(size.h, size.units, kInches);
    // Section -1 marks the whole page; render then passes no region to RenderRegion.
    if (!print.CutMarksOn || marks.IsEmpty())
        return writeFile(dialog, page, copies, index, -1, kWholePage, width, height);
    const std::vector<CutPiece> pieces = marks.Split(kInches, float(width), float(height));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const CutPieceFrame &f = pieces[i].Frame;
        const hvzImage::THvzFrame region{f.Unit, f.CenterX, f.CenterY, f.Width, f.Height, f.Rotation};
        const double w = hvzImage::ConvertUnits(f.Width, f.Unit, kInches);
        const double h = hvzImage::ConvertUnits(f.Height, f.Unit, kInches);
        if (!writeFile(dialog, page, copies, index, int(i), region, w, h))
            return false;
    }
    return true;
}

bool CPrintToBitmap::EndPage(CPrintingDlg *, bool goOn)
{
    CPrint &print = CPrint::GetInstance();
    // The number moves here and not in writeFile, so all cut pieces of a page are written under
    // the same number.
    if (print.FilenameUse == kNameByNumber && goOn)
        ++print.FilenameNextNo;
    return true;
}

bool CPrintToBitmap::writeFile(CPrintingDlg *dialog, CPage &page, int copies, int index, int section,
                               const hvzImage::THvzFrame &region, double widthInches, double heightInches)
{
    const CPrint &print = CPrint::GetInstance();
    CString path = GetOutputPath(page, copies, index, section);
    if (dialog)
        dialog->SetFileText(path);
    // A null key switches off both reuse and remembering, which is how ToFileRerender forces a
    // fresh picture.
    const RenderKey key = print.ToFileRerender ? RenderKey{} : GetPageContentKey(page, region);
    const bool keyed = !IsNullRenderKey(key);
    // The order of the tests matters: render runs only when there is no key or Reuse did not
    // supply the file at this path.
    if (!(keyed && m_written.Reuse(key, path)) && !render(page, section, region, widthInches, heightInches, path))
        return false;
    if (!print.ToFileRerender && print.ToFileCopies && copies > 1) {
        // The file is renamed here, for example "x.jpg" to "x[1].jpg", so path must be replaced
        // before Remember stores it; the old name no longer exists.
        path = MakeCopies(path, copies);
        if (path.IsEmpty())
            return false;
    }
    if (keyed)
        m_written.Remember(page, key, path);
    PumpWaitingMessages();
    return !CPrintingDlg::IsCancelled();
}

bool CPrintToBitmap::render(CPage &page, int section, const hvzImage::THvzFrame &region, double widthInches,
                            double heightInches, const CString &path)
{
    const CPrint &print = CPrint::GetInstance();
    // The sizes stay doubles until CheckPictureSize has accepted them, because converting an
    // oversized double to int is undefined. As an example, 3.937 inches at 300 dpi gives 1181.1,
    // cut to 1181 pixels.
    const double w = std::trunc(widthInches * print.BitmapDPI);
    const double h = std::trunc(heightInches * print.BitmapDPI);
    if (!CheckPictureSize(page, section, w, h))
        return false;
    const int width = int(w);
    const int height = int(h);
    CBitmapDC dc;
    if (!dc.Create(nullptr, print.BitmapDPI, print.BitmapDPI, width, height))
        return SetError(HRESULT_FROM_WIN32(GetLastError()), CString(), false);
    const RECT rect{0, 0, width, height};
    // The size is worked back from whole pixels, 1181 / 300 = 3.9367 inches, so that it matches
    // the bitmap exactly.
    if (!RenderRegion(dc, page, rect, double(width) / print.BitmapDPI, double(height) / print.BitmapDPI,
                      section >= 0 ? &region : nullptr))
        return false;
    if (CPrintingDlg::IsCancelled())
        return false;
    SaveBitmap(dc, path, m_lut, m_sharpen, print.BitmapFormat, print.BitmapQuality, print.Mirror, print.BitmapRotate);
    return true;
}

CString CPrintToBitmap::MakeCopies(const CString &path, int copies)
{
    const QString text = path.qstring();
    const int separator = std::max(text.lastIndexOf(QChar('/')), text.lastIndexOf(QChar('\\')));
    const int dot = text.lastIndexOf(QChar('.'));
    // A dot inside a folder name is no extension: in "C:/a.b/x" the dot is at 4 and the last
    // separator at 6. With neither present both are -1 and the test also fails.
    const bool hasExtension = dot > separator;
    const QString base = hasExtension ? text.left(dot) : text;
    const QString extension = hasExtension ? text.mid(dot + 1) : QString();
    return MakeNumberedCopies(
        path, copies, [&](int n) { return CString(QStringLiteral("%1[%2].%3").arg(base).arg(n).arg(extension)); });
}
