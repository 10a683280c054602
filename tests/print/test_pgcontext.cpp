/*
 * Runs the three page contexts against a fake printer backend and checks the device settings they
 * send with each reset, such as paper, orientation, custom size, copies and quality. A test shapes
 * a FakePrinter through its papers, extents, refusals and escape answers, opens a context on it,
 * and then calls SetupPage for a page given in inches. PrepareSize, where a custom sizer test
 * calls it, comes between Open and SetupPage. The backend logs resets and escapes as it goes, so
 * tests read the last entry, or note the count first when the number of resets matters.
 */
#include "print/pagecontexts/pgcontext.h"

#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"
#include "print/print.h"
#include "print/outputs/studiodriver.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/printtesting.h"

#include <QtEndian>

namespace {

// Builds the 16-byte reply to a capabilities query: direction 1 lies at byte 8 and direction 2 at
// byte 12, both little-endian, and the first eight bytes stay zero. A zero for a direction means
// that the driver cannot cut that way.
QByteArray capabilities(DWORD direction1, DWORD direction2)
{
    QByteArray answer(16, '\0');
    qToLittleEndian<quint32>(direction1, answer.data() + 8);
    qToLittleEndian<quint32>(direction2, answer.data() + 12);
    return answer;
}

// Keeps the helpers that need the backend: default settings for a named printer, a studio printer
// with scripted cutting, and a count of the packets sent.
class PgContextTest : public PrintTest {
protected:
    PgContextSettings settingsFor(const char *printer)
    {
        PgContextSettings settings;
        settings.printer = PrinterChoice(CString(printer));
        return settings;
    }

    // A studio roll printer: it cuts in direction 1 only on the papers `cutsAcross` names.
    FakePrinter &studio(std::vector<WORD> cutsAcross)
    {
        // Assigning a new copy of the photo printer discards what an earlier loop pass set up. The
        // reference points into the backend, so later changes by the caller reach the printer that
        // the context opens.
        FakePrinter &printer = backend.printers["Studio"] = photo();
        // This reply to the recognition packet makes the printer count as a studio printer;
        // without it no capabilities query would follow.
        printer.escapeAnswers[kStudioRecognise] = {
            1, QByteArray(reinterpret_cast<const char *>(kStudioDriverAnswer.data()), 16)};
        // The list is captured by value because the script is called long after this function has
        // returned.
        printer.escapeScript = [cutsAcross](const DEVMODE &settings,
                                            DWORD command) -> std::optional<std::pair<int, QByteArray>> {
            if (command != kStudioCapabilities)
                return std::nullopt;
            // The answer depends on the paper in the settings at the time of the query, so it
            // changes as the picker moves from one paper to the next.
            const bool across =
                std::find(cutsAcross.begin(), cutsAcross.end(), WORD(settings.dmPaperSize)) != cutsAcross.end();
            return std::make_pair(1, capabilities(across ? 4 : 0, 4));
        };
        return printer;
    }

    // A packet starts with its command as a little-endian 32-bit number, and that number alone
    // decides whether it is counted.
    int commandsSent(DWORD command) const
    {
        return int(std::count_if(backend.escapes.begin(), backend.escapes.end(), [command](const auto &escape) {
            return qFromLittleEndian<quint32>(escape.second.constData()) == command;
        }));
    }
};

struct Expected {
    WORD code;
    SHORT orientation;
};

} // namespace

TEST_F(PgContextTest, ThePaperPickerTakesTheSmallestPaperThatHoldsThePage)
{
    FakePrinter &two = backend.printers["Two"] = photo();
    // Codes and sizes pair up by index, so both lists need the same order and length.
    two.codes = {k4x6, k6x4};
    two.sizes = {CSize(Tenths(4), Tenths(6)), CSize(Tenths(6), Tenths(4))};
    const struct {
        const char *what;
        const char *printer;
        double width, height;
        bool customOnly;
        // The smallest paper that holds the page wins, upright or turned, and between equal areas
        // the one with the smaller height. An A4 sheet is about 8.27 inches wide, so a page of 8.3
        // x 11 needs Letter with its 8.5. If nothing holds the page, the largest candidate is
        // taken, turned to the page's shape: with own sizes only, 8.3 x 11 ends on 8 x 10.
        Expected expected;
    } cases[] = {
        {"4 x 6 on 4 x 6 and 6 x 4: the smaller height, turned", "Two", 4, 6, false, {k6x4, DMORIENT_LANDSCAPE}},
        {"6 x 4 on 4 x 6 and 6 x 4", "Two", 6, 4, false, {k6x4, DMORIENT_PORTRAIT}},
        {"larger than every paper, upright page", "Photo", 20, 30, false, {kA4, DMORIENT_PORTRAIT}},
        {"larger than every paper, landscape page", "Photo", 30, 20, false, {kA4, DMORIENT_LANDSCAPE}},
        {"the smallest that holds it", "Photo", 8.3, 11, false, {kLetter, DMORIENT_PORTRAIT}},
        {"own sizes only: the largest of them", "Photo", 8.3, 11, true, {k8x10, DMORIENT_PORTRAIT}},
        {"own sizes only, turned", "Photo", 9, 7.5, true, {k8x10, DMORIENT_LANDSCAPE}},
        {"own sizes only, equal areas: the smaller height", "Photo", 3, 3, true, {k6x4, DMORIENT_PORTRAIT}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PgContextSettings settings = settingsFor(c.printer);
        settings.useCustomSizesOnly = c.customOnly;
        CPaperPickerPgContext context(settings);
        ASSERT_TRUE(context.Open());
        CDC *dc = context.SetupPage(c.width, c.height, 1, 0);
        ASSERT_TRUE(dc);
        const DEVMODE &sent = backend.resets.back();
        EXPECT_EQ(WORD(sent.dmPaperSize), c.expected.code);
        EXPECT_EQ(sent.dmOrientation, c.expected.orientation);
        // A driver heeds a DEVMODE member only when its flag is set, so the flags matter as much
        // as the values.
        EXPECT_TRUE(sent.Has(DM_PAPERSIZE) && sent.Has(DM_ORIENTATION));
        // An explicit width, length or form name would compete with the paper code, so none of
        // them may be flagged.
        EXPECT_FALSE(sent.Has(DM_PAPERWIDTH) || sent.Has(DM_PAPERLENGTH) || sent.Has(DM_FORMNAME));
        // Papers of the printer's own have codes above the standard range, which is how the choice
        // can be recognised here.
        if (c.customOnly) {
            EXPECT_GT(sent.dmPaperSize, DMPAPER_LAST_STANDARD);
        }
    }
}

TEST_F(PgContextTest, ARollThatCannotCutThatWayMakesThePickerTakeTheNextPaper)
{
    const std::vector<WORD> codes = {k6x4, k4x6};
    const std::vector<CSize> sizes = {CSize(Tenths(6), Tenths(4)), CSize(Tenths(4), Tenths(6))};
    const struct {
        const char *what;
        std::vector<WORD> cutsAcross;
        int cutDirection;
        Expected expected;
        // The number of capabilities queries shows how far the search went: one when the first
        // choice is accepted, two when the second is, none when no cut is asked for. If neither
        // paper will do, the search sends four and falls back to the first choice.
        int queries;
    } cases[] = {
        {"the first choice cannot cut across", {k4x6}, 1, {k4x6, DMORIENT_PORTRAIT}, 2},
        {"the first choice can", {k6x4}, 1, {k6x4, DMORIENT_LANDSCAPE}, 1},
        {"none can: the first choice", {}, 1, {k6x4, DMORIENT_LANDSCAPE}, 4},
        {"no cuts: nothing asked", {}, 0, {k6x4, DMORIENT_LANDSCAPE}, 0},
        {"the other direction", {}, 2, {k6x4, DMORIENT_LANDSCAPE}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakePrinter &roll = studio(c.cutsAcross);
        roll.codes = codes;
        roll.sizes = sizes;
        // The log is shared by all passes, so it is emptied to make the count belong to this case
        // alone.
        backend.escapes.clear();
        CPaperPickerPgContext context(settingsFor("Studio"));
        ASSERT_TRUE(context.Open());
        ASSERT_TRUE(context.SetupPage(4, 6, 1, c.cutDirection));
        EXPECT_EQ(WORD(backend.resets.back().dmPaperSize), c.expected.code);
        EXPECT_EQ(backend.resets.back().dmOrientation, c.expected.orientation);
        EXPECT_EQ(commandsSent(kStudioCapabilities), c.queries);
    }
    // A failed query counts as accepted.
    backend.printers["Studio"].escapeScript = nullptr;
    // A result of 0 marks the query as failed. The script was removed just above because it would
    // have answered before this fixed reply.
    backend.printers["Studio"].escapeAnswers[kStudioCapabilities] = {0, {}};
    CPaperPickerPgContext context(settingsFor("Studio"));
    ASSERT_TRUE(context.Open());
    ASSERT_TRUE(context.SetupPage(4, 6, 1, 1));
    // The first choice stays, where a reply denying the cut would have moved the picker on to 4 x
    // 6.
    EXPECT_EQ(WORD(backend.resets.back().dmPaperSize), k6x4);
}

TEST_F(PgContextTest, AnotherPrinterGetsOnlyTheRecognitionPacket)
{
    // This printer gives no studio reply. The pages below still ask for cuts, which on a
    // recognised printer would bring on capabilities queries.
    CPaperPickerPgContext picker(settingsFor("Photo"));
    ASSERT_TRUE(picker.Open());
    ASSERT_TRUE(picker.SetupPage(4, 6, 1, 1));
    ASSERT_TRUE(picker.SetupPage(6, 4, 1, 2));
    backend.printers["Photo"].extents.largest = CSize(Tenths(10), kMaxPaperExtent);
    CCustomSizerPgContext sizer(settingsFor("Photo"));
    ASSERT_TRUE(sizer.Open());
    ASSERT_TRUE(sizer.SetupPage(4, 6, 1, 1));
    // The loop below would pass on an empty log, so first make sure that something was sent.
    ASSERT_FALSE(backend.escapes.empty());
    for (const auto &escape : backend.escapes)
        EXPECT_EQ(qFromLittleEndian<quint32>(escape.second.constData()), kStudioRecognise);
}

TEST_F(PgContextTest, PickerEdges)
{
    // No papers at all: neither paper nor orientation.
    backend.printers["Bare"] = photo();
    // Both lists are emptied together: they still pair up, so opening succeeds and only the choice
    // of paper falls away.
    backend.printers["Bare"].codes.clear();
    backend.printers["Bare"].sizes.clear();
    CPaperPickerPgContext bare(settingsFor("Bare"));
    ASSERT_TRUE(bare.Open());
    ASSERT_TRUE(bare.SetupPage(4, 6, 1, 0));
    EXPECT_FALSE(backend.resets.back().Has(DM_PAPERSIZE) || backend.resets.back().Has(DM_ORIENTATION));
    EXPECT_EQ(backend.resets.back().dmOrientation, 0);

    // Codes and sizes that do not pair up.
    backend.printers["Odd"] = photo();
    // Dropping one code leaves a size without a partner, and that already fails in Open, before
    // any page is set up.
    backend.printers["Odd"].codes.pop_back();
    CPaperPickerPgContext odd(settingsFor("Odd"));
    uitest::ScriptedPrompter prompter;
    EXPECT_FALSE(odd.Open());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    // The error code is the only report in this case; no message box is shown, unlike for a
    // printer that cannot be opened.
    EXPECT_TRUE(prompter.boxes.empty());

    // A driver that keeps the sheet's shape whatever it is told is told the other orientation.
    backend.printers["Stiff"] = photo();
    backend.printers["Stiff"].codes = {k4x6};
    backend.printers["Stiff"].sizes = {CSize(Tenths(4), Tenths(6))};
    backend.printers["Stiff"].ignoresOrientation = true;
    CPaperPickerPgContext stiff(settingsFor("Stiff"));
    ASSERT_TRUE(stiff.Open());
    // The count is taken after opening, so that resets made by Open do not blur the two expected
    // from this page.
    const size_t before = backend.resets.size();
    ASSERT_TRUE(stiff.SetupPage(6, 4, 1, 0));
    ASSERT_EQ(backend.resets.size(), before + 2);
    // A 6 x 4 page on a 4 x 6 sheet first asks for landscape. The sheet stays upright, so a second
    // reset asks for portrait, to match the sheet that is really there.
    EXPECT_EQ(backend.resets[before].dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(backend.resets.back().dmOrientation, DMORIENT_PORTRAIT);
}

TEST_F(PgContextTest, TheDefaultSizeTurnsThePrinterPaperToThePage)
{
    // Both the flag and the value are cleared, so the context cannot learn the orientation from
    // the settings and has to judge by the sheet's shape.
    DEVMODE noOrientation = photo().defaults;
    noOrientation.dmFields &= ~DM_ORIENTATION;
    noOrientation.dmOrientation = 0;
    const struct {
        const char *what;
        DEVMODE defaults;
        bool supportsOrientation;
        bool ignoresOrientation;
        double width, height;
        // 1 is portrait and 2 is landscape. A page that needs no turn costs one reset and a turn
        // that works costs two. If the sheet does not follow, there are three and the orientation
        // goes back to 1. A printer without orientation support is left at 1 even for a landscape
        // page.
        std::vector<SHORT> orientations; // of each reset after opening
    } cases[] = {
        {"landscape page: flipped", photo().defaults, true, false, 6, 4, {2, 2}},
        {"portrait page: as it is", photo().defaults, true, false, 4, 6, {1}},
        {"no orientation: against the sheet", noOrientation, true, false, 6, 4, {2, 2}},
        {"no orientation support", photo().defaults, false, false, 6, 4, {1}},
        {"a sheet that does not turn: tested again", photo().defaults, true, true, 6, 4, {2, 1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same printer serves every case, so all three properties are set on each pass and
        // none carries over.
        photo().defaults = c.defaults;
        photo().supportsOrientation = c.supportsOrientation;
        photo().ignoresOrientation = c.ignoresOrientation;
        CDefaultPgContext context(settingsFor("Photo"));
        ASSERT_TRUE(context.Open());
        const size_t opened = backend.resets.size();
        ASSERT_TRUE(context.SetupPage(c.width, c.height, 1, 0));
        std::vector<SHORT> orientations;
        for (size_t i = opened; i < backend.resets.size(); ++i)
            orientations.push_back(backend.resets[i].dmOrientation);
        EXPECT_EQ(orientations, c.orientations);
        // Only the orientation may change; the paper remains the printer's default.
        EXPECT_EQ(backend.resets.back().dmPaperSize, SHORT(kA4)) << "the paper is kept";
    }
}

TEST_F(PgContextTest, EveryPageSetsCopiesQualityAndOrigin)
{
    // The offset is the distance from the paper's corner to the printable area. The origin has to
    // move back by it, to (-5, -7), for a drawing at 0, 0 to fall on the corner of the paper.
    photo().offset = QPoint(5, 7);
    const struct {
        const char *what;
        int printDpi;
        // Tells whether a print quality is expected at all: with kKeepPrinterDpi the field must
        // stay unflagged, so that the driver's own resolution holds.
        bool quality;
    } cases[] = {{"the printer's resolution", kKeepPrinterDpi, false}, {"300 dpi", 300, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PgContextSettings settings = settingsFor("Photo");
        settings.printDpi = c.printDpi;
        CPaperPickerPgContext context(settings);
        ASSERT_TRUE(context.Open());
        CDC *dc = context.SetupPage(4, 6, 3, 0);
        ASSERT_TRUE(dc);
        const DEVMODE &sent = backend.resets.back();
        EXPECT_TRUE(sent.Has(DM_COPIES));
        EXPECT_EQ(sent.dmCopies, 3);
        EXPECT_EQ(sent.Has(DM_PRINTQUALITY), c.quality);
        if (c.quality) {
            EXPECT_EQ(sent.dmPrintQuality, 300);
        }
        EXPECT_EQ(dc->GetViewportOrg(), CPoint(-5, -7)) << "drawing counts from the paper's corner";
    }
    // Refused resets do not stop the context from opening; the failure shows up in SetupPage,
    // which then returns null.
    photo().refusesReset = true;
    CPaperPickerPgContext refused(settingsFor("Photo"));
    ASSERT_TRUE(refused.Open());
    EXPECT_FALSE(refused.SetupPage(4, 6, 1, 0));
}

TEST_F(PgContextTest, AFileDriverNotesItsOrientationAndTheTurn)
{
    backend.printers["File"] = photo();
    // The "(Z)" in the driver's name marks a file driver. The copy under "Photo" lacks it and
    // reports a native orientation of 0.
    backend.printers["File"].driver = "Studio Files (Z)";
    const struct {
        const char *what;
        const char *printer;
        SHORT defaultOrientation;
        double width, height;
        int native;
        // The rotation is 0.75 when the page's shape differs from the native orientation and 0
        // when they agree or the driver is an ordinary one. Floats can be compared exactly here
        // because 0.75 has an exact binary form.
        float rotation;
    } cases[] = {
        {"(Z) portrait, landscape page", "File", DMORIENT_PORTRAIT, 6, 4, 1, 0.75f},
        {"(Z) portrait, portrait page", "File", DMORIENT_PORTRAIT, 4, 6, 1, 0},
        {"(Z) landscape, portrait page", "File", DMORIENT_LANDSCAPE, 4, 6, 2, 0.75f},
        {"another driver, landscape page", "Photo", DMORIENT_PORTRAIT, 6, 4, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before Open, because the native orientation is already expected once the context is
        // open, before any page.
        backend.printers[c.printer].defaults.dmOrientation = c.defaultOrientation;
        CDefaultPgContext context(settingsFor(c.printer));
        ASSERT_TRUE(context.Open());
        EXPECT_EQ(context.GetNativeOrientation(), c.native);
        ASSERT_TRUE(context.SetupPage(c.width, c.height, 1, 0));
        EXPECT_EQ(context.GetRotation(), c.rotation);
    }
}

TEST_F(PgContextTest, APrinterThatCannotBeOpenedSaysSo)
{
    photo().refusesDevice = true;
    // The prompter has to exist before Open so that it catches the message box.
    uitest::ScriptedPrompter prompter;
    CDefaultPgContext context(settingsFor("Photo"));
    EXPECT_FALSE(context.Open());
    // The code left by the failed creation must survive the message box, since callers read it
    // after Open has returned.
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED) << "as the failed creation left it";
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Cannot open printer");
    EXPECT_EQ(prompter.boxes[0].flags, MB_OK);
}

TEST_F(PgContextTest, TheCustomSizerFixesTheRollAxis)
{
    backend.printers["File"] = photo();
    backend.printers["File"].driver = "Roll (Z)";
    const struct {
        const char *what;
        const char *printer;
        SHORT native;
        CSize largest;
        int cutDirection;
        // Extents are in tenths of a millimetre, and the longer one is the direction in which the
        // roll feeds. On a narrow roll the width is fixed, on a wide one the length. For the 4 x 6
        // page cut direction 1 fixes the 6 inch side and direction 2 the 4 inch side. A width of 6
        // therefore turns the page to landscape, while a length of 6 leaves it upright. Without
        // cuts neither side is fixed.
        float fixedWidth, fixedLength;
        bool landscape;
    } cases[] = {
        {"no cuts", "Photo", 0, CSize(3000, 32767), 0, 0, 0, false},
        {"narrow roll, across", "Photo", 0, CSize(3000, 32767), 1, 6, 0, true},
        {"narrow roll, along", "Photo", 0, CSize(3000, 32767), 2, 4, 0, false},
        {"wide roll, across", "Photo", 0, CSize(32767, 3000), 1, 0, 6, false},
        {"wide roll, along", "Photo", 0, CSize(32767, 3000), 2, 0, 4, true},
        {"(Z) portrait beats the extents", "File", DMORIENT_PORTRAIT, CSize(32767, 3000), 1, 6, 0, true},
        {"(Z) landscape beats the extents", "File", DMORIENT_LANDSCAPE, CSize(3000, 32767), 1, 0, 6, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakePrinter &printer = backend.printers[c.printer];
        printer.extents.largest = c.largest;
        // A native value of 0 stands for an ordinary driver, whose default still has to be a valid
        // orientation, so portrait is used.
        printer.defaults.dmOrientation = c.native ? c.native : DMORIENT_PORTRAIT;
        CCustomSizerPgContext context(settingsFor(c.printer));
        ASSERT_TRUE(context.Open());
        EXPECT_EQ(context.GetNativeOrientation(), c.native);
        // PrepareSize alone settles the fixed side and the orientation; no page has been set up at
        // this point.
        ASSERT_TRUE(context.PrepareSize(4, 6, c.cutDirection));
        EXPECT_EQ(context.GetFixedWidth(), c.fixedWidth);
        EXPECT_EQ(context.GetFixedLength(), c.fixedLength);
        EXPECT_EQ(context.IsLandscape(), c.landscape);
    }
}

TEST_F(PgContextTest, TheCustomSizerAsksForThePageItself)
{
    const struct {
        const char *what;
        CSize largest;
        double width, height;
        int cutDirection;
        // Sizes are tenths of a millimetre, 254 to the inch, so 4 x 6 inches are 1016 x 1524. A 13
        // inch side is 3302 and exceeds the 3000 wide roll, so that page only fits turned. The 129
        // inch limit gives 129 * 254 = 32766, just inside a SHORT, where 200 inches would need
        // 50800. A page of 20 x 30 fits neither way and is cut to 3000 x 5000.
        SHORT paperWidth, paperLength, orientation;
    } cases[] = {
        {"fixed width, landscape", CSize(3000, 32767), 4, 6, 1, 1524, 1016, 2},
        {"fixed width, portrait", CSize(3000, 32767), 4, 6, 2, 1016, 1524, 1},
        {"fixed length, portrait", CSize(32767, 3000), 4, 6, 1, 1016, 1524, 1},
        {"fixed length, landscape", CSize(32767, 3000), 4, 6, 2, 1524, 1016, 2},
        {"both fit: the shorter along the roll", CSize(3000, 32767), 10, 4, 0, 2540, 1016, 1},
        {"only turned fits", CSize(3000, 32767), 13, 4, 0, 1016, 3302, 2},
        {"both fit on a wide roll: the narrower across it", CSize(32767, 3000), 4, 10, 0, 1016, 2540, 1},
        {"129 inches at most", CSize(32767, 32767), 200, 5, 0, 1270, 32766, 2},
        {"cut to the extents", CSize(3000, 5000), 20, 30, 0, 3000, 5000, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        photo().extents.largest = c.largest;
        CCustomSizerPgContext context(settingsFor("Photo"));
        ASSERT_TRUE(context.Open());
        // Uses the same page and cut direction as SetupPage below, so the size settled here suits
        // the page that follows.
        ASSERT_TRUE(context.PrepareSize(c.width, c.height, c.cutDirection));
        CDC *dc = context.SetupPage(c.width, c.height, 1, c.cutDirection);
        ASSERT_TRUE(dc);
        const DEVMODE &sent = backend.resets.back();
        EXPECT_EQ(sent.dmPaperWidth, c.paperWidth);
        EXPECT_EQ(sent.dmPaperLength, c.paperLength);
        EXPECT_EQ(sent.dmOrientation, c.orientation);
        EXPECT_TRUE(sent.Has(DM_PAPERWIDTH) && sent.Has(DM_PAPERLENGTH) && sent.Has(DM_ORIENTATION));
        // A paper code or form name would contradict the explicit width and length.
        EXPECT_FALSE(sent.Has(DM_PAPERSIZE) || sent.Has(DM_FORMNAME));
        // The printer follows the orientation it is sent, so nothing is left for the context to
        // turn.
        EXPECT_EQ(context.GetRotation(), 0);
    }
}

TEST_F(PgContextTest, TheCustomSizerTurnsWhatTheDriverDidNot)
{
    // At 3000 wide the roll takes the 13 x 4 page only turned, which forces the landscape request
    // that this driver then ignores.
    photo().extents.largest = CSize(3000, 32767);
    photo().ignoresOrientation = true;
    CCustomSizerPgContext context(settingsFor("Photo"));
    ASSERT_TRUE(context.Open());
    ASSERT_TRUE(context.PrepareSize(13, 4, 0));
    const size_t before = backend.resets.size();
    ASSERT_TRUE(context.SetupPage(13, 4, 1, 0));
    // One reset asks for landscape and, as the sheet did not turn, a second one asks for portrait.
    ASSERT_EQ(backend.resets.size(), before + 2);
    EXPECT_EQ(backend.resets[before].dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(backend.resets.back().dmOrientation, DMORIENT_PORTRAIT);
}

TEST_F(PgContextTest, TheCustomSizerTakesTheOtherShapeWhenTheDriverCannotCut)
{
    FakePrinter &roll = studio({});
    roll.extents.largest = CSize(3000, 32767);
    // Replaces the script from studio(), which went by paper code; a custom size has none, so this
    // one goes by the orientation.
    roll.escapeScript = [](const DEVMODE &settings, DWORD command) -> std::optional<std::pair<int, QByteArray>> {
        if (command != kStudioCapabilities)
            return std::nullopt;
        // Cuts across only when the paper is portrait.
        return std::make_pair(1, capabilities(settings.dmOrientation == DMORIENT_PORTRAIT ? 2 : 0, 2));
    };
    CCustomSizerPgContext context(settingsFor("Studio"));
    ASSERT_TRUE(context.Open());
    ASSERT_TRUE(context.PrepareSize(13, 4, 0));
    // The page fits only turned, so landscape is tried first, and the script denies cut direction
    // 1 for it. The sizer then takes the upright shape, whose 3302 width is cut to the roll's
    // 3000.
    ASSERT_TRUE(context.SetupPage(13, 4, 1, 1));
    EXPECT_EQ(backend.resets.back().dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(backend.resets.back().dmPaperWidth, 3000) << "the upright clamp";
    // The other shape is accepted without asking the driver again, so it is used even if it could
    // not be cut either.
    EXPECT_EQ(commandsSent(kStudioCapabilities), 1) << "no second check";
}

TEST_F(PgContextTest, AJobTakesThePrintSettings)
{
    // The print settings are a single shared object; loading them first gives this test a known
    // start.
    CPrint &print = CPrint::GetInstance();
    print.LoadSettings();
    print.SetPrinter(PrinterChoice(CString("Photo")));
    print.UseCustomSizesOnly = true;
    print.PrintDPI = 600;
    CPaperPickerPgContext context(PrintPgContextSettings());
    ASSERT_TRUE(context.Open());
    EXPECT_EQ(context.GetPrinter().GetName(), "Photo");
    // The page of 8.3 x 11 would get a standard paper if the own-sizes setting were lost on the
    // way, so the code checked below proves that it arrived.
    ASSERT_TRUE(context.SetupPage(8.3, 11, 1, 0));
    EXPECT_GT(backend.resets.back().dmPaperSize, DMPAPER_LAST_STANDARD);
    EXPECT_EQ(backend.resets.back().dmPrintQuality, 600);
    // Loading again discards the changes made above, so later tests do not inherit them.
    print.LoadSettings();
}
