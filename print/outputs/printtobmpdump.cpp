/*
 * Writes pages or cut pieces as bitmap files for a printer plug-in, which dictates format, print
 * size and file path and is told when each file is done. Begin loads the plug-in, reads its
 * settings and opens its job; PrintPage brackets the regions of a page between announcePage and
 * endPage; Finish closes the job. For each region writeRegion works out a layout and a reuse key,
 * and writeFile reuses or renders the picture. With the cutter on, a mark strip and a cutter
 * record go with each piece. The size rule in m_rule is shared state that the plug-in may change
 * for every region.
 */
#include "print/outputs/printtobmpdump.h"

#include "document/document.h"
#include "foundation/errors/currentexception.h"
#include "foundation/errors/errortexts.h"
#include "foundation/text/md5.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/savefile.h"
#include "foundation/files/systemutils.h"
#include "imaging/include/hvz/framemaths.h"
#include "platform/com/bstr.h"
#include "platform/com/comerror.h"
#include "platform/com/lasterror.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "print/cutter/cutter.h"
#include "print/print.h"
#include "print/plugins/printerplugins.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/printtoshared.h"
#include "render/pages/pageondevice.h"

#include <QtEndian>

#include <cerrno>
#include <cmath>

namespace {

// Print-size rule modes and exact-size bits.
constexpr LONG kLimitsWidth = 1;
constexpr LONG kLimitsHeight = 2;
// These are bits that may be set together: with 3, layoutRegion replaces both sides of the bitmap.
constexpr DWORD kExactLimited = 1;
constexpr DWORD kExactOther = 2;
// Cut directions of pieces.
constexpr int kAcross = 1;
constexpr int kAlong = 2;
// The quarter turns of a region on its side, and of one turned half round.
constexpr int kTurnedCutter = 3;
constexpr int kTurnedOnce = 1;
constexpr int kHalfRound = 2;
// The page's field requests: flags and text mode.
constexpr UINT32 kFieldFlags = 16;
constexpr int kTextMode = 0;
// The longest system text the error box takes.
constexpr int kMaxSystemText = 2048;
// A path from the plug-in that contains this text is turned into one numbered file per copy.
const CString kCopyMarker("#copy#");
// The cutter sizes a mark's cell as this fraction of the scaled rectangle, and a mark has this many
// cells along the side.
constexpr double kMarkCellFraction = 0.05;
constexpr double kMarkCells = 32;
constexpr double kHalf = 0.5;

// A last error of 0 becomes E_FAIL, because HRESULT_FROM_WIN32(0) is S_OK and would report a
// failure as success. Call it before anything else can overwrite the thread's last error.
HRESULT lastErrorResult()
{
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// Asks for an optional interface: null when the object says it has none; another refusal raises.
template <class I> ComPtr<I> optional(const ComPtr<IPrinterPlugin> &plugin)
{
    ComPtr<I> wanted;
    const HRESULT asked = plugin.query(wanted);
    if (FAILED(asked) && asked != E_NOINTERFACE)
        RaiseComError(asked);
    return wanted;
}

// The page's answer for ("product", name) as text; false when it does not answer.
bool productField(CPage &page, const char16_t *name, CString &text)
{
    const CString product("product");
    Variant value;
    if (!page.GetValue(&product, CString(name), kFieldFlags, &value, kTextMode))
        return false;
    try {
        if (value.vt != VT_BSTR)
            value.changeType(VT_BSTR);
    } catch (const _com_error &) {
        // An answer that can't be converted to text counts as no answer, and text keeps what the
        // caller had in it.
        return false;
    }
    text = BstrToCString(value.bstrVal);
    return true;
}

// The render key of a region as it is written: the content's key with the bitmap's size, its turn
// and the drawing rectangle, so that a file of another size or turn is never reused.
RenderKey regionKey(const RenderKey &content, int width, int height, int turns, const RECT &rect)
{
    // The seven integers add 28 bytes to the content key. The turn count is needed because the
    // same pixels saved with 1 or 3 quarter turns make different files.
    MD5_CTX md5;
    MD5Init(&md5);
    MD5Update(&md5, content.data(), unsigned(content.size()));
    for (const qint32 value :
         {width, height, turns, int(rect.left), int(rect.top), int(rect.right), int(rect.bottom)}) {
        const qint32 little = qToLittleEndian<qint32>(value);
        MD5Update(&md5, &little, sizeof little);
    }
    RenderKey key{};
    MD5Final(&md5, key.data());
    return key;
}

} // namespace

// A region to write: the whole page (no piece) or one cut piece, with its size in inches.
struct CPrintToBmpDump::Region {
    // Borrowed pointer: printPieces points it at a frame that lives for one loop pass, so it must
    // not be kept beyond writeRegion.
    const hvzImage::THvzFrame *piece = nullptr;
    int section = -1;
    int direction = 0; // the piece's cut direction when the cutter handles it, else 0
    double width = 0;
    double height = 0;
};

CPrintToBmpDump::CPrintToBmpDump(CTheDocument *document) : CPrintTo(document) {}

CPrintToBmpDump::~CPrintToBmpDump() = default;

// Decides how a region of w by h inches lies on the medium: whether it is turned, where the mark
// strip goes and how large the bitmap is. The widths and heights in the result describe the
// picture before its turn, so a turned region ends up with its height along the medium's width.
CPrintToBmpDump::RegionLayout CPrintToBmpDump::layoutRegion(const PluginPrintSize &rule, double w, double h,
                                                            bool cutter, int direction, double markWidth)
{
    RegionLayout layout;
    const LONG mode = rule.mode;
    const bool ruled = mode == kLimitsWidth || mode == kLimitsHeight;
    const double s = rule.size;
    // The cutter's strip goes beside the piece and decides the turn by the cut direction.
    const bool settled = direction != 0 && ruled;
    // The strip runs across the cut direction: a band above or below for direction 2, a column
    // beside the picture for direction 1.
    layout.markOnHeight = direction == kAlong;
    if (settled) {
        // The strip must lengthen the side that is not limited. In mode 1 with direction 2 it adds
        // to the height, which is free, so nothing turns. In mode 1 with direction 1 it adds to
        // the width, and the turn then moves that side off the limit.
        const bool alongLimit =
            (mode == kLimitsWidth && direction == kAlong) || (mode == kLimitsHeight && direction == kAcross);
        (layout.markOnHeight ? h : w) += markWidth;
        layout.markAdded = true;
        layout.turned = !alongLimit;
    } else if (ruled && s != 0) {
        // Mode 2 is mode 1 with the sides exchanged.
        const double limited = mode == kLimitsWidth ? w : h;
        // With mode 1 and size 8, a 4 x 6 region fits either way and is turned, so that 6 lies
        // across and only 4 is used along. A 10 x 6 region is turned because only 6 fits. At 12 x
        // 10 neither side fits, and the turn puts the smaller one, 10, against the limit.
        const double other = mode == kLimitsWidth ? h : w;
        const bool limitedFits = limited <= s;
        const bool otherFits = other <= s;
        if (limitedFits && otherFits)
            layout.turned = other > limited;
        else if (limitedFits)
            layout.turned = false;
        else if (otherFits)
            layout.turned = true;
        else
            layout.turned = limited > other;
    }
    // A turned region gets 3 quarter turns with the cutter or when both flags agree, and 1 when
    // just one flag is set. An unturned region is rotated by half only for turnA, and not when the
    // cutter settled the layout.
    if (layout.turned)
        layout.quarterTurns = cutter || (rule.turnA != 0) == (rule.turnB != 0) ? kTurnedCutter : kTurnedOnce;
    else if (!settled && ruled && s != 0 && rule.turnA != 0)
        layout.quarterTurns = kHalfRound;
    // These keep the size with the strip but before any exact size is forced; addCutterLine
    // derives the record length from them.
    layout.width = w;
    layout.height = h;
    double bw = w;
    double bh = h;
    // Without a size there is no rule: the sizes stay.
    if (s != 0 && mode == kLimitsWidth) {
        // The bitmap is built before the turn, so the limited side is its height when turned. With
        // mode 1, size 8 and this bit, a 4 x 7.9 region is turned and gets a 4 x 8 bitmap, which
        // becomes an 8 x 4 file.
        if (rule.exact & kExactLimited)
            (layout.turned ? bh : bw) = s;
        if (rule.exact & kExactOther)
            (layout.turned ? bw : bh) = rule.other;
    } else if (s != 0 && mode == kLimitsHeight) {
        // Mode 2 limits the height, so the sides are swapped against the branch above.
        if (rule.exact & kExactLimited)
            (layout.turned ? bw : bh) = s;
        if (rule.exact & kExactOther)
            (layout.turned ? bh : bw) = rule.other;
    }
    layout.bitmapWidth = bw;
    layout.bitmapHeight = bh;
    return layout;
}

// Looks for a text in three steps: the plug-in's own description, the system text unless the code
// belongs to the interface, and last the bare number such as "Error 0x80004005". The message is
// shown at once and the code is recorded with SetError.
bool CPrintToBmpDump::showPluginError(HRESULT code)
{
    CString text = TakePrinterPluginErrorDescription(m_classId, m_plugin.get(), IPrinterPlugin::iid());
    const uint32_t value = uint32_t(code);
    if (text.IsEmpty() && !IsInterfaceOwnCode(code) && FormatWin32ErrorTextW(text, value))
        text = text.Left(kMaxSystemText);
    if (text.IsEmpty())
        text.Format("Error 0x%08X", value);
    ui::AfxMessageBox(text, MB_OK);
    return SetError(code, CString(), true);
}

// Begin calls this before it creates a plug-in, so that a failed creation leaves m_plugin null,
// which PrintPage and Finish test for.
void CPrintToBmpDump::releasePlugin()
{
    m_plugin2.reset();
    m_fit.reset();
    m_fit2.reset();
    m_plugin.reset();
}

// Runs after BeginJob has succeeded. A false result makes Begin end the job, while an exception
// passes Begin by, so the handler for the setup query ends the job itself.
bool CPrintToBmpDump::takeSettings()
{
    ComPtr<IPrinterPluginSetup> setup;
    try {
        setup = QueryPrinterPluginSetup(m_plugin.get());
        if (!setup)
            _com_issue_error(E_POINTER);
    } catch (...) {
        m_plugin->EndJob(0);
        throw;
    }
    m_lut.clear();
    HRESULT hr = setup->GetLut(&m_lut);
    if (FAILED(hr))
        return showPluginError(hr);
    PluginSharpen sharpen;
    hr = setup->GetSharpen(&sharpen);
    if (FAILED(hr))
        return showPluginError(hr);
    m_sharpen.On = sharpen.on != 0;
    // Kernel and strength are taken over only when sharpening is on; otherwise the earlier values
    // stay in place beside an off flag.
    if (m_sharpen.On) {
        m_sharpen.Kernel = sharpen.kernel;
        m_sharpen.Strength = sharpen.strength;
    }
    CPrint &print = CPrint::GetInstance();
    // The cutter batch is opened last, so that a refused look-up table or sharpening doesn't leave
    // a batch open.
    if (print.PrintCutter && !print.GetCutter().BeginBatch(0, false))
        return SetError(lastErrorResult(), CString(), false);
    return true;
}

bool CPrintToBmpDump::Begin(const CString &jobName, CInfoSource &info)
{
    CPrint &print = CPrint::GetInstance();
    releasePlugin();
    // Set before the plug-in is created, because showPluginError needs the class id to look up an
    // error description.
    m_classId = print.GetBmpDumpPlugin().classId;
    ComPtr<IPrinterPlugin> plugin;
    const HRESULT created = CreatePrinterPlugin(m_classId, plugin);
    if (FAILED(created))
        return SetError(created, CString(), true);
    m_plugin = plugin;
    // Stored settings go into the plug-in before its format and print size are asked for, since
    // the answers may depend on them.
    LoadPluginSettings(GetBmpDumpSection(), m_plugin.get());

    // A plug-in that fills only part of the record leaves zeros, not what an earlier one left.
    m_format = PluginOutputFormat{};
    HRESULT hr = m_plugin->GetOutputFormat(&m_format);
    if (FAILED(hr))
        return showPluginError(hr);
    if (const auto sizes = optional<IPrinterPluginPrintSize>(m_plugin)) {
        hr = sizes->GetPrintSize(&m_rule);
        if (FAILED(hr))
            return showPluginError(hr);
    } else {
        // Without a rule: no size, no mode, no turn flags.
        m_rule.size = 0;
        // The exact bits and the other size can stay as they are, because layoutRegion ignores
        // them while the size is 0.
        m_rule.mode = 0;
        m_rule.turnA = m_rule.turnB = 0;
    }
    m_plugin2 = optional<IPrinterPlugin2>(m_plugin);
    m_fit = optional<IPrinterPluginFit>(m_plugin);
    m_fit2 = optional<IPrinterPluginFit2>(m_plugin);

    if (const auto infoSink = optional<IPrinterPluginInfo>(m_plugin)) {
        // The field source is created once and serves later jobs too; Finish only resets its
        // contents.
        if (!m_fields)
            m_fields = ComPtr<CBmpDumpInfoSource>::attach(CBmpDumpInfoSource::Create());
        hr = infoSink->SetInfoSource(m_fields.get());
        if (FAILED(hr))
            return showPluginError(hr);
        if (CTheDocument *document = GetJobDocument()) {
            m_fields->SetField(kBmpDumpJobKey, document->GetJobKey());
            m_fields->SetField(kBmpDumpJobName, document->GetJobName());
        }
        m_fields->ExpandTexts(info);
    }

    // Failures above this call return without EndJob, because no job is open yet.
    hr = m_plugin->BeginJob(Bstr(ui::LoadString(ui::IDS_APPLICATION_TITLE)).get(), Bstr(jobName).get());
    if (FAILED(hr))
        return showPluginError(hr);
    // The plug-in's job has begun: a failure from here on ends it unsuccessfully.
    if (!takeSettings()) {
        m_plugin->EndJob(0);
        return false;
    }
    MD5_CTX md5;
    MD5Init(&md5);
    // Three 16-bit values make 6 bytes of input, against at least 12 in
    // CPrintToBitmap::SettingsDigest, so the two outputs hash different data. Size and turn vary
    // by region and go into regionKey instead.
    for (const qint16 value : {m_format.dpi, m_format.fileType, m_format.quality}) {
        const qint16 little = qToLittleEndian<qint16>(value);
        MD5Update(&md5, &little, sizeof little);
    }
    RenderKey digest{};
    MD5Final(&md5, digest.data());
    CPrintPageCache::Get().SetKeyPrefix(digest);
    return true;
}

void CPrintToBmpDump::setProductFields(CPage &page)
{
    // Code and key are set from the page's own members first; an answer from productField then
    // replaces them.
    m_fields->SetField(kBmpDumpProductCode, page.GetProductCode());
    m_fields->SetField(kBmpDumpProductKey, page.GetProductKey());
    const struct {
        const char16_t *name;
        LONG field;
    } answers[] = {{u"code", kBmpDumpProductCode}, {u"name", kBmpDumpProductName}, {u"key", kBmpDumpProductKey}};
    for (const auto &answer : answers) {
        CString text;
        if (productField(page, answer.name, text))
            m_fields->SetField(answer.field, text);
    }
}

// Only the extended interface learns the backprint text and the number of copies; an older plug-in
// gets just the description and the file count.
bool CPrintToBmpDump::announcePage(CPage &page, LONG files, int copies)
{
    const Bstr description(page.GetDescription());
    const HRESULT hr =
        m_plugin2 ? m_plugin2->BeginPageEx(description.get(), files, Bstr(GetBackprintText(page)).get(), copies)
                  : m_plugin->BeginPage(description.get(), files);
    return SUCCEEDED(hr) || showPluginError(hr);
}

// Returns true only when the page went well and the plug-in accepted its end, so a caller can
// write "return endPage(false)" to close the page and report failure in one step.
bool CPrintToBmpDump::endPage(bool ok)
{
    const HRESULT hr = m_plugin->EndPage(ok ? 1 : 0);
    if (FAILED(hr))
        return showPluginError(hr);
    return ok;
}

bool CPrintToBmpDump::PrintPage(CPrintingDlg *dialog, CPage &page, int copies, int index)
{
    if (!m_plugin)
        return false;
    const CPrint &print = CPrint::GetInstance();
    const CCutMarks marks = page.GetCutMarks();
    if (m_fields)
        setProductFields(page);
    const hvzImage::THvzSize size = page.GetPageSize();
    const double width = hvzImage::ConvertUnits(size.w, size.units, kInches);
    const double height = hvzImage::ConvertUnits(size.h, size.units, kInches);
    // With the cutter on, a page without marks goes this way too, since only printPieces opens the
    // cutter's page and sets a cut direction.
    if (print.CutMarksOn && (!marks.IsEmpty() || print.PrintCutter))
        return printPieces(dialog, page, marks.Split(kInches, float(width), float(height)), copies, index);
    Region whole;
    whole.width = width;
    whole.height = height;
    // endPage is called even when announcing or writing failed, so that the plug-in hears of the
    // failure.
    const bool ok = announcePage(page, 1, copies) && writeRegion(dialog, page, copies, index, whole);
    return endPage(ok);
}

bool CPrintToBmpDump::printPieces(CPrintingDlg *dialog, CPage &page, const std::vector<CutPiece> &pieces, int copies,
                                  int index)
{
    CPrint &print = CPrint::GetInstance();
    const bool cutter = print.PrintCutter;
    const int count = int(pieces.size());
    if (!announcePage(page, count, copies))
        return endPage(false);
    if (cutter && !print.GetCutter().BeginPage(page)) {
        endPage(false);
        return SetError(lastErrorResult(), CString(), false);
    }
    // With the cutter every copy is a print line of its own.
    const int passes = cutter ? copies : 1;
    const int pieceCopies = cutter ? 1 : copies;
    // With 3 copies of 2 pieces the cutter gets 6 regions in the order 0, 1, 0, 1, 0, 1, each for
    // one copy. Without it there are 2 regions, each for 3 copies.
    for (int pass = 0; pass < passes; ++pass)
        for (int i = 0; i < count; ++i) {
            const CutPieceFrame &f = pieces[std::size_t(i)].Frame;
            const hvzImage::THvzFrame frame{f.Unit, f.CenterX, f.CenterY, f.Width, f.Height, f.Rotation};
            Region region;
            region.piece = &frame;
            // A single piece uses -1 and so is titled and named like a whole page, although it is
            // still rendered through its frame.
            region.section = count > 1 ? i : -1;
            region.direction = cutter ? pieces[std::size_t(i)].Orientation : 0;
            region.width = hvzImage::ConvertUnits(f.Width, f.Unit, kInches);
            region.height = hvzImage::ConvertUnits(f.Height, f.Unit, kInches);
            if (!writeRegion(dialog, page, pieceCopies, index, region))
                return endPage(false);
        }
    return endPage(true);
}

bool CPrintToBmpDump::writeRegion(CPrintingDlg *dialog, CPage &page, int copies, int index, const Region &region)
{
    CPrint &print = CPrint::GetInstance();
    FileRequest request;
    request.title = GetPageTitle(page, region.section);
    // Only the file title is passed on, because the plug-in chooses the full path in GetFilePath.
    request.fileTitle = GetFileTitle(GetOutputPath(page, copies, index, region.section));
    HRESULT hr = S_OK;
    // The newer fit interface takes precedence. The call may rewrite m_rule for this region, so it
    // has to come before layoutRegion, and addCutterLine later reads the same rule.
    if (m_fit2)
        hr = m_fit2->FitPage(float(region.width), float(region.height), &m_rule);
    else if (m_fit)
        hr = m_fit->FitPage(float(region.width), float(region.height), &m_rule);
    if (FAILED(hr))
        return showPluginError(hr);

    const double markWidth = region.direction != 0 ? print.GetCutter().GetBarcodeMargin() : 0.0;
    request.layout = layoutRegion(m_rule, region.width, region.height, print.PrintCutter, region.direction, markWidth);
    const RegionLayout &layout = request.layout;
    const int dpi = m_format.dpi;
    request.pixelsWide = std::trunc(layout.bitmapWidth * dpi);
    request.pixelsHigh = std::trunc(layout.bitmapHeight * dpi);
    // The picture lies beside the mark strip: the strip is on the far side, the near one with "Other Side".
    request.rect = RECT{0, 0, LONG(request.pixelsWide), LONG(request.pixelsHigh)};
    if (layout.markAdded) {
        // A 6 inch high piece with a 0.5 inch strip below it gives 1950 pixels at 300 dpi. The
        // strip takes 150, so the picture runs from 0 to 1800, or from 150 to 1950 on the other
        // side.
        const LONG strip = LONG(std::trunc(markWidth * dpi));
        LONG &start = layout.markOnHeight ? request.rect.top : request.rect.left;
        LONG &end = layout.markOnHeight ? request.rect.bottom : request.rect.right;
        if (print.GetCutter().IsOtherSide())
            start = strip;
        else
            end -= strip;
    }
    // The plug-in is told the size of the file it gets: turned, the sides exchange.
    request.width = float(layout.turned ? layout.bitmapHeight : layout.bitmapWidth);
    request.height = float(layout.turned ? layout.bitmapWidth : layout.bitmapHeight);
    // The fields have to describe this page before writeFile asks the plug-in for a path.
    if (m_fields)
        m_fields->ExpandTexts(page);
    // The index line differs from page to page.
    const RenderKey content = print.ToFileRerender || print.PrintIndexLine
                                  ? RenderKey{}
                                  : GetPageContentKey(page, region.piece ? *region.piece : kWholePage);
    // A null key must stay null: hashing it would give an ordinary-looking key and switch reuse on
    // again.
    request.key = IsNullRenderKey(content) ? content
                                           : regionKey(content, int(request.pixelsWide), int(request.pixelsHigh),
                                                       layout.quarterTurns, request.rect);
    const bool perCopy = !print.ToFileRerender && print.ToFileCopies && copies > 1;
    const int files = perCopy ? copies : 1;
    // For 3 copies, either three files are requested with a count of 1, or one file with a count
    // of 3.
    request.copies = perCopy ? 1 : copies;
    for (int n = 0; n < files; ++n)
        if (!writeFile(dialog, page, region, request))
            return false;
    return !CPrintingDlg::IsCancelled();
}

bool CPrintToBmpDump::writeFile(CPrintingDlg *dialog, CPage &page, const Region &region, const FileRequest &request)
{
    const CPrint &print = CPrint::GetInstance();
    Bstr returned;
    HRESULT hr = m_plugin->GetFilePath(Bstr(request.title).get(), Bstr(request.fileTitle).get(),
                                       Bstr(GetBackprintText(page)).get(), request.width, request.height,
                                       request.copies, returned.put());
    if (FAILED(hr))
        return showPluginError(hr);
    CString path = returned.toCString();
    if (dialog)
        dialog->SetFileText(path);
    // Cleared first so that the reported error comes from creating the folder and not from an
    // earlier call.
    errno = 0;
    if (!CreateDirectoryPath(GetDirectory(path)))
        return SetError(errnoResult(errno), CString(), false);

    const bool keyed = !IsNullRenderKey(request.key);
    // Reuse puts the earlier file at the path the plug-in just named; the plug-in is still told
    // through FileDone below.
    if (keyed && m_written.Reuse(request.key, path)) {
        // The copied file carries the mark already, but the cutter needs a line for every print.
        if (region.direction != 0 && !addCutterLine(page, region, request, nullptr))
            return false;
    } else {
        if (!CheckPictureSize(page, region.section, request.pixelsWide, request.pixelsHigh))
            return false;
        const int dpi = m_format.dpi;
        CBitmapDC dc;
        if (!dc.Create(nullptr, dpi, dpi, int(request.pixelsWide), int(request.pixelsHigh)))
            return SetError(lastErrorResult(), CString(), false);
        const RECT &rect = request.rect;
        const bool rendered = RenderRegion(dc, page, rect, double(rect.right - rect.left) / dpi,
                                           double(rect.bottom - rect.top) / dpi, region.piece);
        // The mark is drawn after the picture and before SaveBitmap, so it gets the same mirroring
        // and turn as the picture.
        if (region.direction != 0 && !addCutterLine(page, region, request, &dc))
            return false;
        if (!rendered || CPrintingDlg::IsCancelled())
            return false;
        try {
            SaveBitmap(dc, path, m_lut, m_sharpen, m_format.fileType, m_format.quality, print.Mirror,
                       request.layout.quarterTurns);
        } catch (...) {
            // The plug-in was already given this path, so it is told that the file failed before
            // the exception travels on.
            m_plugin->FileDone(Bstr(path).get(), 0);
            throw;
        }
    }
    hr = m_plugin->FileDone(Bstr(path).get(), 1);
    if (FAILED(hr))
        return showPluginError(hr);
    if (request.copies > 1 && path.Find(kCopyMarker) >= 0)
        path = makeCopies(path, request.copies);
    // An empty path means that numbering the copies failed. Otherwise the path is that of the
    // first copy, the name under which the file can be found again.
    if (keyed && !path.IsEmpty())
        m_written.Remember(page, request.key, path);
    PumpWaitingMessages();
    return true;
}

// Writes the cutter's record and, when a bitmap is given, draws the mark into its strip. Call it
// only for regions with a cut direction. A null dc stands for a reused file, which needs the
// record alone.
bool CPrintToBmpDump::addCutterLine(CPage &page, const Region &region, const FileRequest &request, CBitmapDC *dc)
{
    CPrint::CCutter &cutter = CPrint::GetInstance().GetCutter();
    const RegionLayout &layout = request.layout;
    const bool otherSide = cutter.IsOtherSide();
    const int placement = region.direction == kAlong ? (otherSide ? kBarcodeAbove : kBarcodeBelow)
                                                     : (otherSide ? kBarcodeLeft : kBarcodeRight);
    const double markWidth = cutter.GetBarcodeMargin();
    // The length runs along the side the rule leaves free. In mode 1 unturned that is the height:
    // 6.5 inches with a 0.5 inch strip gives 6. Turned, it is the width; mode 2 is the reverse.
    const bool lengthIsHeight = (m_rule.mode == kLimitsWidth) != layout.turned;
    const double length = (lengthIsHeight ? layout.height : layout.width) - markWidth;
    const CString text = cutter.UseOutputText() ? request.title : GetPageTitle(page, -1);
    try {
        if (!cutter.WriteRecord(text, float(length), request.copies))
            return SetError(lastErrorResult(), CString(), false);
    } catch (...) {
        // An exception from the cutter is turned into a recorded error with its own text, so it
        // doesn't leave this method.
        CString message;
        const HRESULT code = CCurrentException().GetText(message);
        return SetError(code, message, false);
    }
    // The mark's cells fill the strip across and its cells span the rectangle's side along.
    const RECT &r = request.rect;
    const double strip = std::trunc(markWidth * m_format.dpi);
    if (!dc || strip <= 0)
        return true;
    // Dividing by this scale brings a cell to the strip's width plus half a pixel. For a side of
    // 1800 and a strip of 150 it is 90 / 150.5 = 0.598, and 1800 * 0.05 / 0.598 gives 150.5 again.
    const double across =
        (layout.markOnHeight ? r.bottom - r.top : r.right - r.left) * kMarkCellFraction / (strip + kHalf);
    BarcodeScale scale;
    (layout.markOnHeight ? scale.vertical : scale.horizontal) = across;
    (layout.markOnHeight ? scale.horizontal : scale.vertical) = kMarkCells * kMarkCellFraction;
    // The rectangle is that of the picture without the strip; placement names the side where
    // writeRegion left room.
    cutter.DrawBarcode(*dc, CRect(r.left, r.top, r.right, r.bottom), scale, placement);
    return true;
}

// Puts the copy number in place of the marker, so "a#copy#.bmp" with 3 copies becomes "a1.bmp",
// "a2.bmp" and "a3.bmp".
CString CPrintToBmpDump::makeCopies(const CString &path, int copies)
{
    return MakeNumberedCopies(path, copies, [&path](int n) {
        CString name = path;
        name.Replace(kCopyMarker, CString(QString::number(n)));
        return name;
    });
}

bool CPrintToBmpDump::Finish(bool success)
{
    CPrint &print = CPrint::GetInstance();
    bool result = true;
    // The cutter's batch ends first, because its result decides whether the plug-in's job is
    // closed as successful.
    if (print.PrintCutter)
        result = print.GetCutter().EndBatch(success);
    if (!m_plugin)
        return result;
    const HRESULT hr = m_plugin->EndJob(success && result ? 1 : 0);
    if (FAILED(hr))
        result = showPluginError(hr);
    if (!success || !result)
        m_plugin->EndJob(0);
    // The fields are cleared only after EndJob, so the plug-in can still read them while it closes
    // the job. The plug-in itself is kept until the next Begin.
    if (m_fields)
        m_fields->Reset();
    return result;
}

float CPrintToBmpDump::GetCutterWidth()
{
    // This is the size in inches from the rule last used, which a fit call may have changed, and 0
    // when the plug-in gave no rule.
    return m_rule.size;
}
