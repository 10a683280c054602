// The chroma keyer's tuning: the working profile's text, samples, the sample operations and their
// steps measured on the keying fixtures, the automatic key, fine tuning, the algorithms and the spill
// replacements.
#include "keyingtest.h"

#include "imaging/include/hvz/chromakeyer.h"
#include "imaging/src/chromakey/chromakey.h"
#include "imaging/src/chromakey/keysample.h"
#include "imaging/src/chromakey/keyspace.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace imaging;

namespace {

// The class also implements IChromaKeyer, so a test can query one interface from the other. Each
// call makes a separate keyer without a profile, which lets tests compare a used keyer with a
// fresh one.
ComPtr<IChromaKeyerTuning> newTuning()
{
    ComPtr<IChromaKeyerTuning> tuning;
    EXPECT_EQ(CoCreateInstance(CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, IChromaKeyerTuning::iid(),
                               reinterpret_cast<void **>(tuning.put())),
              S_OK);
    return tuning;
}

// GetProfile hands over a BSTR that the caller has to free, so the text is copied into a QString
// first. An empty result means that no profile is loaded.
QString profileOf(IChromaKeyerTuning *tuning)
{
    BSTR text = nullptr;
    EXPECT_EQ(tuning->GetProfile(&text), S_OK);
    const QString profile = BstrToQString(text);
    SysFreeString(text);
    return profile;
}

// The temporary from bstr() lives until the end of the full expression, hence through the call.
// The HRESULT is passed on unchecked, since S_FALSE is a regular answer for a foreign text.
HRESULT setProfile(IChromaKeyerTuning *tuning, const QString &text)
{
    return tuning->SetProfile(bstr(text).get());
}

// Reads the profile back through its text, so radii arrive rounded to tenths and comparisons need
// a tolerance. If the text can't be read, the expectation fails and a default profile is returned,
// so the test goes on without touching an empty optional.
KeyProfile workingProfile(IChromaKeyerTuning *tuning)
{
    const std::optional<KeyProfile> profile = readKeyProfile(profileOf(tuning));
    EXPECT_TRUE(profile);
    return profile.value_or(KeyProfile{});
}

// Colours end at 0x00FFFFFF, so the signed value stays positive; a negative one would be refused
// as a sample.
Variant colourSample(COLORREF colour)
{
    return Variant(int32_t(colour));
}

// A two-dimensional sample of the colours, as GetSample makes it (across, one row down).
Variant arraySample(const std::vector<COLORREF> &colours)
{
    // The first bound is the count across, the second the single row. The first index of a
    // SAFEARRAY varies fastest, so the elements lie in the vector's order and one flat copy fills
    // them. An empty vector would give an array of nothing, which the operations refuse.
    const SAFEARRAYBOUND bounds[2] = {{ULONG(colours.size()), 0}, {1, 0}};
    Variant sample;
    sample.vt = VT_ARRAY | VT_I4;
    sample.parray = SafeArrayCreate(VT_I4, 2, bounds);
    std::copy(colours.begin(), colours.end(), static_cast<LONG *>(sample.parray->pvData));
    return sample;
}

// QRgb has red in bits 16 to 23 and COLORREF has it in the low byte, so the channels are repacked:
// 0xFF28AA3C becomes 0x003CAA28.
COLORREF colourOf(const QImage &picture, int x, int y)
{
    const QRgb c = picture.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// The α and spill amount of a colour under a profile text.
KeyValues valuesOf(const QString &profile, COLORREF colour)
{
    // The channels are handed over red first. value() throws on a text that can't be read, so a
    // bad profile stops the test instead of yielding an answer from defaults.
    const uchar rgb[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    return ChromaKey(readKeyProfile(profile).value()).exact(rgb);
}

// The starting profile of the measured operations: a green key with a little room for the screen's
// noise, a narrow transition and a narrow spill shell, so that each operation has something to move.
KeyProfile narrowGreen()
{
    // The radii are inner, middle and outer. A colour within 6 of the key is transparent, between
    // 6 and 40 its alpha rises, beyond 40 it is opaque, and out to 50 it still counts as spill.
    KeyProfile profile;
    profile.key = RGB(40, 170, 60);
    profile.shells = uniformShells(6, 40, 50);
    return profile;
}

// A sampler that is not one of the component's pictures: it hands on another's samples.
class ForwardingSampler : public ComObject<IBitmapSampler> {
public:
    explicit ForwardingSampler(IBitmapSampler *inner) : m_inner(inner) {}
    // The rectangle and the result pass through unchanged, so the caller gets the array the real
    // picture makes while talking to an object of another class.
    HRESULT GetSample(const CRect *rect, VARIANT *sample) override { return m_inner->GetSample(rect, sample); }
    ComPtr<IBitmapSampler> m_inner;
};

// The distance of a colour from a profile text's key colour in the keying space.
double distanceFromKey(const QString &profile, COLORREF colour)
{
    // The profile holds the luma weight as a percentage and keySpacePoint takes a fraction, so 50
    // becomes 0.5. Both points need the same weight, or the distance could not be compared with
    // the shell radii.
    const KeyProfile p = readKeyProfile(profile).value();
    const Direction k = keySpacePoint(p.key, p.lumaWeight / 100.0), c = keySpacePoint(colour, p.lumaWeight / 100.0);
    return std::hypot(c[0] - k[0], c[1] - k[1], c[2] - k[2]);
}

// No inner shell lies nearer the key colour than this.
constexpr double kNearestShell = 2 * kSmallestInnerRadius;

// What a key does to the green fixture, against its true alpha.
struct KeyMetrics {
    // Masks run opposite to alpha, 0 for opaque and 255 for transparent. A background pixel with
    // mask 250 therefore adds 5, and one keyed away completely adds nothing.
    long long residualBackground = 0; // the opacity left on the true background, in mask units
    int hairKept = 0;                 // pixels of true partial alpha that keep some opacity
    int opaque = 0;                   // pixels left fully opaque
    int untouched = 0;                // opaque pixels whose colour is as photographed
    long long greenRemoved = 0;       // green taken out of the opaque pixels
};

class ChromaKeyerTuning : public ChromaKeyFixtures {
public:
    void SetUp() override
    {
        ChromaKeyFixtures::SetUp();
        // RGB888 has no alpha channel, so pixel() reports alpha 255 throughout. This matters in
        // measure, which compares whole QRgb values to count the untouched pixels.
        m_picture = QImage(path("green.png")).convertToFormat(QImage::Format_RGB888);
        m_truth = trueAlpha("green");
    }

    // Keys a newly loaded picture, so nothing carries over from an earlier profile. A pixel may
    // count in several fields: one of true alpha 100 left with mask 0 adds to both hairKept and
    // opaque.
    KeyMetrics measure(const QString &profile) const
    {
        ComPtr<IBitmap> bitmap = loaded("green.png");
        EXPECT_EQ(keyerOf(bitmap.get())->ApplyProfile(bstr(profile).get()), S_OK);
        const QImage &keyed = stateOf(bitmap.get()).picture().pixels;
        KeyMetrics m;
        for (int y = 0; y < m_truth.height(); ++y)
            for (int x = 0; x < m_truth.width(); ++x) {
                const int truth = qGray(m_truth.pixel(x, y)), mask = maskAt(bitmap.get(), x, y);
                if (truth == 0)
                    m.residualBackground += 255 - mask;
                if (truth > 0 && truth < 255 && mask < 255)
                    ++m.hairKept;
                if (mask == 0) {
                    ++m.opaque;
                    m.untouched += keyed.pixel(x, y) == m_picture.pixel(x, y);
                    // Clamped at zero so that a pixel whose green rose can't cancel removal
                    // elsewhere: 170 to 150 adds 20, 150 to 155 adds 0.
                    m.greenRemoved += std::max(0, qGreen(m_picture.pixel(x, y)) - qGreen(keyed.pixel(x, y)));
                }
            }
        return m;
    }

    // Every seventh colour of the pixels whose true alpha (0 to 255) lies in [least, most].
    std::vector<COLORREF> coloursWithAlpha(int least, int most) const
    {
        std::vector<COLORREF> colours;
        int seen = 0;
        for (int y = 0; y < m_truth.height(); ++y)
            for (int x = 0; x < m_truth.width(); ++x) {
                const int a = qGray(m_truth.pixel(x, y));
                // The range test comes first, so seen counts matching pixels alone: of 15 matches,
                // numbers 0, 7 and 14 are taken. The scan order is fixed, so repeated calls give
                // the same colours.
                if (a >= least && a <= most && seen++ % 7 == 0)
                    colours.push_back(colourOf(m_picture, x, y));
            }
        return colours;
    }

    QImage m_picture, m_truth;
};

TEST_F(ChromaKeyerTuning, ProfileTextIsCanonicalAndRoundTrips)
{
    ComPtr<IChromaKeyerTuning> tuning = newTuning();
    EXPECT_EQ(profileOf(tuning.get()), QString()); // nothing loaded
    // Our text in another order with an unknown field comes back canonical.
    KeyProfile profile = narrowGreen();
    // One radius differs from its neighbours and has a fraction, so a reader or writer that
    // rounded to whole numbers or moved entries to other directions would not return the same
    // text.
    profile.shells.middle[3] = 44.4;
    const QString canonical = QString::fromLatin1(writeKeyProfile(profile));
    // Leaves out the HVZK1 tag, which has to stay in front, and reverses the remaining fields, so
    // the result can only match if reading doesn't depend on their order.
    QStringList fields = canonical.split(';').mid(1);
    std::reverse(fields.begin(), fields.end());
    EXPECT_EQ(setProfile(tuning.get(), "HVZK1;later=1;" + fields.join(';')), S_OK);
    EXPECT_EQ(profileOf(tuning.get()), canonical);

    // The same edits from the same text give the same text, which reads back as itself.
    const auto edited = [&] {
        // Each run has its own keyer, so equal results show that the text and the edits alone
        // decide the outcome. The edits build on each other: AdjustMatte works on the profile
        // CleanBackground left.
        ComPtr<IChromaKeyerTuning> t = newTuning();
        EXPECT_EQ(setProfile(t.get(), canonical), S_OK);
        EXPECT_EQ(t->CleanBackground(arraySample({RGB(50, 175, 60), RGB(30, 160, 70)})), S_OK);
        EXPECT_EQ(t->AdjustMatte(colourSample(RGB(120, 160, 90)), TRUE), S_OK);
        return profileOf(t.get());
    };
    const QString first = edited();
    EXPECT_EQ(edited(), first);
    // Without this, edits that changed nothing would pass the comparison above as well.
    EXPECT_NE(first, canonical);
    EXPECT_EQ(first.count(' '), 0);
    ComPtr<IChromaKeyerTuning> again = newTuning();
    // The edited text has to be a fixed point: reading and writing it once more changes nothing,
    // so the rounded radii don't drift over repeated loads.
    EXPECT_EQ(setProfile(again.get(), first), S_OK);
    EXPECT_EQ(profileOf(again.get()), first);
}

TEST_F(ChromaKeyerTuning, AnotherKeyersTextIsKeptUntilEdited)
{
    ComPtr<IChromaKeyerTuning> tuning = newTuning();
    const QString foreign = "ProKey 2.1;key=0,177,64;tol=12";
    // S_FALSE is a success code, so a FAILED() test would not notice the foreign text. The keyer
    // stores it and returns it word for word, although it reads no key from it.
    EXPECT_EQ(setProfile(tuning.get(), foreign), S_FALSE);
    EXPECT_EQ(profileOf(tuning.get()), foreign);
    ComPtr<IChromaKeyer> keyer;
    // Queried from the same object, so IChromaKeyer answers for the state the tuning interface
    // changes.
    ASSERT_EQ(tuning.query(keyer), S_OK);
    COLORREF key = 0;
    ASSERT_EQ(keyer->GetKeyColour(&key), S_OK);
    EXPECT_EQ(key, kWhite);
    LONG kind = -1;
    EXPECT_EQ(tuning->GetSpillReplacement(&kind), S_OK);
    EXPECT_EQ(kind, CHROMA_SPILL_COMPLEMENT);

    // A failed edit leaves it; a successful one starts from the defaults.
    EXPECT_EQ(tuning->SetAlgorithm(3), E_INVALIDARG);
    EXPECT_EQ(profileOf(tuning.get()), foreign);
    // The value 2 is RefinedEdge. The foreign text offers no profile to build on, so the result is
    // a default KeyProfile with just the algorithm changed, and nothing of the old text remains.
    EXPECT_EQ(tuning->SetAlgorithm(2), S_OK);
    KeyProfile expected;
    expected.algorithm = KeyAlgorithm::RefinedEdge;
    EXPECT_EQ(profileOf(tuning.get()), QString::fromLatin1(writeKeyProfile(expected)));
    ASSERT_EQ(keyer->GetKeyColour(&key), S_OK);
    EXPECT_EQ(key, kWhite); // the default profile's key
    EXPECT_EQ(tuning->GetProfile(nullptr), E_POINTER);
}

TEST_F(ChromaKeyerTuning, ATextLoadedAgainIsWhatItReadsEachTime)
{
    const QString canonical = QString::fromLatin1(writeKeyProfile(narrowGreen()));
    // The profile and the answers of a tuning from the text.
    const auto tuned = [&](IChromaKeyerTuning *t) {
        // Loading has to replace the working profile left by an earlier run. Tune then edits it,
        // so the text collected below is the tuned one and not canonical.
        EXPECT_EQ(setProfile(t, canonical), S_OK);
        COLORREF keyed = 0;
        float alpha = -1;
        EXPECT_EQ(t->Tune(colourSample(RGB(90, 160, 80)), 0.3, -0.2, 0.1, &keyed, &alpha), S_OK);
        // Nine significant digits tell any two different floats apart, so equal strings mean equal
        // alphas.
        return QStringList{profileOf(t), QString::number(keyed), QString::number(double(alpha), 'g', 9)};
    };
    const ComPtr<IChromaKeyerTuning> kept = newTuning();
    const QStringList once = tuned(kept.get());
    // From here kept holds an edited profile that differs from canonical, so the next load has
    // something to undo. If Tune changed nothing, the two comparisons below would say little.
    EXPECT_NE(once[0], canonical);
    // Loaded again after the edit the same text tunes the same way, as in a new keyer.
    EXPECT_EQ(tuned(kept.get()), once);
    EXPECT_EQ(tuned(newTuning().get()), once);

    // Whatever was loaded or edited last, each text gives its own profile back.
    const QString foreign = "ProKey 2.1;key=0,177,64";
    EXPECT_EQ(setProfile(kept.get(), foreign), S_FALSE);
    EXPECT_EQ(profileOf(kept.get()), foreign);
    EXPECT_EQ(setProfile(kept.get(), canonical), S_OK);
    EXPECT_EQ(profileOf(kept.get()), canonical);
    EXPECT_EQ(setProfile(kept.get(), once[0]), S_OK);
    EXPECT_EQ(profileOf(kept.get()), once[0]);
    // Null is no error here: the call answers S_FALSE and clears the held text. The load after it
    // shows that the keyer works on from that empty state.
    EXPECT_EQ(kept->SetProfile(nullptr), S_FALSE);
    EXPECT_EQ(profileOf(kept.get()), QString());
    EXPECT_EQ(setProfile(kept.get(), canonical), S_OK);
    EXPECT_EQ(profileOf(kept.get()), canonical);
}

TEST_F(ChromaKeyerTuning, SamplesAreColoursOrTheirArrays)
{
    const QString start = QString::fromLatin1(writeKeyProfile(narrowGreen()));
    Variant real(2.5), negative(int32_t(-1)), tooLarge, empty, oneDimension, emptyArray;
    tooLarge.vt = VT_UI4;
    // One above 0x00FFFFFF, the largest colour. The type is the same VT_UI4 as in the accepted
    // unsigned colour, so it is the range that gets this value refused.
    tooLarge.ulVal = 0x01000000;
    // The first has elements but one dimension too few, the second has both dimensions but zero
    // columns, so the two cases test separate grounds for refusal.
    const SAFEARRAYBOUND one = {3, 0}, none[2] = {{0, 0}, {1, 0}};
    oneDimension.vt = VT_ARRAY | VT_I4;
    oneDimension.parray = SafeArrayCreate(VT_I4, 1, &one);
    emptyArray.vt = VT_ARRAY | VT_I4;
    emptyArray.parray = SafeArrayCreate(VT_I4, 2, none);
    const Variant colour = colourSample(RGB(200, 100, 90)),
                  colours = arraySample({RGB(200, 100, 90), RGB(190, 110, 80)});
    Variant unsignedColour;
    unsignedColour.vt = VT_UI4;
    unsignedColour.ulVal = RGB(200, 100, 90);
    struct Case {
        const char *what;
        // A reference, so the locals above keep the arrays and must outlive the table. The
        // operations take a VARIANT by value, which copies the struct but not the array behind it.
        const VARIANT &sample;
        HRESULT expected;
    } cases[] = {
        {"a colour", colour, S_OK},
        {"an unsigned colour", unsignedColour, S_OK},
        {"an array of colours", colours, S_OK},
        {"a real number", real, E_INVALIDARG},
        {"a negative value", negative, E_INVALIDARG},
        {"above the colours", tooLarge, E_INVALIDARG},
        {"empty", empty, E_INVALIDARG},
        {"an array of one dimension", oneDimension, E_INVALIDARG},
        {"an array of nothing", emptyArray, E_INVALIDARG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IChromaKeyerTuning> tuning = newTuning();
        ASSERT_EQ(setProfile(tuning.get(), start), S_OK);
        EXPECT_EQ(tuning->MakeForegroundTransparent(c.sample), c.expected);
        // Runs on top of the operation before it, without a reload. After two refusals the text
        // must still be the starting one; after two accepted samples it must differ.
        EXPECT_EQ(tuning->AdjustSpill(c.sample, TRUE), c.expected);
        if (FAILED(c.expected))
            EXPECT_EQ(profileOf(tuning.get()), start);
        else
            EXPECT_NE(profileOf(tuning.get()), start);
    }
}

TEST_F(ChromaKeyerTuning, EachOperationMovesItsMeasureTheDocumentedWay)
{
    using Operation = std::function<HRESULT(IChromaKeyerTuning *, const VARIANT &)>;
    enum Measure { ResidualBackground, HairKept, Opaque, Untouched, GreenRemoved };
    // These values index the samples array below, so both must keep the same order. In true alpha,
    // Hair is 1 to 254, FaintHair 26 to 77 (about 10 to 30 percent) and DenseHair 128 to 254, so a
    // colour can belong to several classes.
    enum Class { Background, Hair, FaintHair, DenseHair, Foreground };
    // The member pointer and the flag are captured by copy, because the returned function outlives
    // this call. Together with the next helper it gives operations with and without a flag one
    // signature, so the loop can run them alike.
    const auto adjust = [](HRESULT (IChromaKeyerTuning::*step)(VARIANT, BOOL), BOOL more) -> Operation {
        return [=](IChromaKeyerTuning *t, const VARIANT &s) { return (t->*step)(s, more); };
    };
    const auto operation = [](HRESULT (IChromaKeyerTuning::*op)(VARIANT)) -> Operation {
        return [=](IChromaKeyerTuning *t, const VARIANT &s) { return (t->*op)(s); };
    };
    // What each sampled colour must show afterwards.
    using SampleCheck = std::function<bool(const KeyValues &)>;
    const SampleCheck anything = [](const KeyValues &) { return true; };
    // A row is judged twice: the measure over the whole picture must move in the given direction,
    // and the sampled colours must satisfy check one by one. The Adjust rows use anything, which
    // leaves the measure alone to judge them.
    struct Case {
        const char *what;
        Operation run;
        Class sampled;
        Measure measure;
        int direction; // +1 the measure grows, −1 it shrinks
        SampleCheck check;
    } cases[] = {
        {"CleanBackground", operation(&IChromaKeyerTuning::CleanBackground), Background, ResidualBackground, -1,
         [](const KeyValues &v) { return v.alpha == 0; }},
        {"RestoreDetail", operation(&IChromaKeyerTuning::RestoreDetail), Hair, HairKept, +1,
         [](const KeyValues &v) { return v.alpha > 0; }},
        {"CleanForeground", operation(&IChromaKeyerTuning::CleanForeground), FaintHair, Untouched, +1,
         [](const KeyValues &v) { return v.alpha == 1 && v.spill == 0; }},
        {"MatteSponge", operation(&IChromaKeyerTuning::MatteSponge), FaintHair, Opaque, +1,
         [](const KeyValues &v) { return v.alpha == 1; }},
        {"SpillSponge", operation(&IChromaKeyerTuning::SpillSponge), DenseHair, GreenRemoved, +1,
         [](const KeyValues &v) { return v.spill > 0; }},
        {"MakeForegroundTransparent", operation(&IChromaKeyerTuning::MakeForegroundTransparent), Foreground, Opaque, -1,
         [](const KeyValues &v) { return v.alpha < 1; }},
        {"AdjustSpill more", adjust(&IChromaKeyerTuning::AdjustSpill, TRUE), Hair, GreenRemoved, +1, anything},
        {"AdjustSpill less", adjust(&IChromaKeyerTuning::AdjustSpill, FALSE), Hair, GreenRemoved, -1, anything},
        {"AdjustMatte more", adjust(&IChromaKeyerTuning::AdjustMatte, TRUE), Hair, Opaque, +1, anything},
        {"AdjustMatte less", adjust(&IChromaKeyerTuning::AdjustMatte, FALSE), Hair, Opaque, -1, anything},
        {"AdjustDetail more", adjust(&IChromaKeyerTuning::AdjustDetail, TRUE), Hair, HairKept, +1, anything},
        {"AdjustDetail less", adjust(&IChromaKeyerTuning::AdjustDetail, FALSE), Hair, HairKept, -1, anything},
    };
    const auto measureOf = [](const KeyMetrics &m, Measure which) -> long long {
        switch (which) {
        case ResidualBackground:
            return m.residualBackground;
        case HairKept:
            return m.hairKept;
        case Opaque:
            return m.opaque;
        case Untouched:
            return m.untouched;
        case GreenRemoved:
            return m.greenRemoved;
        }
        return 0;
    };
    // Faint hair lies in the starting profile's transition, dense hair beyond its spill shell.
    const std::vector<COLORREF> samples[] = {coloursWithAlpha(0, 0), coloursWithAlpha(1, 254), coloursWithAlpha(26, 77),
                                             coloursWithAlpha(128, 254), coloursWithAlpha(255, 255)};
    const QString start = QString::fromLatin1(writeKeyProfile(narrowGreen()));
    // One baseline serves all the rows, since each starts from this same text in a keyer of its
    // own.
    const KeyMetrics before = measure(start);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IChromaKeyerTuning> tuning = newTuning();
        ASSERT_EQ(setProfile(tuning.get(), start), S_OK);
        const std::vector<COLORREF> &colours = samples[c.sampled];
        // With an empty class the loop over the colours would count no failures and so prove
        // nothing.
        ASSERT_GT(colours.size(), 50u);
        ASSERT_EQ(c.run(tuning.get(), arraySample(colours)), S_OK);
        const QString after = profileOf(tuning.get());
        const long long was = measureOf(before, c.measure), is = measureOf(measure(after), c.measure);
        // Multiplying by the direction turns growing and shrinking into one strict comparison: 900
        // to 700 with −1 gives 200 and passes, while no change gives 0 and fails.
        EXPECT_GT((is - was) * c.direction, 0) << was << " -> " << is;
        int failing = 0;
        // Colours at the key colour itself have no shell inside them.
        for (const COLORREF colour : colours)
            failing += distanceFromKey(start, colour) >= kNearestShell && !c.check(valuesOf(after, colour));
        EXPECT_EQ(failing, 0);
    }
}

TEST_F(ChromaKeyerTuning, SelectBackgroundColourTakesTheSamplesMean)
{
    const std::vector<COLORREF> background = coloursWithAlpha(0, 0);
    // The mean is formed from the very colours handed to the keyer. The key is then compared for
    // equality, so the keyer has to average the channels in RGB and round to the nearest value as
    // lround does.
    double sums[3] = {0, 0, 0};
    for (const COLORREF c : background) {
        sums[0] += GetRValue(c);
        sums[1] += GetGValue(c);
        sums[2] += GetBValue(c);
    }
    ComPtr<IChromaKeyerTuning> tuning = newTuning();
    ASSERT_EQ(tuning->SelectBackgroundColour(arraySample(background)), S_OK);
    const KeyProfile profile = workingProfile(tuning.get());
    const double n = double(background.size());
    EXPECT_EQ(profile.key,
              RGB(BYTE(std::lround(sums[0] / n)), BYTE(std::lround(sums[1] / n)), BYTE(std::lround(sums[2] / n))));
    EXPECT_NEAR(GetGValue(profile.key), 170, 2); // the screen's own
    // The screen is then keyed away and the foreground kept.
    const KeyMetrics m = measure(profileOf(tuning.get()));
    // The allowance of 51,000 mask units equals 200 background pixels left fully opaque, or many
    // more with a faint remainder.
    EXPECT_LT(m.residualBackground, 255LL * 200);
    // The foreground gets no such allowance: the count has to reach the number of sampled colours,
    // so a single alpha just below 1 fails.
    int opaqueForeground = 0;
    for (const COLORREF c : coloursWithAlpha(255, 255))
        opaqueForeground += valuesOf(profileOf(tuning.get()), c).alpha == 1;
    EXPECT_EQ(opaqueForeground, int(coloursWithAlpha(255, 255).size()));
}

TEST_F(ChromaKeyerTuning, TheDominantKeyIsTheSameInAnyOrder)
{
    // A noisy screen and skin: far more distinct colours than the bins the search keeps at a time.
    std::mt19937 random(109);
    // Gives 2 × spread + 1 different values: for 8, the remainder by 17 runs from 0 to 16 and is
    // shifted to −8 to 8. The remainder is turned into an int before the subtraction, which would
    // otherwise wrap round in unsigned arithmetic.
    const auto noise = [&](int spread) { return int(random() % unsigned(2 * spread + 1)) - spread; };
    std::vector<COLORREF> colours;
    // Three entries in four, 45,000, are screen with red from 32 to 48; the others are skin with
    // red from 170 to 230. The limit of 150 used below therefore separates the two without
    // overlap.
    for (int i = 0; i < 60'000; ++i)
        colours.push_back(i % 4 != 0 ? RGB(40 + noise(8), 170 + noise(8), 60 + noise(8))
                                     : RGB(200 + noise(30), 120 + noise(30), 100 + noise(30)));
    std::vector<COLORREF> shuffled = colours;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // dominantKey cuts the vector it is given down to the cluster it found, so it gets copies, and
    // colours stays whole for the order check.
    std::vector<COLORREF> cluster = colours, shuffledCluster = shuffled;
    const std::optional<COLORREF> key = dominantKey(cluster);
    ASSERT_TRUE(key);
    EXPECT_EQ(dominantKey(shuffledCluster), key);
    EXPECT_NEAR(GetGValue(*key), 170, 2);
    // The cluster's colours are left in their order: the same ones either way, no skin among them.
    EXPECT_TRUE(std::none_of(cluster.begin(), cluster.end(), [](COLORREF c) { return GetRValue(c) >= 150; }));
    // Walks the input once and steps on at each match, so at reaches the end only if the cluster
    // is a subsequence: for A B C D and a cluster B D it ends at 2. The size is tested first,
    // which keeps cluster[at] within bounds.
    size_t at = 0;
    for (const COLORREF colour : colours)
        at += at < cluster.size() && cluster[at] == colour;
    EXPECT_EQ(at, cluster.size());
    // The clusters follow the order of their inputs, so they are sorted to compare their contents,
    // duplicates included.
    std::sort(cluster.begin(), cluster.end());
    std::sort(shuffledCluster.begin(), shuffledCluster.end());
    EXPECT_EQ(cluster, shuffledCluster);
}

TEST_F(ChromaKeyerTuning, AutoComputeFindsTheScreensKey)
{
    struct Case {
        const char *name;
        COLORREF key; // as keying_fixtures.py makes it
    } cases[] = {{"green", RGB(40, 170, 60)}, {"blue", RGB(30, 60, 190)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IBitmap> picture = loaded(QString(c.name) + ".png");
        ComPtr<IBitmapSampler> sampler;
        // The picture is its own sampler: this is another interface of the same bitmap object.
        ASSERT_EQ(picture.query(sampler), S_OK);
        ComPtr<IChromaKeyerTuning> tuning = newTuning();
        ASSERT_EQ(tuning->AutoCompute(sampler.get(), 0, 0), S_OK);
        const KeyProfile profile = workingProfile(tuning.get());
        EXPECT_NEAR(GetRValue(profile.key), GetRValue(c.key), 2);
        EXPECT_NEAR(GetGValue(profile.key), GetGValue(c.key), 2);
        EXPECT_NEAR(GetBValue(profile.key), GetBValue(c.key), 2);
        // The screen's noise (σ = 3 a channel) lies inside the inner shell, the foreground far outside.
        const QImage truth = trueAlpha(c.name), pixels = stateOf(picture.get()).picture().pixels;
        const QString text = profileOf(tuning.get());
        // The loops visit every third row and column, about a ninth of the pixels. Each colour is
        // judged by valuesOf and not in a keyed picture, so the counts depend on the profile and
        // the colour alone.
        int background = 0, transparent = 0, foreground = 0, opaque = 0;
        for (int y = 0; y < truth.height(); y += 3)
            for (int x = 0; x < truth.width(); x += 3) {
                const int a = qGray(truth.pixel(x, y));
                const float alpha = valuesOf(text, colourOf(pixels, x, y)).alpha;
                if (a == 0) {
                    ++background;
                    transparent += alpha == 0;
                } else if (a == 255) {
                    ++foreground;
                    opaque += alpha == 1;
                }
            }
        // Noise has tails, so up to three percent of the screen may fall outside the inner shell.
        // The foreground must be opaque without exception.
        EXPECT_GT(transparent, 0.97 * background);
        EXPECT_EQ(opaque, foreground);
    }
}

TEST_F(ChromaKeyerTuning, AutoComputeFactorsScaleTheShells)
{
    ComPtr<IBitmap> picture = loaded("green.png");
    ComPtr<IBitmapSampler> sampler;
    ASSERT_EQ(picture.query(sampler), S_OK);
    // A new keyer for each pair of factors, so no call starts from shells that another has scaled.
    const auto shellsFor = [&](double background, double foreground) {
        ComPtr<IChromaKeyerTuning> tuning = newTuning();
        EXPECT_EQ(tuning->AutoCompute(sampler.get(), background, foreground), S_OK);
        return workingProfile(tuning.get()).shells;
    };
    // For an inner radius of 10 the plain shells are 10, 18 and 28.8. A background factor of 0.5
    // moves the inner one to 15; a foreground factor of −0.5 keeps it at 10 and moves the middle
    // one to 23.
    const KeyShells plain = shellsFor(0, 0), wider = shellsFor(0.5, 0), softer = shellsFor(0, -0.5);
    for (int i = 0; i < kShellDirections; ++i) {
        SCOPED_TRACE(i);
        // Radii are kept in tenths, each rounded on its own.
        EXPECT_NEAR(plain.middle[i], 1.8 * plain.inner[i], 0.15);
        EXPECT_NEAR(plain.outer[i], 1.6 * plain.middle[i], 0.15);
        // The tolerances cover the rounding: a stored radius is off by up to 0.05, so here the
        // error reaches 1.5 × 0.05 + 0.05 = 0.125. With the factor 2.3 it reaches 0.165, hence the
        // 0.2 further down.
        EXPECT_NEAR(wider.inner[i], 1.5 * plain.inner[i], 0.15);
        EXPECT_NEAR(softer.inner[i], plain.inner[i], 0.05);
        EXPECT_NEAR(softer.middle[i], 2.3 * plain.inner[i], 0.2);
    }
    ComPtr<IChromaKeyerTuning> tuning = newTuning();
    // The factor 0.5 was accepted above, so this value lies just past the limit.
    EXPECT_EQ(tuning->AutoCompute(sampler.get(), 0.51, 0), E_INVALIDARG);
    EXPECT_EQ(tuning->AutoCompute(sampler.get(), 0, -0.6), E_INVALIDARG);
    // NaN makes every ordered comparison false, so a range check that merely asks for "too small
    // or too large" would let it through.
    EXPECT_EQ(tuning->AutoCompute(sampler.get(), std::nan(""), 0), E_INVALIDARG);
    EXPECT_EQ(tuning->AutoCompute(nullptr, 0, 0), E_POINTER);
    EXPECT_EQ(profileOf(tuning.get()), QString());
    // Another sampler gives its sample of the whole picture, which has the same key colour.
    auto other = MakeCom<ForwardingSampler>(sampler.get());
    ASSERT_EQ(tuning->AutoCompute(other.get(), 0, 0), S_OK);
    const COLORREF key = workingProfile(tuning.get()).key;
    EXPECT_NEAR(GetRValue(key), 40, 2);
    EXPECT_NEAR(GetGValue(key), 170, 2);
    EXPECT_NEAR(GetBValue(key), 60, 2);
    // A grey picture has no key colour.
    ComPtr<IBitmap> grey = filled(40, 30, RGB(128, 128, 128));
    ASSERT_EQ(grey.query(sampler), S_OK);
    // The arguments are valid and the picture has pixels, so the answer is E_FAIL and not
    // E_INVALIDARG.
    EXPECT_EQ(tuning->AutoCompute(sampler.get(), 0, 0), E_FAIL);
}

TEST_F(ChromaKeyerTuning, TuneAgreesWithKeyingByTheTunedProfile)
{
    struct Case {
        const char *what;
        COLORREF colour;
        // The order is that of Tune's arguments, outermost first; uniformShells takes its radii
        // the other way round, inner first.
        double outer, middle, inner;
        SpillReplacement spill;
    } cases[] = {
        {"transition colour, middle shell out", RGB(90, 160, 80), 0, 1, 0, SpillReplacement::Complement},
        {"transition colour, inner shell out", RGB(70, 165, 70), 0, 0, 1, SpillReplacement::Solid},
        {"spilled foreground, outer shell in", RGB(120, 170, 100), -1, 0, 0, SpillReplacement::Complement},
        {"spilled foreground, all three", RGB(130, 165, 110), 0.5, -0.3, 0.2, SpillReplacement::Defocus},
        {"foreground, untouched", RGB(200, 120, 100), 0, 0, 0, SpillReplacement::Complement},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KeyProfile start = narrowGreen();
        start.spill = c.spill;
        start.solid = RGB(200, 40, 40);
        ComPtr<IChromaKeyerTuning> tuning = newTuning();
        ASSERT_EQ(setProfile(tuning.get(), QString::fromLatin1(writeKeyProfile(start))), S_OK);
        COLORREF keyed = 0;
        float alpha = -1;
        ASSERT_EQ(tuning->Tune(colourSample(c.colour), c.outer, c.middle, c.inner, &keyed, &alpha), S_OK);
        // In a flat picture of 3 × 3 the centre has eight neighbours of its own colour, so a step
        // that looks around the pixel, as Defocus does, finds no other colour to mix in.
        ComPtr<IBitmap> picture = filled(3, 3, c.colour);
        ASSERT_EQ(keyerOf(picture.get())->ApplyProfile(bstr(profileOf(tuning.get())).get()), S_OK);
        // Tune answers with a float, so it goes through maskOf before it is compared with the
        // picture's whole mask steps. The colour has to match exactly.
        EXPECT_EQ(maskAt(picture.get(), 1, 1), maskOf(alpha));
        EXPECT_EQ(LONG(keyed), colourAt(picture.get(), 1, 1));
    }
}

TEST_F(ChromaKeyerTuning, TuneScalesTheShellsAroundTheColourOnly)
{
    const COLORREF colour = RGB(90, 160, 80);
    const KeyProfile start = narrowGreen();
    // The 0.5 has to equal the profile's luma weight divided by 100. With another weight the
    // direction would point to other shell entries than the ones Tune moves.
    const Direction k = keySpacePoint(start.key, 0.5), p = keySpacePoint(colour, 0.5);
    const Direction towards = {p[0] - k[0], p[1] - k[1], p[2] - k[2]};
    const double length = std::hypot(towards[0], towards[1], towards[2]);
    ShellWeights along, opposite;
    // The weights pick out the shell entries around a direction, so the vector is first scaled to
    // length 1. The colour differs from the key, so the length isn't zero.
    shellWeights({towards[0] / length, towards[1] / length, towards[2] / length}, along);
    shellWeights({-towards[0] / length, -towards[1] / length, -towards[2] / length}, opposite);
    ComPtr<IChromaKeyerTuning> tuning = newTuning();
    ASSERT_EQ(setProfile(tuning.get(), QString::fromLatin1(writeKeyProfile(start))), S_OK);
    COLORREF keyed = 0;
    float alpha = 0;
    // From narrowGreen's radii, the outer 50 should come out near 100 and the inner 6 near 3, with
    // the middle one still at 40.
    ASSERT_EQ(tuning->Tune(colourSample(colour), 1, 0, -1, &keyed, &alpha), S_OK);
    // The reference binds to a member of the temporary KeyProfile, which keeps the whole temporary
    // alive to the end of the scope.
    const KeyShells &tuned = workingProfile(tuning.get()).shells;
    // Along the colour: outer doubled, inner halved, middle kept; the other way round nothing moves.
    EXPECT_NEAR(shellRadius(tuned.outer, along), 2 * shellRadius(start.shells.outer, along), 0.1);
    EXPECT_NEAR(shellRadius(tuned.inner, along), 0.5 * shellRadius(start.shells.inner, along), 0.1);
    EXPECT_NEAR(shellRadius(tuned.middle, along), shellRadius(start.shells.middle, along), 0.05);
    for (const auto &[was, is] :
         {std::pair{&start.shells.inner, &tuned.inner}, std::pair{&start.shells.middle, &tuned.middle},
          std::pair{&start.shells.outer, &tuned.outer}})
        EXPECT_NEAR(shellRadius(*is, opposite), shellRadius(*was, opposite), 0.05);
    // Out of range, several colours and missing answers are refused, the profile kept.
    const QString tunedText = profileOf(tuning.get());
    EXPECT_EQ(tuning->Tune(colourSample(colour), 1.5, 0, 0, &keyed, &alpha), E_INVALIDARG);
    // An array is refused even with a single colour in it, although the sample operations accept
    // one.
    EXPECT_EQ(tuning->Tune(arraySample({colour}), 0, 0, 0, &keyed, &alpha), E_INVALIDARG);
    EXPECT_EQ(tuning->Tune(colourSample(colour), 0, 0, 0, nullptr, &alpha), E_POINTER);
    EXPECT_EQ(tuning->Tune(colourSample(colour), 0, 0, 0, &keyed, nullptr), E_POINTER);
    EXPECT_EQ(profileOf(tuning.get()), tunedText);
}

TEST_F(ChromaKeyerTuning, SpillReplacementAndAlgorithmChoices)
{
    ComPtr<IChromaKeyerTuning> tuning = newTuning();
    LONG kind = -1;
    const auto replacement = [&] {
        EXPECT_EQ(tuning->GetSpillReplacement(&kind), S_OK);
        return kind;
    };
    EXPECT_EQ(replacement(), CHROMA_SPILL_COMPLEMENT);
    EXPECT_EQ(tuning->SetSpillSolidColour(-1), S_OK); // no solid colour yet: mid grey
    EXPECT_EQ(replacement(), CHROMA_SPILL_SOLID);
    EXPECT_EQ(workingProfile(tuning.get()).solid, RGB(127, 127, 127));
    EXPECT_EQ(tuning->SetSpillSolidColour(LONG(RGB(10, 20, 30))), S_OK);
    // Changing the kind leaves the stored solid colour alone, which is why −1 finds 10, 20, 30
    // again two calls later.
    EXPECT_EQ(tuning->SetSpillDefocus(), S_OK);
    EXPECT_EQ(replacement(), CHROMA_SPILL_DEFOCUS);
    EXPECT_EQ(tuning->SetSpillSolidColour(-1), S_OK); // the last solid colour again
    EXPECT_EQ(workingProfile(tuning.get()).solid, RGB(10, 20, 30));
    EXPECT_EQ(tuning->SetSpillComplement(), S_OK);
    EXPECT_EQ(replacement(), CHROMA_SPILL_COMPLEMENT);
    // These are the nearest values outside the range: −1 has a meaning of its own, so −2 is the
    // first wrong one below, and 0x01000000 follows the largest colour.
    for (const LONG wrong : {-2L, 0x01000000L})
        EXPECT_EQ(tuning->SetSpillSolidColour(wrong), E_INVALIDARG);
    EXPECT_EQ(replacement(), CHROMA_SPILL_COMPLEMENT);
    EXPECT_EQ(tuning->GetSpillReplacement(nullptr), E_POINTER);
    // The loop ends on 2, RefinedEdge, and the refused values after it must leave that choice
    // standing. Unlike in SetSpillSolidColour, −1 has no special meaning here.
    for (const LONG algorithm : {0L, 1L, 2L}) {
        EXPECT_EQ(tuning->SetAlgorithm(algorithm), S_OK);
        EXPECT_EQ(LONG(workingProfile(tuning.get()).algorithm), algorithm);
    }
    for (const LONG wrong : {-1L, 3L})
        EXPECT_EQ(tuning->SetAlgorithm(wrong), E_INVALIDARG);
    EXPECT_EQ(workingProfile(tuning.get()).algorithm, KeyAlgorithm::RefinedEdge);
}

TEST_F(ChromaKeyerTuning, RefinedEdgeLowersTheEdgeError)
{
    // The shells of the standard algorithm's own edge test.
    struct Case {
        const char *name;
        COLORREF key;
        double inner, middle;
    } cases[] = {{"green", RGB(40, 170, 60), 17, 66}, {"blue", RGB(30, 60, 190), 17, 112}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage truth = trueAlpha(c.name);
        KeyProfile profile;
        profile.key = c.key;
        // The outer radius is 105.6 for green and 179.2 for blue, the same ratio to the middle
        // shell as AutoCompute gives.
        profile.shells = uniformShells(c.inner, c.middle, 1.6 * c.middle);
        // The mean error in the true edge band, and the pixels outside it keyed wrong.
        const auto errors = [&](KeyAlgorithm algorithm) {
            // The profile is captured by reference and just its algorithm changes, so both runs
            // share key and shells and the difference in error comes from the algorithm.
            profile.algorithm = algorithm;
            ComPtr<IBitmap> bitmap = loaded(QString(c.name) + ".png");
            EXPECT_EQ(applyProfile(bitmap.get(), profile), S_OK);
            double error = 0;
            int band = 0, wrongOutside = 0;
            for (int y = 0; y < truth.height(); ++y)
                for (int x = 0; x < truth.width(); ++x) {
                    // The mask is turned back into an alpha to match the truth: a mask of 55 means
                    // 200.
                    const int a = qGray(truth.pixel(x, y)), ours = 255 - maskAt(bitmap.get(), x, y);
                    if (a > 0 && a < 255) {
                        error += std::abs(ours - a) / 255.0;
                        ++band;
                    } else {
                        // Two levels of deviation are tolerated: where the truth is 255, a result
                        // of 253 passes and 252 counts as wrong.
                        wrongOutside += std::abs(ours - a) > 2;
                    }
                }
            // Without any edge pixel this would be 0.0 / 0, a NaN, and the comparison below would
            // fail instead of passing unnoticed.
            return std::pair(error / band, wrongOutside);
        };
        const auto [standard, standardOutside] = errors(KeyAlgorithm::Standard);
        const auto [refined, refinedOutside] = errors(KeyAlgorithm::RefinedEdge);
        EXPECT_LT(refined, 0.9 * standard) << standard << " -> " << refined;
        EXPECT_LE(refinedOutside, standardOutside);
    }
}

TEST_F(ChromaKeyerTuning, DefocusBlendsSpillTowardsTheForegroundAround)
{
    // An opaque foreground with a patch of green spill in its middle, inside the spill shell only.
    const COLORREF foreground = RGB(200, 120, 100), spilled = RGB(120, 190, 110);
    // The blur's σ is 5 pixels here, the patch 4 across.
    QImage pixels(400, 300, QImage::Format_RGB888);
    pixels.fill(QColor(200, 120, 100));
    for (int y = 148; y < 152; ++y)
        for (int x = 198; x < 202; ++x)
            pixels.setPixel(x, y, qRgb(120, 190, 110));
    // PNG is lossless, so the loaded picture has exactly these colours. The patch covers 198 to
    // 201 across and 148 to 151 down: the probe at 200, 150 lies inside it, the one at 5, 5 far
    // away.
    ASSERT_TRUE(pixels.save(path("patch.png")));
    KeyProfile profile = greenProfile();
    // The middle radius of 10 leaves the spilled colour opaque and the outer one of 200 takes it
    // in as spill, so the replacement shows in the colour while the mask stays 0.
    profile.shells = uniformShells(5, 10, 200);
    ASSERT_EQ(valuesOf(QString::fromLatin1(writeKeyProfile(profile)), spilled).alpha, 1);
    const auto distanceFromForeground = [&](SpillReplacement spill, int x, int y) {
        profile.spill = spill;
        ComPtr<IBitmap> bitmap = loaded("patch.png");
        EXPECT_EQ(applyProfile(bitmap.get(), profile), S_OK);
        EXPECT_EQ(maskAt(bitmap.get(), x, y), 0);
        // Here red is in bits 16 to 23, the reverse of COLORREF, so the channels are taken apart
        // by hand. Red is shifted without a mask, which relies on a top byte of zero.
        const uint32_t c = rgbAt(bitmap.get(), x, y);
        return std::hypot(int(c >> 16) - GetRValue(foreground), int(c >> 8 & 0xFF) - GetGValue(foreground),
                          int(c & 0xFF) - GetBValue(foreground));
    };
    const double complement = distanceFromForeground(SpillReplacement::Complement, 200, 150);
    const double defocus = distanceFromForeground(SpillReplacement::Defocus, 200, 150);
    // A Gaussian of σ 5 centred on a patch 4 across takes only about a tenth of its weight from it
    // (0.31 squared), so the blurred colour is mostly foreground and must bring the pixel at least
    // a fifth nearer.
    EXPECT_LT(defocus, 0.8 * complement) << complement << " -> " << defocus;
    // The foreground outside the spill shell stays as it was.
    EXPECT_LT(distanceFromForeground(SpillReplacement::Defocus, 5, 5), 1);
}

TEST_F(ChromaKeyerTuning, OneColourMovesItsShellOnlyAroundItsDirection)
{
    using Operation = HRESULT (IChromaKeyerTuning::*)(VARIANT);
    struct Case {
        const char *what;
        Operation run;
        // A pointer to member, so one loop body can check whichever shell the operation is meant
        // to move.
        ShellRadii KeyShells::*shell;
        double factor;   // the shell's radius in the colour's direction is at least (> 1) or at most this × ρ
        COLORREF colour; // one the starting shell does not yet meet the bound for
    } cases[] = {
        {"CleanBackground", &IChromaKeyerTuning::CleanBackground, &KeyShells::inner, 1.05, RGB(48, 166, 64)},
        {"RestoreDetail", &IChromaKeyerTuning::RestoreDetail, &KeyShells::inner, 0.95, RGB(43, 168, 62)},
        {"CleanForeground", &IChromaKeyerTuning::CleanForeground, &KeyShells::outer, 0.95, RGB(70, 160, 70)},
        {"MatteSponge", &IChromaKeyerTuning::MatteSponge, &KeyShells::middle, 0.95, RGB(70, 160, 70)},
        {"SpillSponge", &IChromaKeyerTuning::SpillSponge, &KeyShells::outer, 1.05, RGB(150, 130, 90)},
        {"MakeForegroundTransparent", &IChromaKeyerTuning::MakeForegroundTransparent, &KeyShells::middle, 1.05},
    };
    const KeyProfile start = narrowGreen();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const COLORREF colour = c.colour;
        const Direction k = keySpacePoint(start.key, 0.5), p = keySpacePoint(colour, 0.5);
        const Direction v = {p[0] - k[0], p[1] - k[1], p[2] - k[2]};
        // The bounds are relative to this distance. For a ρ of 20, the factor 1.05 asks for a
        // radius of at least 21, which puts the colour inside the shell, and 0.95 for at most 19,
        // which puts it outside.
        const double rho = std::hypot(v[0], v[1], v[2]);
        ShellWeights along, opposite;
        shellWeights({v[0] / rho, v[1] / rho, v[2] / rho}, along);
        shellWeights({-v[0] / rho, -v[1] / rho, -v[2] / rho}, opposite);
        const double before = shellRadius(start.shells.*c.shell, along);
        // If the starting shell already met the bound, the check after the operation would pass
        // even when nothing had moved.
        ASSERT_TRUE(c.factor > 1 ? before < c.factor * rho : before > c.factor * rho);
        ComPtr<IChromaKeyerTuning> tuning = newTuning();
        ASSERT_EQ(setProfile(tuning.get(), QString::fromLatin1(writeKeyProfile(start))), S_OK);
        // The inner parentheses are needed because a call binds tighter than ->*.
        ASSERT_EQ((tuning.get()->*c.run)(colourSample(colour)), S_OK);
        const KeyShells tuned = workingProfile(tuning.get()).shells;
        const double radius = shellRadius(tuned.*c.shell, along);
        if (c.factor > 1)
            EXPECT_GE(radius, c.factor * rho);
        else
            EXPECT_LE(radius, c.factor * rho);
        // All three shells are compared, also those the operation isn't aimed at. The tolerance of
        // 0.05 is the rounding to tenths, so on the far side nothing may move.
        for (ShellRadii KeyShells::*shell : {&KeyShells::inner, &KeyShells::middle, &KeyShells::outer})
            EXPECT_NEAR(shellRadius(tuned.*shell, opposite), shellRadius(start.shells.*shell, opposite), 0.05);
    }
}

} // namespace
