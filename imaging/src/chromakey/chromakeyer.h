#pragma once
// The chroma keyer object (CLSID_ChromaKeyer): holds one working profile, loaded and edited.
#include "imaging/include/hvz/chromakeyer.h"
#include "imaging/src/chromakey/keyprofile.h"
#include "imaging/src/core/object.h"

#include <QString>

#include <functional>
#include <optional>

namespace imaging {

class ChromaKeyer : public Object<ChromaKeyer, IChromaKeyer, IChromaKeyerTuning> {
public:
    static constexpr const CLSID &kClassId = CLSID_ChromaKeyer;
    static constexpr char16_t kSource[] = u"hvzImage.ChromaKeyer";

    // IChromaKeyer
    HRESULT LoadProfile(BSTR profile) override;
    HRESULT GetKeyColour(COLORREF *colour) override;

    // IChromaKeyerTuning
    HRESULT SetProfile(BSTR profile) override;
    HRESULT GetProfile(BSTR *profile) override;
    HRESULT AutoCompute(IBitmapSampler *sampler, double background, double foreground) override;
    HRESULT SelectBackgroundColour(VARIANT sample) override;
    HRESULT CleanBackground(VARIANT sample) override;
    HRESULT CleanForeground(VARIANT sample) override;
    HRESULT SpillSponge(VARIANT sample) override;
    HRESULT MatteSponge(VARIANT sample) override;
    HRESULT MakeForegroundTransparent(VARIANT sample) override;
    HRESULT RestoreDetail(VARIANT sample) override;
    HRESULT AdjustSpill(VARIANT sample, BOOL more) override;
    HRESULT AdjustMatte(VARIANT sample, BOOL more) override;
    HRESULT AdjustDetail(VARIANT sample, BOOL more) override;
    HRESULT SetAlgorithm(LONG algorithm) override;
    HRESULT SetSpillSolidColour(LONG colour) override;
    HRESULT SetSpillComplement() override;
    HRESULT SetSpillDefocus() override;
    HRESULT GetSpillReplacement(LONG *kind) override;
    HRESULT Tune(VARIANT colour, double outer, double middle, double inner, COLORREF *keyed, float *alpha) override;

private:
    friend class Object;
    ChromaKeyer() = default;

    // Runs an edit on a copy of the working profile, which takes it when the edit succeeds.
    HRESULT edit(const std::function<void(KeyProfile &)> &change);

    KeyProfile m_profile; // the defaults until ours is loaded or an edit is made
    bool m_ours = false;
    QString m_foreign; // the text set that was not ours, given back until an edit
    // The last profile an edit wrote as text, and that text: the canonical form of an edited profile
    // is most often that profile itself, whose text is then not written again.
    KeyProfile m_written;
    QByteArray m_writtenText;
    // The last text loaded and what it read as: a caller tuning from one profile over and over loads
    // the same text each time.
    std::optional<QString> m_loadedText;
    std::optional<KeyProfile> m_loaded;
};

} // namespace imaging
