// Colour management around draws: a design drawn once through the component's callback, which
// asks for each leaf with one transform; errors of the callback kept inside the component; a device
// profile that cannot take RGB pixels reaching the fallback profile, which is lcms2's sRGB in a
// private file that is gone after the process ends.
#include "render/colour/icmbase.h"

#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "foundation/errors/myexception.h"
#include "platform/colour/colour.h"
#include "platform/colour/colourtransforms.h"
#include "platform/com/comclasses.h"
#include "platform/com/hresult.h"
#include "platform/graphics/icm.h"
#include "platform/com/variant.h"
#include "tests/render/devicetesting.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace devicetest;

const QString kGrey = "/usr/share/color/icc/Gray.icc";

// A transform of the test's: the source space's handle and the device profile it is given; counts
// the requests for the source.
struct TestTransform : IcmTransform {
    HCOLORSPACE source = nullptr;
    CString device = CString(u"sRGB Color Space Profile.icm");
    bool finalOutput = true;
    bool raise = false;
    int sourceRequests = 0;
    bool IsFinalOutput() override { return finalOutput; }
    bool SourceMatchesDevice(IUnknown *) override { return false; }
    HCOLORSPACE GetSourceColorSpace(IUnknown *) override
    {
        if (raise)
            throw CMyException(E_ACCESSDENIED, "E_ACCESSDENIED", "test", 1);
        return ++sourceRequests, source;
    }
    CString GetDeviceProfileName() override { return device; }
    CString GetProofProfileName() override { return {}; }
    HCOLORSPACE GetProofColorSpace() override { return nullptr; }
};

HCOLORSPACE spaceOf(const QString &path)
{
    LOGCOLORSPACEW record{};
    record.lcsSignature = LCS_SIGNATURE;
    record.lcsVersion = LCS_VERSION;
    record.lcsSize = sizeof(record);
    record.lcsCSType = LCS_CALIBRATED_RGB;
    record.lcsIntent = LCS_GM_IMAGES;
    std::copy_n(path.utf16(), path.size(), record.lcsFilename);
    return CreateColorSpaceW(&record);
}

template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put())), S_OK);
    return object;
}

class IcmBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterImagingClasses();
        ASSERT_TRUE(dir.isValid());
    }
    // A design of two holders side by side, each showing the picture.
    ComPtr<IImage> twoHolders(const ComPtr<IBitmap> &picture)
    {
        ComPtr<IUnknown> unknown = make<IUnknown>(CLSID_ImageDocument);
        EXPECT_EQ(OleRun(unknown.get()), S_OK);
        ComPtr<IImageItems> design;
        EXPECT_EQ(unknown.query(design), S_OK);
        for (double x : {0.25, 0.75}) {
            const ComPtr<IImageHolder> holder = make<IImageHolder>(CLSID_ImageHolder);
            EXPECT_EQ(holder->SetPicture(picture.get()), S_OK);
            ComPtr<IImage> item;
            EXPECT_EQ(holder.query(item), S_OK);
            const hvzImage::THvzFrame frame{2, x, 0.5, 0.5, 1, 0};
            EXPECT_EQ(design->Add(Variant(), nullptr, &frame, nullptr, item.get()), S_OK);
        }
        ComPtr<IImage> image;
        EXPECT_EQ(design.query(image), S_OK);
        return image;
    }
    QTemporaryDir dir;
};

TEST_F(IcmBaseTest, ADesignIsDrawnOnceThroughTheCallbackWithOneTransformForItsLeaves)
{
    const ComPtr<IImage> design = twoHolders(LoadPicture(NoiseImage(16, 16), dir.filePath("noise.png")));
    MemoryTarget target(40, 20);
    DrawingRecord record;
    const RECT rect{0, 0, 40, 20};
    const hvzImage::THvzFrame frame{0, 20, 10, 40, 20, 0};
    record.context.deviceRect = rect;
    record.context.frame = frame;
    hvzImage::SetFrameMapping(record.context.mapping, frame, rect);
    record.rect = rect;
    TestTransform transform;
    transform.source = spaceOf(kAdobe);
    const size_t made = colour::TransformCache::shared().made();
    {
        IcmBase icm(target.hdc(), false, true);
        ASSERT_EQ(icm.DrawItem(transform, design.get(), &record, &frame, nullptr, 0), S_OK);
    }
    EXPECT_EQ(transform.sourceRequests, 2);
    EXPECT_LE(colour::TransformCache::shared().made() - made, 1u);
    // An error inside the callback stops the draw with its result and stays inside the component.
    transform.raise = true;
    IcmBase icm(target.hdc(), false, true);
    EXPECT_EQ(icm.DrawItem(transform, design.get(), &record, &frame, nullptr, 0), E_ACCESSDENIED);
    DeleteColorSpace(transform.source);
}

TEST_F(IcmBaseTest, WithoutAContextEveryDrawFails)
{
    const ComPtr<IBitmap> picture = LoadPicture(NoiseImage(4, 4), dir.filePath("tiny.png"));
    TestTransform transform;
    IcmBase icm(nullptr, false, true);
    const CRect rect(0, 0, 4, 4);
    EXPECT_EQ(icm.DrawBitmap(transform, picture.get(), &rect, &rect, SRCCOPY), E_FAIL);
    EXPECT_EQ(transform.sourceRequests, 0);
}

TEST_F(IcmBaseTest, ADeviceProfileThatCannotTakeRgbFailsAfterTheFallback)
{
    MemoryTarget target(4, 4);
    HCOLORSPACE adobe = spaceOf(kAdobe);
    {
        IcmBase icm(target.hdc(), false, true);
        EXPECT_EQ(icm.ApplyIcm(target.hdc(), adobe, CString(kGrey), CString()), E_FAIL);
        EXPECT_EQ(icm.ApplyIcm(target.hdc(), adobe, CString(u"missing.icc"), CString()),
                  HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(icm.ApplyIcm(target.hdc(), adobe, CString(kAdobe), CString()), S_OK);
        EXPECT_EQ(SetICMMode(target.hdc(), ICM_QUERY), ICM_ON);
    }
    EXPECT_EQ(SetICMMode(target.hdc(), ICM_QUERY), ICM_OFF);
    DeleteColorSpace(adobe);
}

TEST_F(IcmBaseTest, TheFallbackProfileIsUsableSrgbMadeOnceAndGoneAfterExit)
{
    // The child runs this test afresh in a new process, which makes its own fallback.
    const std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Where the child notes its fallback's path: named in the environment it inherits.
    if (qEnvironmentVariableIsEmpty("TESSALIN_FALLBACK_NOTE"))
        qputenv("TESSALIN_FALLBACK_NOTE", QFile::encodeName(dir.filePath("fallback-path")));
    const QString note = qEnvironmentVariable("TESSALIN_FALLBACK_NOTE");
    EXPECT_EXIT(
        {
            const CString first = GetFallbackProfile();
            QFile out(note);
            out.open(QIODevice::WriteOnly);
            out.write(first.qstring().toUtf8());
            out.close();
            std::exit(first == GetFallbackProfile() && QFileInfo::exists(first.qstring()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::testing::FLAGS_gtest_death_test_style = style;
    QFile in(note);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString path = QString::fromUtf8(in.readAll());
    in.remove();
    qunsetenv("TESSALIN_FALLBACK_NOTE");
    ASSERT_FALSE(path.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).path())) << "its private folder";

    // Here: a whole sRGB profile that lcms2 can convert with (not a singular matrix).
    QString why;
    const auto profile = colour::Profile::fromFile(GetFallbackProfile().qstring(), &why);
    ASSERT_TRUE(profile) << why.toStdString();
    EXPECT_EQ(profile->bytes(), colour::Profile::srgb()->bytes());
    colour::TransformRequest request;
    request.source = colour::Profile::fromFile(kAdobe);
    request.destination = profile;
    EXPECT_TRUE(colour::TransformCache::shared().get(request));
}

TEST_F(IcmBaseTest, AForkedChildThatExitsLeavesTheParentsFallback)
{
    const QString path = GetFallbackProfile().qstring();
    EXPECT_EXIT(std::exit(GetFallbackProfile().qstring() == path ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(QFileInfo::exists(path));
}

} // namespace
