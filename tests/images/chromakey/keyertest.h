#pragma once
// What the chroma-key tests share: the images view over a job of green-screen pictures with its
// chroma-key bar, profiles found by the keyer, the tool state reset around each test, and the
// events the bar, its pages and the view raise.
#include "controls/appchannel.h"
#include "controls/options/options.h"
#include "images/chromakey/imagekeyerdlg.h"
#include "images/chromakey/keyerobject.h"
#include "images/chromakey/keyerpages.h"
#include "images/chromakey/keyertool.h"
#include "model/images/newimagesettings.h"
#include "tests/images/view/imagesviewtest.h"

#include <QPainter>

namespace keyertest {

using namespace imagesviewtest;

constexpr QRgb kScreen = qRgb(40, 170, 60);
constexpr QRgb kSubject = qRgb(200, 60, 30);

// A green screen with a subject disc in the middle.
inline QImage GreenScreen(int width = 60, int height = 40)
{
    QImage pixels = Solid(width, height, kScreen);
    QPainter p(&pixels);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kSubject));
    p.drawEllipse(QPointF(width / 2.0, height / 2.0), height / 3.0, height / 3.0);
    return pixels;
}

// Records the keyer events of both channels.
class KeyerEvents : public EventSink {
public:
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *tmp = dynamic_cast<TmpKeyer *>(&event))
            tmpKeyer.push_back({tmp->profile, tmp->apply});
        else if (auto *values = dynamic_cast<KeyerAutoComputeValues *>(&event))
            autoCompute.push_back({values->foreground, values->background, values->apply});
        else if (auto *spill = dynamic_cast<KeyerSpillSuppressColorValues *>(&event))
            spillColours.push_back({spill->colour, spill->apply});
        else if (dynamic_cast<KeyerSendSample *>(&event))
            ++samples;
        else if (dynamic_cast<KeyerOpChange *>(&event))
            ++opChanges;
        else if (dynamic_cast<KeyerViewChange *>(&event))
            ++viewChanges;
        else if (auto *changed = dynamic_cast<ImageChromaKeyChangeEvent *>(&event))
            keyChanges.push_back(changed->id);
        return 0;
    }
    struct AutoValues {
        float foreground, background;
        BYTE apply;
    };
    std::vector<std::pair<std::string, BYTE>> tmpKeyer;
    std::vector<AutoValues> autoCompute;
    std::vector<std::pair<COLORREF, BYTE>> spillColours;
    std::vector<CString> keyChanges;
    int samples = 0;
    int opChanges = 0;
    int viewChanges = 0;
};

class KeyerTest : public ImagesViewTest {
protected:
    void SetUp() override
    {
        ImagesViewTest::SetUp();
        keyer::GetToolState() = keyer::ToolState();
        m_savedSpill = GetOptions().KeyerSpillSuppressColor;
        m_savedNew = GetNewImageSettings().ChromaKey;
        AppChannel().Attach(&events);
        document->Attach(&events);
    }
    void TearDown() override
    {
        AppChannel().Detach(&events);
        document->Detach(&events);
        ImagesViewTest::TearDown();
        keyer::GetToolState() = keyer::ToolState();
        GetOptions().KeyerSpillSuppressColor = m_savedSpill;
        GetNewImageSettings().ChromaKey = m_savedNew;
    }

    // `count` green-screen images, a view of them laid out 2 x 2 with tool 3 and its bar shown.
    TestView &keyerView(int count, QSize size = QSize(640, 480))
    {
        for (int i = 0; i < count; ++i)
            ids.append(groupImage(QByteArray("KEY") + QByteArray::number(i) + ".JPG", GreenScreen()));
        TestView &v = makeView(-1, size);
        v.show();
        v.GetCellLayout().Arrange = true;
        v.GetCellLayout().NoAcross = 2;
        v.GetCellLayout().NoDown = 2;
        v.SetTool(CImagesView::ToolChromaKey);
        v.UpdateCellGrid();
        return v;
    }
    CImageKeyerDlg &bar() { return *view->GetKeyerBar(); }
    void command(UINT id) { bar().SendMessage(WM_COMMAND, id); }

    // The profile the keyer finds on the green screen, moved by `factor` in the background.
    static std::string autoProfile(double background = 0)
    {
        const IBitmapPtr picture = Picture(GreenScreen());
        ComPtr<IBitmapSampler> sampler;
        EXPECT_EQ(picture.query(sampler), S_OK);
        const ComPtr<IChromaKeyerTuning> k = keyer::CreateKeyer();
        EXPECT_EQ(k->AutoCompute(sampler.get(), background, 0), S_OK);
        return keyer::TakeProfile(k.get());
    }
    static ChromaKeyParameters profileKey(const std::string &profile, bool on = true)
    {
        ChromaKeyParameters key;
        key.Method = ChromaKeyParameters::ProfileKey;
        key.IsOn = on ? 1 : 0;
        key.Profile = profile;
        return key;
    }
    // A profile with spill replaced by `kind` (CHROMA_SPILL_*).
    static std::string withSpill(const std::string &profile, LONG kind)
    {
        const ComPtr<IChromaKeyerTuning> k = keyer::CreateKeyer();
        keyer::PutProfile(k.get(), profile);
        if (kind == CHROMA_SPILL_SOLID)
            k->SetSpillSolidColour(0x00FF00FF);
        else if (kind == CHROMA_SPILL_DEFOCUS)
            k->SetSpillDefocus();
        else
            k->SetSpillComplement();
        return keyer::TakeProfile(k.get());
    }

    KeyerEvents events;
    uitest::ScriptedPrompter prompter;
    IdList ids;

private:
    COLORREF m_savedSpill = 0;
    ChromaKeyParameters m_savedNew;
};

} // namespace keyertest
