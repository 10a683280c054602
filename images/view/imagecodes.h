#pragma once
// The images view's rules for command-line switches and scanned image codes, apart from the view so
// that they can be run over any job (the fuzz target runs them over a fake one).
#include "platform/text/cstring.h"

// What the rules ask of the job: each selects what it found in the windows.
class ImageFinder {
public:
    virtual ~ImageFinder() = default;
    // Selects the images that match `text`; how many there are.
    virtual int FindImages(const CString &text) = 0;
    // Selects the image of that number; false when there is none.
    virtual bool SelectImageByNumber(int number) = 0;
};

// The leading decimal digits of `text` as a number; 0 when it starts with none. Digits beyond the
// range of int leave it at INT_MAX.
int LeadingNumber(const CString &text);

// A command-line switch, without its leading "/" or "-": "FIN" and a number selects that image,
// "FIT" and a text the images found for it (letters without regard to case). Anything else, and
// anything shorter than 3 characters, does nothing.
void ApplyImageSwitch(const CString &text, ImageFinder &finder);

// A scanned image code: "/" and a text finds it, falling back to the image of that number; "F" or
// "T" and a text finds it; "N" and a number selects that image (letters without regard to case).
// True when something was found or selected; false for an empty code, any other first character
// and a code that matched nothing (the caller beeps).
bool ApplyImageBarcode(const CString &code, ImageFinder &finder);
