#pragma once
// The fixture of the renderer's tests over the image component: objects made as the renderer makes
// them, designs built item by item, identities as hex and filter objects a holder can carry.
#include "imaging/include/hvz/filters.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <initializer_list>
#include <vector>

namespace rendertest {

using hvzImage::THvzFrame;
using hvzImage::THvzRegion;

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterImagingClasses(); }
    void TearDown() override { imaging::testing::ShowAllInterfaces(); }

public:
    // CoCreateInstance for IUnknown, OleRun, then I.
    template <class I> static ComPtr<I> make(REFCLSID clsid)
    {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put())),
            S_OK);
        EXPECT_EQ(OleRun(unknown.get()), S_OK);
        ComPtr<I> result;
        EXPECT_EQ(unknown.query(result), S_OK);
        return result;
    }
    template <class I, class T> static ComPtr<I> as(const ComPtr<T> &object)
    {
        ComPtr<I> result;
        EXPECT_EQ(object.query(result), S_OK);
        return result;
    }

    // A new design document of the size.
    static ComPtr<IImageItems> newDesign(const PageSize &size)
    {
        const auto design = make<IImageItems>(CLSID_ImageDocument);
        EXPECT_EQ(as<IImage>(design)->SetSize(&size), S_OK);
        return design;
    }
    // Adds item under name with the frame and, when given, the clip.
    template <class T>
    static ComPtr<IImage> add(const ComPtr<IImageItems> &design, const char16_t *name, const THvzFrame &frame,
                              const ComPtr<T> &item, const THvzRegion *clip = nullptr)
    {
        const ComPtr<IImage> image = as<IImage>(item);
        EXPECT_EQ(design->Add(Variant(name), name, &frame, clip, image.get()), S_OK);
        return image;
    }
    static THvzRegion oneFrame(const THvzFrame &frame)
    {
        THvzRegion region;
        region.kind = 1;
        region.frame = frame;
        return region;
    }

    template <class T> static QByteArray identityOf(const ComPtr<T> &item)
    {
        BYTE id[kImageIdentityBytes];
        EXPECT_EQ(as<IImage>(item)->GetIdentity(id), S_OK);
        return QByteArray(reinterpret_cast<const char *>(id), sizeof id).toHex();
    }

    // The text of a script beside the tests.
    static QString script(const char *name)
    {
        QFile file(QString(TEST_SOURCE_DIR) + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return QString::fromUtf8(file.readAll());
    }
};

// A filter object of the caller's choosing that answers the filter interfaces asked of it with the
// parameters given.
class FakeFilter : public ComObject<IBlackWhiteFilter, ISepiaFilter, ICrossProcessFilter> {
public:
    FakeFilter(std::initializer_list<IID> answers, float a, float b, float c)
        : m_answers(answers), m_a(a), m_b(b), m_c(c)
    {
    }
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid != IUnknown::iid()) {
            bool answered = false;
            for (const IID &iid : m_answers)
                answered = answered || iid == riid;
            if (!answered) {
                *ppv = nullptr;
                return E_NOINTERFACE;
            }
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    HRESULT GetParameterA(float *value) override { return give(value, m_a); }
    HRESULT GetParameterB(float *value) override { return give(value, m_b); }
    HRESULT GetParameterC(float *value) override { return give(value, m_c); }
    HRESULT GetHue(SHORT *) override { return E_NOTIMPL; }
    HRESULT SetHue(SHORT) override { return E_NOTIMPL; }
    HRESULT SetParameterA(float) override { return E_NOTIMPL; }
    HRESULT SetParameterB(float) override { return E_NOTIMPL; }
    HRESULT SetParameterC(float) override { return E_NOTIMPL; }

    // A new filter, as the holder takes it.
    static ComPtr<IUnknown> make(std::initializer_list<IID> answers, float a, float b, float c)
    {
        return ComPtr<IUnknown>(static_cast<IBlackWhiteFilter *>(new FakeFilter(answers, a, b, c)));
    }

private:
    static HRESULT give(float *value, float given)
    {
        *value = given;
        return S_OK;
    }
    std::vector<IID> m_answers;
    float m_a, m_b, m_c;
};

} // namespace rendertest
