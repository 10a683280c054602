#pragma once
// Page contexts: the printer device context of a printer output for one job, set up for each page
// (paper, orientation, copies, quality). The print settings' choice of strategy picks the kind:
// CDefaultPgContext keeps the printer's paper and turns it to the page, CPaperPickerPgContext
// takes the smallest of the printer's papers that holds the page, and CCustomSizerPgContext asks
// for a paper of the page's own size (roll printers that cut). Page sizes are in inches, the
// printer's in tenths of a millimetre.
#include "platform/graphics/dc.h"
#include "platform/printing/printers.h"
#include "print/printerchoice.h"

#include <set>
#include <vector>

// What a page context takes from the print settings.
struct PgContextSettings {
    PrinterChoice printer;
    // Papers with standard codes (up to DMPAPER_LAST_STANDARD) are never picked.
    bool useCustomSizesOnly = false;
    // The print quality to set, or kKeepPrinterDpi.
    int printDpi = -1;
};
constexpr int kKeepPrinterDpi = -1;

// The print settings' printer, custom-sizes choice and resolution (CPrint), as a job's page
// context takes them.
PgContextSettings PrintPgContextSettings();

// The fraction of a full turn by which a file printed by a "(Z)" driver is turned afterwards when the
// page's orientation is not the driver's own.
constexpr float kFileDriverTurn = 0.75f;

// Paper sizes of the printer layer are in tenths of a millimetre.
constexpr double kTenthsPerInch = 254.0;

class CPgContext {
public:
    explicit CPgContext(PgContextSettings settings) : m_settings(std::move(settings)) {}
    virtual ~CPgContext() = default;
    CPgContext(const CPgContext &) = delete;
    CPgContext &operator=(const CPgContext &) = delete;

    // Copies the settings' printer (fetching its default settings when it has none), notes the
    // native orientation of a "(Z)" driver and makes the device context. When that cannot be made,
    // "Cannot open printer" is shown and the answer is false, the last error as the failed
    // creation left it.
    virtual bool Open();
    // Notes what the next page needs of the paper before SetupPage: `cutDirection` 0 (no cuts), 1
    // or 2.
    virtual bool PrepareSize(double width, double height, int cutDirection) = 0;
    // Sets the printer up for a page of `width` x `height` inches printed `copies` times, cut in
    // `cutDirection`, and answers the context ready for StartPage with its drawing origin at the
    // paper's corner; null when the printer refuses the settings (the last error then says why).
    virtual CDC *SetupPage(double width, double height, int copies, int cutDirection) = 0;

    CDC &GetDC() { return m_dc; }
    const PrinterChoice &GetPrinter() const { return m_printer; }
    int GetNativeOrientation() const { return m_nativeOrientation; }
    // 0 or kFileDriverTurn, worked out by the last SetupPage.
    float GetRotation() const { return m_rotation; }

protected:
    DEVMODE &devMode() { return *m_printer.GetDevMode(); }
    const PgContextSettings &settings() const { return m_settings; }
    // The copies and the quality of every page.
    void setCommonFields(int copies);
    // Sends the settings to the device; false when it refuses them.
    bool reset();
    // Moves the origin to the paper's corner and, with `rotates`, works out the rotation; answers
    // the context.
    CDC *finishPage(bool rotates);
    CSize physicalSize() const;
    // Whether the printer is the studio driver and, for a page cut in `cutDirection`, refuses the
    // settings now in the DEVMODE because it cannot cut that way. Failures count as accepted.
    bool studioDriverRefuses(int cutDirection);

private:
    PgContextSettings m_settings;
    PrinterChoice m_printer;
    int m_nativeOrientation = 0;
    float m_rotation = 0;
    std::optional<bool> m_studioDriver;
    CDC m_dc;
};

class CDefaultPgContext : public CPgContext {
public:
    using CPgContext::CPgContext;
    bool PrepareSize(double, double, int) override { return true; }
    CDC *SetupPage(double width, double height, int copies, int cutDirection) override;

private:
    // The orientation that turns the current paper to the page, or 0 when it needs no turn.
    SHORT orientationFor(bool landscapePage);
};

class CPaperPickerPgContext : public CPgContext {
public:
    struct Paper {
        float width = 0;
        float height = 0;
        WORD code = 0;
    };

    using CPgContext::CPgContext;
    // Also reads the printer's papers: false with ERROR_INVALID_DATA when it names a different
    // number of codes and sizes.
    bool Open() override;
    bool PrepareSize(double, double, int) override { return true; }
    CDC *SetupPage(double width, double height, int copies, int cutDirection) override;
    const std::vector<Paper> &GetPapers() const { return m_papers; }

private:
    struct Choice {
        size_t paper = 0;
        bool turned = false;
        bool operator<(const Choice &other) const
        {
            return paper != other.paper ? paper < other.paper : turned < other.turned;
        }
    };
    std::optional<Choice> pick(double width, double height, const std::set<Choice> &rejected) const;
    void write(const Choice &choice);

    std::vector<Paper> m_papers;
};

class CCustomSizerPgContext : public CPgContext {
public:
    using CPgContext::CPgContext;
    // Also reads the printer's paper extents.
    bool Open() override;
    // Fixes the paper's width or length along the roll for a cut page (see the roll axis below).
    bool PrepareSize(double width, double height, int cutDirection) override;
    CDC *SetupPage(double width, double height, int copies, int cutDirection) override;

    float GetFixedWidth() const { return m_fixedWidth; }
    float GetFixedLength() const { return m_fixedLength; }
    bool IsLandscape() const { return m_landscape; }

private:
    struct Clamped {
        SHORT width = 0;
        SHORT length = 0;
        bool fits = false;
    };
    Clamped clamp(double width, double length) const;
    void write(const Clamped &size, SHORT orientation);

    PaperExtents m_extents{CSize(0, 0), CSize(kMaxPaperExtent, kMaxPaperExtent)};
    float m_fixedWidth = 0;
    float m_fixedLength = 0;
    bool m_landscape = false;
};
