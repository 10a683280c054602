#pragma once
// The chroma keyer (CLSID_ChromaKeyer) as a holder of one key profile, the text
// "HVZK1;alg=0;key=R,G,B;..." of ';'-separated fields (the header first, the others in any order,
// unknown ones ignored). IChromaKeyer answers the profile's key colour, which callers give the corners
// a free turn uncovers; IChromaKeyerTuning edits the profile: found from a picture, moved by colour
// samples, tuned around one colour, and its algorithm and spill replacement chosen.
//
// The profile's three shells around the key colour are the inner (detail: colours inside are
// transparent), middle (transparency: colours outside are opaque) and outer (spill: colours inside
// have the key's colour taken out). A sample is a VT_I4 or VT_UI4 colour (0x00BBGGRR) or the
// two-dimensional VT_ARRAY | VT_I4 of IBitmapSampler::GetSample; anything else gives E_INVALIDARG. An
// operation changes the shells only in the directions (from the key colour) within 40 degrees of
// each sample colour's, most in its own; its bound holds in each sample's own direction as far as the
// shells allow (no shell lies nearer the key colour than 1 or farther than 400).
#include "imaging/include/hvz/bitmapsampler.h"
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

struct IChromaKeyer : IUnknown {
    static const IID &iid() { return IID_IChromaKeyer; }

    // Takes the profile text (null reads as empty). S_OK for our profile; S_FALSE for any other text,
    // after which the keyer holds no profile.
    virtual HRESULT LoadProfile(BSTR profile) = 0;
    // The key colour of the loaded profile as a COLORREF (0x00BBGGRR): its "key=R,G,B" field, each
    // value 0 to 255. White (0x00FFFFFF) when no profile is loaded, the text was not ours, or its key
    // field is missing or malformed.
    virtual HRESULT GetKeyColour(COLORREF *colour) = 0;
};

// Replacements of spill, as GetSpillReplacement answers them.
constexpr LONG CHROMA_SPILL_COMPLEMENT = 0; // the key's colour taken out, nothing put in
constexpr LONG CHROMA_SPILL_SOLID = 1;      // as much of a solid colour's put in
constexpr LONG CHROMA_SPILL_DEFOCUS = 2;    // blended towards the blurred foreground around it

struct IChromaKeyerTuning : IUnknown {
    static const IID &iid() { return IID_IChromaKeyerTuning; }

    // The same as IChromaKeyer::LoadProfile. Another keyer's text is given back by GetProfile as it
    // was until an operation edits it; the edit starts from the default profile.
    virtual HRESULT SetProfile(BSTR profile) = 0;
    // The profile in its canonical text: ASCII, no blanks, every field in a fixed order (another
    // keyer's text as it was set until an edit; empty when nothing was set or edited).
    virtual HRESULT GetProfile(BSTR *profile) = 0;

    // A new key colour and shells found from the picture: the key colour is the mean of the most
    // common strong colour, the inner shell holds nearly all of that colour's noise in each direction,
    // widened by 1 + background; the middle shell is (1.8 − foreground) times the inner, the outer 1.6
    // times the middle. Factors −0.5 to 0.5 (else E_INVALIDARG); E_FAIL when the picture has no colour
    // strong enough to be a key.
    virtual HRESULT AutoCompute(IBitmapSampler *sampler, double background, double foreground) = 0;

    // Key colour = the samples' mean; shells made anew from their spread around it.
    virtual HRESULT SelectBackgroundColour(VARIANT sample) = 0;
    // The samples become transparent (inner shell beyond them).
    virtual HRESULT CleanBackground(VARIANT sample) = 0;
    // The samples become opaque and untouched by spill (middle and outer shells inside them).
    virtual HRESULT CleanForeground(VARIANT sample) = 0;
    // The samples have spill taken out (outer shell beyond them).
    virtual HRESULT SpillSponge(VARIANT sample) = 0;
    // The samples become opaque, spill still taken out (middle shell inside them).
    virtual HRESULT MatteSponge(VARIANT sample) = 0;
    // The samples become partly transparent (middle shell beyond them).
    virtual HRESULT MakeForegroundTransparent(VARIANT sample) = 0;
    // The samples become partly opaque (inner shell inside them).
    virtual HRESULT RestoreDetail(VARIANT sample) = 0;
    // A step of 1.1 around the samples: more spill taken out (outer shell out), a more opaque matte
    // (middle shell in), more detail kept (inner shell in); the other way when more is FALSE.
    virtual HRESULT AdjustSpill(VARIANT sample, BOOL more) = 0;
    virtual HRESULT AdjustMatte(VARIANT sample, BOOL more) = 0;
    virtual HRESULT AdjustDetail(VARIANT sample, BOOL more) = 0;

    // 0 standard, 1 real-time (a look-up lattice), 2 refined edge (the matte smoothed along the
    // picture's lightness in the transition); else E_INVALIDARG.
    virtual HRESULT SetAlgorithm(LONG algorithm) = 0;
    // Spill replaced by a solid colour (a COLORREF), or with −1 by the profile's solid colour as it
    // is (mid grey until one is set); else E_INVALIDARG.
    virtual HRESULT SetSpillSolidColour(LONG colour) = 0;
    virtual HRESULT SetSpillComplement() = 0;
    virtual HRESULT SetSpillDefocus() = 0;
    // One of CHROMA_SPILL_*.
    virtual HRESULT GetSpillReplacement(LONG *kind) = 0;

    // Scales the outer, middle and inner shells around the one colour's direction by 2^outer,
    // 2^middle and 2^inner in the colour's own direction (each −1 to 1, else E_INVALIDARG) and answers
    // the colour as the tuned profile's standard algorithm keys it: its keyed colour and its opacity
    // (0 transparent to 1 opaque). The real-time algorithm comes within 2/255 of that opacity.
    virtual HRESULT Tune(VARIANT colour, double outer, double middle, double inner, COLORREF *keyed, float *alpha) = 0;
};
