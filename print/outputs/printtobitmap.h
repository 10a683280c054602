#pragma once
// CPrintToBitmap: the print output that writes every page (or every cut piece of it) as a picture
// file in the bitmap output folder, at the bitmap resolution and in the bitmap format of the print
// settings. A page whose content was written before in this output's life, or lies in the page
// cache from an earlier run, is copied instead of rendered again.
#include "imaging/include/hvz/records.h"
#include "platform/com/variant.h"
#include "print/outputs/printpagecache.h"
#include "print/outputs/printto.h"
#include "print/outputs/writtenfiles.h"

class CPrint;

class CPrintToBitmap : public CPrintTo {
public:
    // Takes the look-up table and the sharpening of the print settings.
    explicit CPrintToBitmap(CTheDocument *document);
    ~CPrintToBitmap() override;

    // The page cache's key prefix: the MD5 digest of "BitmapDPI", "BitmapFormat" and
    // "BitmapQuality", each a little-endian 32-bit integer. The other settings that change the file
    // follow when any differs from a plain picture ("BitmapRotate", "Mirror", the sharpen on-flag,
    // kernel and strength as 32-bit integers, then the look-up table's id in UTF-16LE), so that a
    // file made under other settings is never reused.
    static RenderKey SettingsDigest(const CPrint &print);
    // The copy files of a written file: "x.jpg" becomes "x[1].jpg" ... "x[copies].jpg" (a name
    // without extension still ends in a dot); the path of the first, or empty (error recorded) when
    // a rename or copy fails.
    CString MakeCopies(const CString &path, int copies);

protected:
    // Creates the output folder (every missing level) and sets the page cache's key prefix.
    bool PrepareOutput(const CString &jobName) override;
    // One file per cut piece when cut marks are on and the page has some, else one for the page.
    bool PrintPage(CPrintingDlg *dialog, CPage &page, int copies, int index) override;
    // Advances "FilenameNextNo" once per page named by number, unless the user cancelled.
    bool EndPage(CPrintingDlg *dialog, bool goOn) override;

private:
    // One file for the region of the page (a piece's frame, or the whole page in relative units);
    // `inches` is the region's size.
    bool writeFile(CPrintingDlg *dialog, CPage &page, int copies, int index, int section,
                   const hvzImage::THvzFrame &region, double widthInches, double heightInches);
    // Renders the region into a new bitmap and saves it; false with the error recorded, or when the
    // user cancelled.
    bool render(CPage &page, int section, const hvzImage::THvzFrame &region, double widthInches, double heightInches,
                const CString &path);

    Variant m_lut; // the table form of the settings' look-up table; VT_EMPTY for none
    SharpenValues m_sharpen;
    CWrittenFiles m_written;
};
