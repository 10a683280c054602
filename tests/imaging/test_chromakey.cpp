// Keying pictures by a chroma-key profile and by areas: the profile text, the keying against numpy-made
// green- and blue-screen fixtures of known alpha, the look-up algorithm against the exact one, foreign
// profiles, and the protect, garbage and turned-footprint areas.
#include "keyingtest.h"

#include "imaging/include/hvz/bitmapchromakey.h"
#include "imaging/src/chromakey/chromakey.h"
#include "imaging/src/chromakey/keyareas.h"
#include "imaging/src/chromakey/keyprofile.h"

#include <QImage>

#include <algorithm>
#include <cmath>

using namespace imaging;

TEST(KeyProfileText, CanonicalFormReadBackInAnyOrder)
{
    KeyProfile profile;
    profile.algorithm = KeyAlgorithm::RealTime;
    profile.key = RGB(0, 177, 64);
    profile.lumaWeight = 40;
    // The text holds radii in tenths: 20.5 is written as 205, 33.3 as 333, and 96.04 is rounded to
    // 960.
    profile.shells = uniformShells(20.5, 60, 96.04);
    profile.shells.inner[7] = 33.3;
    profile.spill = SpillReplacement::Solid;
    profile.solid = RGB(200, 150, 100);
    const QByteArray text = writeKeyProfile(profile);
    // Direction 7 is the eighth in the list. Seven radii of 205 and the 333 are spelled out, and
    // mid(32) skips the eight entries of four characters that they replace.
    EXPECT_EQ(text, "HVZK1;alg=1;key=0,177,64;wy=40;in=205,205,205,205,205,205,205,333," +
                        radiiText(205).mid(32).toLatin1() + ";mid=" + radiiText(600).toLatin1() +
                        ";out=" + radiiText(960).toLatin1() + ";spill=s;solid=200,150,100");
    const std::optional<KeyProfile> read = readKeyProfile(QString::fromLatin1(text));
    ASSERT_TRUE(read);
    // Texts are compared instead of profiles, as 96.04 has come back as 96.
    EXPECT_EQ(writeKeyProfile(*read), text);

    // The same fields backwards, with unknown ones among them.
    QStringList fields = QString::fromLatin1(text).split(';').mid(1);
    std::reverse(fields.begin(), fields.end());
    fields.insert(2, "future=1,2,3");
    fields.append("x");
    const std::optional<KeyProfile> reordered = readKeyProfile("HVZK1;" + fields.join(';'));
    ASSERT_TRUE(reordered);
    EXPECT_EQ(writeKeyProfile(*reordered), text);
}

TEST(KeyProfileText, MissingAndMalformedFieldsAreDefaulted)
{
    const QByteArray defaults = writeKeyProfile(KeyProfile{});
    EXPECT_TRUE(defaults.startsWith("HVZK1;alg=0;key=255,255,255;wy=50;in=300,"));
    EXPECT_TRUE(defaults.endsWith(";spill=c;solid=127,127,127"));
    EXPECT_EQ(defaults.count(' '), 0);
    // Each faulty field falls back to its own default. A radius list counts as one field: a single
    // bad entry, or one too few or too many, discards the whole list.
    struct Case {
        const char *what;
        QString text;
    } cases[] = {
        {"header alone", "HVZK1"},
        {"unknown fields only", "HVZK1;colour=green;;=5;alg"},
        {"values out of range", "HVZK1;alg=3;key=1,2,300;wy=101;spill=x;solid=1,2"},
        {"radii of the wrong count", "HVZK1;in=10,20,30;mid=" + radiiText(500) + ",1"},
        {"radii that are not numbers", "HVZK1;out=" + radiiText(900).replace("900,900", "900,9x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<KeyProfile> read = readKeyProfile(c.text);
        // Damage to the fields still yields a profile; only a foreign header yields none.
        ASSERT_TRUE(read);
        EXPECT_EQ(writeKeyProfile(*read), defaults);
    }
    // The header has to match exactly, including its version digit and upper case.
    for (const QString foreign :
         {QString(), QString("ProKey 2.1;key=0,177,64"), QString("HVZK2;alg=0"), QString("hvzk1")})
        EXPECT_FALSE(readKeyProfile(foreign)) << foreign.toStdString();
}

TEST(KeyProfileText, RadiiReadAsIntegersWhateverTheirForm)
{
    // The first radius in each form: the list reads as QString::toInt reads its values, or is defaulted
    // as a whole when one is no integer.
    const QString rest = radiiText(300).mid(3);
    for (const QString first : {"300", "0250", "-0", "-15", "+250", " 250", "250 ", "999999999", "2147483647",
                                "2147483648", "1e3", "", "٣"}) {
        SCOPED_TRACE(first.toStdString());
        KeyProfile expected;
        bool ok = false;
        // Qt's own conversion decides what is expected. "0250" is the integer 250 and gives 25.0,
        // whereas "1e3" is no integer and leaves the default shells.
        const int tenths = first.toInt(&ok);
        if (ok) {
            expected.shells.inner.fill(30);
            expected.shells.inner[0] = tenths / 10.0;
        }
        // Reading ends with the same correction, so it is applied to the expectation too: "-15"
        // would be a radius of -1.5 and is raised to the smallest allowed one.
        expected.shells.enforceInvariants();
        const std::optional<KeyProfile> read = readKeyProfile("HVZK1;in=" + first + rest);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->shells.inner, expected.shells.inner);
    }
}

TEST(KeyProfileText, ShellsAreBroughtWithinTheirInvariants)
{
    // Inner above middle, middle above outer, outer above 400, inner below 1.
    const QString text = "HVZK1;in=" + radiiText(900).replace(0, 3, "005") + ";mid=" + radiiText(800) +
                         ";out=" + radiiText(5000).replace(0, 4, "0600");
    // The corrections depend on each other from the outside in. An outer radius of 500 is cut to
    // the largest allowed, the middle one of 80 at direction 0 drops to the outer 60, and an inner
    // one of 90 drops to its share of the middle 80. The inner 0.5 at direction 0 is raised to 1.
    const std::optional<KeyProfile> read = readKeyProfile(text);
    ASSERT_TRUE(read);
    const KeyShells &s = read->shells;
    EXPECT_DOUBLE_EQ(s.outer[0], 60);
    EXPECT_DOUBLE_EQ(s.outer[1], kLargestOuterRadius);
    EXPECT_DOUBLE_EQ(s.middle[0], 60);
    EXPECT_DOUBLE_EQ(s.middle[1], 80);
    EXPECT_DOUBLE_EQ(s.inner[0], 1);
    EXPECT_DOUBLE_EQ(s.inner[1], kInnerToMiddle * 80);
    for (int i = 0; i < kShellDirections; ++i) {
        EXPECT_GE(s.inner[i], kSmallestInnerRadius);
        // The small allowance covers rounding in the product.
        EXPECT_LE(s.inner[i], kInnerToMiddle * s.middle[i] + 1e-12);
        EXPECT_LE(s.middle[i], s.outer[i]);
        EXPECT_LE(s.outer[i], kLargestOuterRadius);
    }
}

TEST(KeyShells, DirectionsAreTheLevelOneIcosphere)
{
    const auto &v = shellDirections();
    double smallestAngle = M_PI;
    // The directions are unit vectors, so the arc cosine of a dot product is the angle between two
    // of them. Each pair is visited once, and the closest pair tells whether the set is the
    // expected one.
    for (int i = 0; i < kShellDirections; ++i) {
        EXPECT_NEAR(std::hypot(v[i][0], v[i][1], v[i][2]), 1, 1e-12);
        for (int j = i + 1; j < kShellDirections; ++j)
            smallestAngle =
                std::min(smallestAngle, std::acos(v[i][0] * v[j][0] + v[i][1] * v[j][1] + v[i][2] * v[j][2]));
    }
    // Neighbours on the subdivided icosahedron lie about 31.7 or 36 degrees apart.
    EXPECT_NEAR(smallestAngle * 180 / M_PI, 31.72, 0.01);
    // At a vertex its own radius dominates; weights sum to 1.
    ShellRadii radii{};
    radii.fill(10);
    radii[5] = 50;
    ShellWeights weights;
    shellWeights(v[5], weights);
    double sum = 0;
    for (float w : weights)
        sum += w;
    EXPECT_NEAR(sum, 1, 1e-6);
    const double atVertex = shellRadius(radii, weights);
    // Read as a weighted mean, the radius is 10 + 40w for a weight w at direction 5, so more than
    // 20 means a weight above one quarter.
    EXPECT_GT(atVertex, 20);
    // At the opposite point direction 5 must have practically no influence: 40w has to stay below
    // 0.0001.
    shellWeights({-v[5][0], -v[5][1], -v[5][2]}, weights);
    EXPECT_NEAR(shellRadius(radii, weights), 10, 1e-4);
}

TEST_F(ChromaKeyFixtures, AlphaFollowsTheTrueMatteAtTheEdges)
{
    // Shells from each screen's noise and foreground; the mean alpha error in the edge band as found at
    // the first pass (0.157 green, 0.116 blue), with a little room.
    struct Case {
        const char *name;
        COLORREF key;
        double inner, middle;
        double largestMeanError;
    } cases[] = {{"green", RGB(40, 170, 60), 17, 66, 0.17}, {"blue", RGB(30, 60, 190), 17, 112, 0.13}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IBitmap> bitmap = loaded(QString(c.name) + ".png");
        KeyProfile profile;
        profile.key = c.key;
        profile.shells = uniformShells(c.inner, c.middle, 1.6 * c.middle);
        ASSERT_EQ(applyProfile(bitmap.get(), profile), S_OK);
        const QImage truth = trueAlpha(c.name);
        double error = 0;
        int band = 0, wrongInside = 0;
        for (int y = 0; y < truth.height(); ++y)
            for (int x = 0; x < truth.width(); ++x) {
                const int a = qGray(truth.pixel(x, y));
                // The mask runs against alpha: 0 is opaque and 255 transparent.
                const int ours = 255 - maskAt(bitmap.get(), x, y);
                // Pixels that are partly covered in the true matte form the edge band and are
                // judged by their mean error. All others are plainly foreground or background and
                // must each be right to within 2.
                if (a > 0 && a < 255) {
                    error += std::abs(ours - a) / 255.0;
                    ++band;
                } else if (std::abs(ours - a) > 2) {
                    ++wrongInside;
                }
            }
        // Guards the division below, and keeps a fixture with hardly any edge from passing on a
        // few pixels.
        ASSERT_GT(band, 1000);
        EXPECT_LT(error / band, c.largestMeanError) << error / band;
        EXPECT_EQ(wrongInside, 0);
    }
}

TEST_F(ChromaKeyFixtures, SpillIsTakenOutOfTheEdge)
{
    ComPtr<IBitmap> bitmap = loaded("green.png");
    // Kept from before the keying, which changes the picture's pixels as well as its mask.
    const QImage before = stateOf(bitmap.get()).picture().pixels;
    ASSERT_EQ(applyProfile(bitmap.get(), greenProfile()), S_OK);
    const QImage after = stateOf(bitmap.get()).picture().pixels;
    const QImage truth = trueAlpha("green");
    // Opaque edge pixels in the spill shell: green lower than red-blue would make it stand out less.
    int edge = 0, lessGreen = 0;
    for (int y = 0; y < truth.height(); ++y)
        for (int x = 0; x < truth.width(); ++x)
            if (qGray(truth.pixel(x, y)) == 255 && maskAt(bitmap.get(), x, y) == 0 &&
                qGreen(before.pixel(x, y)) > (qRed(before.pixel(x, y)) + qBlue(before.pixel(x, y))) / 2) {
                ++edge;
                lessGreen += qGreen(after.pixel(x, y)) < qGreen(before.pixel(x, y));
            }
    ASSERT_GT(edge, 50);
    // Each pixel counted must have lost green; an average would hide pixels that were missed.
    EXPECT_EQ(lessGreen, edge);
}

TEST_F(ChromaKeyFixtures, LookUpStaysWithinTwoOfExact)
{
    for (const char *name : {"green", "blue"}) {
        SCOPED_TRACE(name);
        // Two separate loads, since keying alters the picture and both algorithms have to start
        // from the same pixels.
        ComPtr<IBitmap> exact = loaded(QString(name) + ".png"), lattice = loaded(QString(name) + ".png");
        KeyProfile profile = greenProfile();
        // Wrapped in a QByteArray to compare the characters; comparing the bare pointers would
        // not.
        if (QByteArray(name) == "blue")
            profile.key = RGB(30, 60, 190);
        ASSERT_EQ(applyProfile(exact.get(), profile), S_OK);
        profile.algorithm = KeyAlgorithm::RealTime;
        ASSERT_EQ(applyProfile(lattice.get(), profile), S_OK);
        int largest = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                largest = std::max(largest, std::abs(maskAt(exact.get(), x, y) - maskAt(lattice.get(), x, y)));
        EXPECT_LE(largest, 2);
    }
}

TEST(ChromaKeyLookUp, EachColourKeysAsItWouldAlone)
{
    // The look-up lattice's nodes are evaluated as the picture's colours first meet them, by whichever
    // of the row bands' threads meets them: among colours from the whole cube (rows enough for several
    // threads) each pixel keys exactly as it does in a picture of its own.
    QImage many(1200, 1000, QImage::Format_RGB888);
    // A fixed seed makes the colours the same in every run. The unsigned arithmetic wraps around
    // by definition, and the top byte is used because the low bits of such a generator repeat
    // after short periods.
    uint32_t seed = 26;
    for (int y = 0; y < many.height(); ++y) {
        uchar *row = many.scanLine(y);
        for (int x = 0; x < 3 * many.width(); ++x) {
            seed = seed * 1664525 + 1013904223;
            row[x] = uchar(seed >> 24);
        }
    }
    const KeyProfile profile = greenProfile(KeyAlgorithm::RealTime);
    // apply changes the pixels in place and returns the mask, so it works on a copy and the
    // original colours remain for the single-pixel pictures below.
    QImage keyed = many.copy();
    const QImage mask = ChromaKey(profile).apply(keyed);
    // The two large factors scatter the 300 probes over columns and rows, and thus over different
    // bands. The largest product is about 31 million, well within an int.
    for (int i = 0; i < 300; ++i) {
        const int x = i * 7919 % many.width(), y = i * 104729 % many.height();
        QImage alone = many.copy(x, y, 1, 1);
        // A new ChromaKey for each pixel, so no node evaluated for an earlier colour can influence
        // this one.
        const QImage aloneMask = ChromaKey(profile).apply(alone);
        ASSERT_EQ(aloneMask.constScanLine(0)[0], mask.constScanLine(y)[x]) << x << ", " << y;
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(alone.constScanLine(0)[c], keyed.constScanLine(y)[3 * x + c]) << x << ", " << y;
    }
}

TEST(ChromaKeyMask, RoundsHalvesAwayFromZero)
{
    // The mask value is 255 − round(255α), halves rounded away from zero, α clamped to 0..1.
    const float half = 0.5f / 255;
    for (const float alpha : {-1.0f, 0.0f, half, std::nextafter(half, 0.0f), std::nextafter(half, 1.0f), 1.5f / 255,
                              0.5f, 254.5f / 255, 1.0f, 2.0f})
        EXPECT_EQ(maskOf(alpha), 255 - std::lround(255 * std::clamp(alpha, 0.0f, 1.0f))) << alpha;
    // Steps of 0.00001 put about 392 alphas on each mask value, so both sides of every rounding
    // threshold are visited.
    for (int step = 0; step <= 100000; ++step) {
        const float alpha = float(step) / 100000;
        ASSERT_EQ(maskOf(alpha), 255 - std::lround(255 * alpha)) << alpha;
    }
}

TEST_F(ChromaKeyTest, ForeignProfileLeavesThePictureAsItWas)
{
    makeNoise(40, 30);
    ComPtr<IBitmap> bitmap = loaded("noise.png");
    const Identity identity = identityOf(bitmap.get());
    const QImage pixels = stateOf(bitmap.get()).picture().pixels;
    for (const QString text : {QString("ProKey 2.1;key=0,177,64;tol=12"), QString(""), QString("HVZK9;alg=0")}) {
        // S_FALSE is a success code that SUCCEEDED accepts; a caller has to compare with S_OK to
        // learn whether the picture was keyed. A null text is answered in the same way.
        EXPECT_EQ(keyerOf(bitmap.get())->ApplyProfile(bstr(text).get()), S_FALSE) << text.toStdString();
        EXPECT_EQ(keyerOf(bitmap.get())->ApplyProfile(nullptr), S_FALSE);
        EXPECT_EQ(identityOf(bitmap.get()), identity);
        EXPECT_EQ(stateOf(bitmap.get()).picture().pixels, pixels);
        // Not even an opaque mask may have been added.
        EXPECT_TRUE(stateOf(bitmap.get()).picture().mask.isNull());
    }
    // The text is a valid profile, so the refusal comes from the picture being empty.
    EXPECT_EQ(keyerOf(newBitmap().get())->ApplyProfile(bstr("HVZK1").get()), E_UNEXPECTED);
}

TEST_F(ChromaKeyTest, KeyingIsAPixelChange)
{
    makeNoise(40, 30);
    ComPtr<IBitmap> a = loaded("noise.png"), b = loaded("noise.png");
    const Identity before = identityOf(a.get());
    ASSERT_EQ(applyProfile(a.get(), greenProfile()), S_OK);
    ASSERT_EQ(applyProfile(b.get(), greenProfile()), S_OK);
    EXPECT_NE(identityOf(a.get()), before);
    // The same profile on the same content gives the same identity in two separate pictures.
    EXPECT_EQ(identityOf(a.get()), identityOf(b.get()));
    // The bytes of the loaded file no longer describe the keyed pixels.
    EXPECT_FALSE(keepsFileBytes(a.get()));
}

TEST_F(ChromaKeyTest, SolidReplacementAddsTheSolidChroma)
{
    // An opaque greenish pixel inside the spill shell.
    const COLORREF spilled = RGB(120, 190, 110);
    KeyProfile profile = greenProfile();
    // A middle radius of 10 keeps this colour opaque, while the outer radius of 200 still holds
    // it, so only its spill is treated.
    profile.shells = uniformShells(5, 10, 200);
    ComPtr<IBitmap> complement = filled(4, 4, spilled), solid = filled(4, 4, spilled);
    ASSERT_EQ(applyProfile(complement.get(), profile), S_OK);
    profile.spill = SpillReplacement::Solid;
    profile.solid = RGB(255, 0, 0);
    ASSERT_EQ(applyProfile(solid.get(), profile), S_OK);
    EXPECT_EQ(maskAt(complement.get(), 1, 1), 0);
    const uint32_t c = rgbAt(complement.get(), 1, 1), s = rgbAt(solid.get(), 1, 1);
    // Green is the middle byte of rgbAt's value; the shift binds tighter than the mask.
    EXPECT_LT(int(c >> 8 & 0xFF), 190);
    EXPECT_GT(int(s >> 16), int(c >> 16)); // redder than the complement
}

TEST(KeyAreaText, GroupsOfFiveClampedAndBounded)
{
    // The numbers are a shape flag, left, top, right and bottom, held to 0..1000. "1 1200 -5 300
    // 99999" becomes left 1000, top 0, right 300, bottom 1000, and then left and right are
    // swapped. A fifth number that is missing counts as 0, so "0 1 2 3" has bottom 0 and its top
    // and bottom are swapped. Of "7y" the leading 7 is taken; "x" gives 0.
    struct Case {
        const char *what;
        QString text;
        std::vector<std::array<int, 5>> areas;
    } cases[] = {
        {"empty", "", {}},
        {"two areas", " 1 10 20 30 40 0 5 5 50 50", {{1, 10, 20, 30, 40}, {0, 5, 5, 50, 50}}},
        {"first value above 1", "2 1 2 3 4", {}},
        {"negative first value", "-1 1 2 3 4", {}},
        {"four numbers, ordered", "0 1 2 3", {{0, 1, 0, 3, 2}}},
        {"three numbers", "0 1 2", {}},
        {"tabs and line ends", "0\t1\r\n2 3\n4", {{0, 1, 2, 3, 4}}},
        {"clamped and ordered", "1 1200 -5 300 99999", {{1, 300, 0, 1000, 1000}}},
        {"not numbers", "0 x 7y 3 4", {{0, 0, 4, 3, 7}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<KeyArea> areas = readKeyAreas(c.text);
        ASSERT_EQ(areas.size(), c.areas.size());
        for (size_t i = 0; i < areas.size(); ++i) {
            const KeyArea &a = areas[i];
            // The extra parentheses keep the commas in the braces from being read as separators
            // between macro arguments.
            EXPECT_EQ((std::array<int, 5>{a.ellipse, a.left, a.top, a.right, a.bottom}), c.areas[i]);
        }
    }
    QString many;
    // More groups than are allowed: the surplus is dropped and the areas up to the limit are kept.
    for (int i = 0; i < 300; ++i)
        many += " 0 1 2 3 4";
    EXPECT_EQ(readKeyAreas(many).size(), kMaxKeyAreas);
}

TEST_F(ChromaKeyFixtures, AreasForceExactlyTransparentOrOpaque)
{
    ComPtr<IBitmap> bitmap = loaded("green.png");
    const QImage before = stateOf(bitmap.get()).picture().pixels;
    // The profile goes first: the areas then correct the mask it produced. Protecting has to bring
    // back the original colours too, which is why they were saved above.
    ASSERT_EQ(applyProfile(bitmap.get(), greenProfile()), S_OK);
    // Protect the top left quarter (background there), throw away an ellipse over the middle.
    ASSERT_EQ(applySamples(bitmap.get(), " 0 0 0 500 500", " 1 250 250 750 750", 0), S_OK);
    const QImage &after = stateOf(bitmap.get()).picture().pixels;
    int protectedPixels = 0, garbagePixels = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // Areas are given in thousandths of the picture and tested at pixel centres, so 500
            // becomes 0.5.
            const double u = (x + 0.5) / 320, v = (y + 0.5) / 240;
            const bool inProtect = u <= 0.5 && v <= 0.5;
            const bool inGarbage = std::pow((u - 0.5) / 0.25, 2) + std::pow((v - 0.5) / 0.25, 2) <= 1;
            // Tested before the garbage ellipse because the two overlap, and protection wins
            // there.
            if (inProtect) {
                ++protectedPixels;
                ASSERT_EQ(maskAt(bitmap.get(), x, y), 0) << x << "," << y;
                ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            } else if (inGarbage) {
                ++garbagePixels;
                ASSERT_EQ(maskAt(bitmap.get(), x, y), 255) << x << "," << y;
            }
        }
    // The centre of column 159 lies at 159.5 / 320, still within the half, and that of column 160
    // lies beyond it. This gives exactly 160 columns, and likewise 120 rows.
    EXPECT_EQ(protectedPixels, 160 * 120);
    // The half axes are 80 and 60 pixels, an area of about 15080, of which the unprotected three
    // quarters are about 11310.
    EXPECT_GT(garbagePixels, 11000); // three quarters of the ellipse
    // The foreground just outside the ellipse stays opaque.
    EXPECT_EQ(maskAt(bitmap.get(), 160, 120 + 62), 0);
}

TEST_F(ChromaKeyTest, TurnedFootprintCornersAreGarbage)
{
    // Opaque red everywhere; s = -0.875 marks what lies outside the picture turned by 1/8 turn.
    KeyProfile profile = greenProfile();
    ComPtr<IBitmap> bitmap = filled(200, 100, RGB(220, 40, 40));
    ASSERT_EQ(applyProfile(bitmap.get(), profile), S_OK);
    ASSERT_EQ(applySamples(bitmap.get(), "", "", -0.875), S_OK);
    EXPECT_EQ(maskAt(bitmap.get(), 0, 0), 255);
    EXPECT_EQ(maskAt(bitmap.get(), 199, 99), 255);
    EXPECT_EQ(maskAt(bitmap.get(), 100, 50), 0);
    // This pixel is 50 rows above the centre. Measured across the turned picture that is 50 * cos
    // 45° = 35, less than half its height of 100.
    EXPECT_EQ(maskAt(bitmap.get(), 100, 0), 0); // the turned picture still covers the top middle
    ComPtr<IBitmap> unturned = filled(200, 100, RGB(220, 40, 40));
    ASSERT_EQ(applyProfile(unturned.get(), profile), S_OK);
    // Without a turn there is no uncovered corner, so the same picture stays opaque there.
    ASSERT_EQ(applySamples(unturned.get(), "", "", 0), S_OK);
    EXPECT_EQ(maskAt(unturned.get(), 0, 0), 0);
    EXPECT_EQ(applySamples(unturned.get(), "", "", std::nan("")), E_INVALIDARG);
}

TEST_F(ChromaKeyTest, PicturesAnswerBothKeyInterfaces)
{
    ComPtr<IBitmap> bitmap = created(4, 4);
    ComPtr<IUnknown> regions;
    EXPECT_EQ(bitmap->QueryInterface(IID_IBitmapChromaKeyRegions, reinterpret_cast<void **>(regions.put())), S_OK);
    // The interface type and the IID constant have different names but must denote the same
    // interface, or queries by type and by constant would diverge.
    EXPECT_EQ(IBitmapChromaKeySamples::iid(), IID_IBitmapChromaKeyRegions);
    keyerOf(bitmap.get());
    samplesOf(bitmap.get());
}
