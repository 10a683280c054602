#pragma once
// The fixture of the text layout and drawing tests: the process's application (text needs one, the
// Xvfb screenshot widgets), the display mapping the text control builds for its client rectangle,
// a formatted item of three paragraphs, and the layout operations asked in device pixels.
#include "texttest.h"

#include "imaging/include/hvz/framemaths.h"
#include "platform/graphics/dc.h"

#include <QApplication>

#include <cmath>
#include <ostream>
#include <vector>

inline std::ostream &operator<<(std::ostream &out, const RECT &r)
{
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
inline bool operator==(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const RECT &a, const RECT &b)
{
    return !(a == b);
}

inline constexpr double kMetresPerInch = 0.0254;
inline const COLORREF kWhite = RGB(255, 255, 255);

// A white bitmap selected into a memory context, at a resolution.
struct WhiteCanvas {
    CDC dc;
    CBitmap bitmap;

    WhiteCanvas(int width, int height, int dpi = 96)
    {
        BITMAPINFOHEADER header;
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biXPelsPerMeter = header.biYPelsPerMeter = LONG(std::lround(dpi / kMetresPerInch));
        EXPECT_TRUE(bitmap.CreateDIBSection(header));
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, ::kWhite);
    }
    const QImage &image() const { return bitmap.GetImage(); }
    RECT rect() const { return RECT{0, 0, image().width(), image().height()}; }
};

// The record that puts a page frame onto the whole canvas.
inline DrawingRecord recordFor(const hvzImage::THvzFrame &page, const RECT &device)
{
    DrawingRecord record;
    record.context.deviceRect = device;
    record.context.frame = page;
    hvzImage::SetFrameMapping(record.context.mapping, page, device);
    record.rect = device;
    return record;
}

// A new object of the class, asked for interface I.
template <class I> ComPtr<I> make(const CLSID &clsid)
{
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put())),
              S_OK);
    ComPtr<I> item;
    EXPECT_EQ(unknown.query(item), S_OK);
    return item;
}

template <class I> ComPtr<IImage> asImage(const ComPtr<I> &item)
{
    ComPtr<IImage> image;
    EXPECT_EQ(item.query(image), S_OK);
    return image;
}

class TextLayoutTest : public TextTest {
public:
    static void SetUpTestSuite()
    {
        TextTest::SetUpTestSuite();
        static int argc = 1;
        static char name[] = "test_imaging";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv); // left to the end of the process
    }

    // The control's mapping of a client rectangle: a frame in device pixels centred on it, carried
    // onto the device as it is (scale 1, both centres at 0), the device rectangle left zero.
    static RenderContext displayMapping(const RECT &client)
    {
        RenderContext context{};
        context.frame = {0,
                         (client.left + client.right) / 2.0,
                         (client.top + client.bottom) / 2.0,
                         double(client.right - client.left),
                         double(client.bottom - client.top),
                         0};
        context.mapping.scale = {0, 1.0, 1.0, 0};
        return context;
    }

    static CharFormat96 format(const QString &face, double size, uint32_t effects = 0, COLORREF colour = 0)
    {
        CharFormat96 f = withFace(face);
        f.mask |= CharFormat96::MaskSize | CharFormat96::MaskBold | CharFormat96::MaskItalic |
                  CharFormat96::MaskUnderline | CharFormat96::MaskColour;
        f.fontSize = size;
        f.effects = effects;
        f.colour = colour;
        return f;
    }
    static void align(const ComPtr<ITextItem> &item, LONG start, LONG count, int32_t alignment)
    {
        ParagraphFormat16 p;
        p.mask = ParagraphFormat16::MaskAlignment;
        p.alignment = alignment;
        EXPECT_EQ(as<IRichTextParagraphs>(item)->SetFormat(start, count, &p), S_OK);
    }

    // Three paragraphs, left, centred and right aligned, in three formats (Times New Roman, bold
    // Arial, larger italic Courier New), one size unit a tenth of the frame's height.
    static ComPtr<ITextItem> threeFormats()
    {
        const QString first = "The quick brown fox jumps over the lazy dog.";
        const QString second = "Pack my box with five dozen liquor jugs.";
        const QString third = "How vexingly quick daft zebras jump!";
        ComPtr<ITextItem> item = itemWith(first + '\r' + second + '\r' + third);
        const LONG s2 = first.size() + 1, s3 = s2 + second.size() + 1;
        const CharFormat96 times = format("Times New Roman", 1), arial = format("Arial", 0.9, CharFormat96::EffectBold),
                           courier = format("Courier New", 1.2, CharFormat96::EffectItalic);
        EXPECT_EQ(item->SetCharFormat(0, -1, &times), S_OK);
        EXPECT_EQ(item->SetCharFormat(4, 12, &arial), S_OK);        // "quick brown "
        EXPECT_EQ(item->SetCharFormat(s2 + 8, 20, &courier), S_OK); // "box with five dozen "
        EXPECT_EQ(item->SetCharFormat(s3 + 4, 15, &arial), S_OK);   // "vexingly quick "
        align(item, s2, 1, 1);
        align(item, s3, 1, 2);
        const SizeMeasure tenth{2, 0.1};
        EXPECT_EQ(as<IRichText>(item)->PutSizeMeasure(&tenth), S_OK);
        return item;
    }

    // The layout operations under the control's mapping of client, without a device context.
    struct Laid {
        ComPtr<ITextItem> item;
        RenderContext context;

        LONG lineCount() const
        {
            LONG n = -1;
            EXPECT_EQ(item->GetLineCount(nullptr, &context, &context.frame, 0, &n), S_OK);
            return n;
        }
        RECT charRect(LONG position) const
        {
            RECT r{};
            EXPECT_EQ(item->GetCharRect(nullptr, &context, &context.frame, 0, position, &r), S_OK) << position;
            return r;
        }
        // The line (from 1) and its rectangle.
        std::pair<LONG, RECT> line(LONG position) const
        {
            std::pair<LONG, RECT> answer{-1, {}};
            EXPECT_EQ(as<ITextItemLines>(item)->GetLineRect(nullptr, &context, &context.frame, 0, position,
                                                            &answer.first, &answer.second),
                      S_OK);
            return answer;
        }
        std::pair<LONG, RECT> hit(LONG x, LONG y) const
        {
            std::pair<LONG, RECT> answer{-1, {}};
            EXPECT_EQ(item->HitTest(nullptr, &context, &context.frame, 0, x, y, &answer.first, &answer.second), S_OK);
            return answer;
        }
        RECT layoutRect() const
        {
            RECT r{};
            EXPECT_EQ(as<IRichText>(item)->GetLayoutRect(nullptr, &context, &context.frame, 0, &r), S_OK);
            return r;
        }
        // Every character's box, position by position.
        std::vector<RECT> boxes() const
        {
            std::vector<RECT> all;
            for (LONG p = 0; p < length(item); ++p)
                all.push_back(charRect(p));
            return all;
        }
    };
    static Laid laid(const ComPtr<ITextItem> &item, const RECT &client) { return Laid{item, displayMapping(client)}; }
};
