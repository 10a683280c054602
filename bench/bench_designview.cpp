// The design view's redraw of a template of n items (a series; 200 is the goal's size) at 1600 x 1200:
// IImage::Draw with kDesignView, against a peer doing the same work: the same draw for output, then
// the marks the design view adds (hatched placeholders over empty holes, dashed outlines of page and
// composite areas, label tags) painted with QPainter from the device frames of the canvas's parse,
// their texts read beforehand. The template mixes empty holes, labeled images and page areas,
// composite areas, texts, fills, barcodes and holes showing pictures, one kind after another. Both
// draw warm: a first draw of each fills the holders' rendition cache. Goal: the design view at most
// 1.2 times the peer (counter view_vs_peer).
#include "bench/benchsupport.h"
#include "imaging/include/hvz/barcodes.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/itemkinds.h"
#include "imaging/include/hvz/render.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/comclasses.h"
#include "platform/graphics/dc.h"

#include <benchmark/benchmark.h>

#include <QFontMetricsF>
#include <QPainter>

#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
constexpr int kAcross = 20;
// Must equal the number of branches in itemOfKind: cases 0 to 6 and the default, which takes 7.
constexpr int kKinds = 8;
// Taken off the width and height of each cell, so neighbouring items stay 6 pixels apart.
constexpr double kMargin = 6;

template <class I> ComPtr<I> made(REFCLSID clsid)
{
    ComPtr<I> object;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put()));
    return object;
}

// Gives a null pointer both for a null object and for one that lacks the interface. marksOf relies
// on this to tell the kinds of items apart.
template <class I, class T> ComPtr<I> as(const ComPtr<T> &object)
{
    ComPtr<I> result;
    if (object)
        object.query(result);
    return result;
}

// The pointer leads into the string's own buffer, so it is good only while that string lives and
// is unchanged. A temporary passed here lasts to the end of the calling statement, which is enough
// for a call that takes the text as an argument.
const OLECHAR *wide(const QString &text)
{
    return reinterpret_cast<const OLECHAR *>(text.utf16());
}

void setText(const ComPtr<IImage> &item, const char16_t *name, const QString &text)
{
    const Variant value(wide(text));
    item->SetProperty(name, &value);
}

// Makes the one picture that all holders of a template share. The gradient is painted between
// GetDC and ReleaseDC; an empty pointer comes back when the bitmap or its context can't be had.
ComPtr<IBitmap> gradientPicture()
{
    ComPtr<IBitmap> bitmap = made<IBitmap>(CLSID_Bitmap);
    HDC hdc = nullptr;
    if (!bitmap || bitmap->Create(160, 120, 24, 0) != S_OK || bitmap->GetDC(&hdc) != S_OK)
        return {};
    QLinearGradient gradient(0, 0, 160, 120);
    gradient.setColorAt(0, QColor(230, 180, 90));
    gradient.setColorAt(1, QColor(40, 60, 120));
    GetDCPainter(hdc)->fillRect(QRect(0, 0, 160, 120), gradient);
    bitmap->ReleaseDC(hdc);
    return bitmap;
}

// The i-th item of the template, and its entry name.
ComPtr<IImage> itemOfKind(int i, const ComPtr<IBitmap> &picture, QString &name)
{
    // The kind is i modulo 8, so item 11 is a composite area like item 3. The entry name is set
    // before the switch, and only the composite area replaces it. A null result makes templateOf
    // give up the whole template.
    const QString number = QString::number(i);
    name = QStringLiteral("item ") + number;
    switch (i % kKinds) {
    case 0: {
        const ComPtr<IImage> hole = as<IImage>(made<IHoleItem>(CLSID_HoleItem));
        // marksOf reads this property back as the tag of an empty hole, so item 8 is labeled "Pose
        // 8".
        setText(hole, u"^label", QStringLiteral("Pose ") + number);
        return hole;
    }
    case 1: {
        const ComPtr<ILabeledImageItem> labeled = made<ILabeledImageItem>(CLSID_LabeledImageItem);
        labeled->SetLabelText(wide(QStringLiteral("Teacher ") + number));
        return as<IImage>(labeled);
    }
    case 2: {
        const ComPtr<IImage> area = as<IImage>(made<IPageAreaItem>(CLSID_PageAreaItem));
        // Kind and name are joined with a colon in marksOf: item 2 shows "group:Class 2".
        setText(area, u"kind", QStringLiteral("group"));
        setText(area, u"name", QStringLiteral("Class ") + number);
        return area;
    }
    case 3: {
        const ComPtr<IImage> area = made<IImage>(CLSID_CompositeArea);
        setText(area, u"area-kind", QStringLiteral("block"));
        // A composite area's label takes its second half from the entry name, not from a property
        // of the item, so item 3 shows "block:Block 3".
        name = QStringLiteral("Block ") + number;
        return area;
    }
    case 4: {
        const ComPtr<ITextItem> text = made<ITextItem>(CLSID_TextItem);
        // Kept in a variable because the call needs both the characters and their count from the
        // same string.
        const QString words = QStringLiteral("Name ") + number;
        text->SetText(wide(words), LONG(words.size()));
        return as<IImage>(text);
    }
    case 5: {
        const ComPtr<IFillItem> fill = made<IFillItem>(CLSID_FillItem);
        fill->SetColors(RGB(200, 60, 40), RGB(40, 60, 200));
        fill->SetType(1);
        return as<IImage>(fill);
    }
    case 6: {
        const ComPtr<IBarcodeItem> code = made<IBarcodeItem>(CLSID_BarcodeItem);
        code->SetType(BARCODE_TYPE_CODE128);
        code->SetData(wide(QStringLiteral("S") + number));
        return as<IImage>(code);
    }
    default: {
        // The hole shows the bitmap through a holder, so marksOf finds a picture in it and sets no
        // placeholder.
        const ComPtr<IImageHolder> holder = made<IImageHolder>(CLSID_ImageHolder);
        const ComPtr<IHoleItem> hole = made<IHoleItem>(CLSID_HoleItem);
        if (!holder || !hole || holder->SetPicture(picture.get()) != S_OK ||
            hole->SetPicture(as<IImage>(holder).get()) != S_OK)
            return {};
        return as<IImage>(hole);
    }
    }
}

ComPtr<IImageItems> templateOf(int count)
{
    const ComPtr<IBitmap> picture = gradientPicture();
    const ComPtr<IImageItems> design = made<IImageItems>(CLSID_ImageDocument);
    // Rounded up so that a partly filled last row still gets its height: 50 items make 3 rows of
    // 400 pixels, 200 make 10 rows of 120, and 800 make 40 rows of 30.
    const int down = (count + kAcross - 1) / kAcross;
    const double cellW = double(kWidth) / kAcross, cellH = double(kHeight) / down;
    for (int i = 0; i < count; ++i) {
        QString name;
        const ComPtr<IImage> item = itemOfKind(i, picture, name);
        // Frames are given by their centre, hence the added halves. With 200 items, item 21 is in
        // column 1, row 1: its centre is 120, 180 and its size 74 x 114.
        const hvzImage::THvzFrame cell{
            0, cellW * (i % kAcross + 0.5), cellH * (i / kAcross + 0.5), cellW - kMargin, cellH - kMargin, 0};
        if (!item || design->Add(Variant(), wide(name), &cell, nullptr, item.get()) != S_OK)
            return {};
    }
    return design;
}

// What the peer paints over the output drawing of one item.
struct Mark {
    hvzImage::THvzFrame device;
    bool placeholder = false;
    QColor outline; // invalid: none
    QString label;
};

QString textOf(const VARIANT &value)
{
    // An empty value, or one that can't be turned into a string, gives an empty text, which later
    // means no label. The length comes from the BSTR itself, not from a search for a terminator.
    Variant text;
    if (value.vt == VT_EMPTY || FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        return QString();
    return QString::fromUtf16(text.bstrVal, int(SysStringLen(text.bstrVal)));
}

// The marks of the design's items, from the device frames of a shallow parse, as the canvas has it.
std::vector<Mark> marksOf(const ComPtr<IImageItems> &design, const DrawingRecord &record,
                          const hvzImage::THvzFrame &target)
{
    // Failures return an empty list, which DesignViewRedraw reports as an error instead of timing
    // a peer with nothing to paint.
    std::vector<Mark> marks;
    const ComPtr<IImageRender> parse = made<IImageRender>(CLSID_ImageRenderer);
    if (!parse || as<IImage>(design)->Render(parse.get(), 0, &record.context, &target, nullptr,
                                             kRenderLayout | kRenderShallow) != S_OK)
        return marks;
    LONG count = 0;
    parse->GetCount(&count);
    for (LONG i = 1; i < count; ++i) {
        ComPtr<IImageParseItem> part;
        ComPtr<IImage> item;
        Mark mark;
        if (parse->Item(Variant(int32_t(i)), part.put()) != S_OK || part->GetImage(item.put()) != S_OK ||
            part->GetDeviceFrame(&mark.device) != S_OK)
            return {};
        Variant value, name;
        ComPtr<IImage> picture;
        // Tested apart from the chain below, because being an empty hole decides the hatching
        // while the chain decides outline and label; an item may take part in both.
        if (const ComPtr<IHoleItem> hole = as<IHoleItem>(item)) {
            hole->GetPicture(picture.put());
            mark.placeholder = !picture;
        }
        if (const ComPtr<IPageAreaItem> area = as<IPageAreaItem>(item)) {
            area->GetKind(&value);
            area->GetName(&name);
            mark.outline = QColor(0, 90, 210);
            mark.label = textOf(value) + ':' + textOf(name);
        } else if (const ComPtr<ILabeledImageItem> labeled = as<ILabeledImageItem>(item)) {
            labeled->GetLabel(&value);
            mark.label = textOf(value);
        } else if (as<ICompositeBlockArea>(item)) {
            Bstr entry;
            // The name belongs to the design's entry, so the design is asked for it, with the
            // item's own pointer as the key.
            as<IImageItems2>(design)->GetItemName(Variant(static_cast<IUnknown *>(item.get())), entry.put());
            item->GetProperty(u"area-kind", &value);
            mark.outline = QColor(0, 150, 60);
            // From here on the order of the chain matters: an empty hole takes its "^label"
            // property only when none of the kinds above has supplied a label.
            mark.label = textOf(value) + ':' + QString::fromUtf16(entry.get(), int(entry.length()));
        } else if (mark.placeholder) {
            item->GetProperty(u"^label", &value);
            mark.label = textOf(value);
        }
        // Items with nothing to add are dropped, so the "marks" counter gives the number of items
        // the peer paints over, not the size of the template.
        if (mark.placeholder || mark.outline.isValid() || !mark.label.isEmpty())
            marks.push_back(mark);
    }
    return marks;
}

// The peer's painting of the marks, styled as the design view styles them.
void paintMarks(QPainter &painter, const std::vector<Mark> &marks)
{
    // Font and metrics are made once for all marks, so the peer doesn't pay for them per item.
    QFont font = painter.font();
    font.setPixelSize(11);
    const QFontMetricsF metrics(font);
    for (const Mark &mark : marks) {
        painter.save();
        // The origin moves to the centre of the frame, so the area runs from minus half to plus
        // half of its width and height.
        painter.translate(mark.device.cx, mark.device.cy);
        const QRectF area(-mark.device.w / 2, -mark.device.h / 2, mark.device.w, mark.device.h);
        // Half a pixel inwards on each side keeps the one-pixel outline within the area; a frame
        // of 74 x 114 gets an outline of 73 x 113.
        const QRectF edge = area.adjusted(0.5, 0.5, -0.5, -0.5);
        if (mark.placeholder) {
            painter.fillRect(area, QColor(236, 236, 236));
            // The hatch pattern covers only its lines, so the plain gray has to be laid first to
            // show between them.
            painter.fillRect(area, QBrush(QColor(168, 168, 168), Qt::BDiagPattern));
            painter.setPen(QPen(QColor(128, 128, 128), 0));
            painter.drawRect(edge);
        }
        if (mark.outline.isValid()) {
            painter.setPen(QPen(mark.outline, 0, Qt::DashLine));
            // Without this, drawRect would also fill the rectangle with whatever brush the painter
            // holds and cover the item.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(edge);
        }
        if (!mark.label.isEmpty()) {
            // The clip lasts until the restore at the end of this mark. It is needed even for
            // shortened text: in an area 74 wide the text may take 70, and the tag, with its
            // padding of 4 and offset of 1, can end at 75.
            painter.setClipRect(area, Qt::IntersectClip);
            painter.setFont(font);
            // The 4 pixels are the tag's padding, 2 on each side, which the adjusted rectangle in
            // drawText takes off again.
            const QString shown = metrics.elidedText(mark.label, Qt::ElideRight, area.width() - 4);
            const QRectF tag(area.topLeft() + QPointF(1, 1),
                             QSizeF(metrics.horizontalAdvance(shown) + 4, metrics.height() + 4));
            painter.fillRect(tag, Qt::white);
            painter.setPen(QColor(40, 40, 40));
            painter.drawText(tag.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
        painter.restore();
    }
}

// Builds the template, the memory context and the marks once, then times the design view and the
// peer one after the other on the same context in every iteration.
void DesignViewRedraw(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    const ComPtr<IImageItems> design = templateOf(int(state.range(0)));
    if (!design)
        return state.SkipWithError("the template could not be built");
    const ComPtr<IImage> page = as<IImage>(design);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    dc.SelectObject(&bitmap);
    DrawingRecord record;
    const RECT rect{0, 0, kWidth, kHeight};
    // The target frame covers the device rectangle exactly, at the size templateOf laid its cells
    // out for, so the cell positions above are also the device positions.
    const hvzImage::THvzFrame target{0, kWidth / 2.0, kHeight / 2.0, kWidth, kHeight, 0};
    record.context.deviceRect = rect;
    record.context.frame = target;
    hvzImage::SetFrameMapping(record.context.mapping, target, rect);
    record.rect = rect;
    // Made before the loop, so neither the parse nor the reading of labels is charged to the peer.
    const std::vector<Mark> marks = marksOf(design, record, target);
    if (marks.empty())
        return state.SkipWithError("the parse gave no marks");
    // Called before each timed draw and outside its clock, so both sides start from a white
    // surface and the peer doesn't paint over the view's result.
    const auto clear = [&] { dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255)); };
    if (page->Draw(dc.GetSafeHdc(), &record, &target, nullptr, kDesignView) != S_OK ||
        page->Draw(dc.GetSafeHdc(), &record, &target, nullptr, 0) != S_OK)
        return state.SkipWithError("the template could not be drawn");

    double view = 0, peer = 0;
    for (auto _ : state) {
        clear();
        auto start = bench::Clock::now();
        if (page->Draw(dc.GetSafeHdc(), &record, &target, nullptr, kDesignView) != S_OK)
            return state.SkipWithError("the design view failed");
        const double viewed = bench::Seconds(start);
        view += viewed;
        // Only the design view is the reported time; the peer shows up in the ratio alone.
        state.SetIterationTime(viewed);

        clear();
        start = bench::Clock::now();
        if (page->Draw(dc.GetSafeHdc(), &record, &target, nullptr, 0) != S_OK)
            return state.SkipWithError("the output draw failed");
        QPainter *painter = GetDCPainter(dc.GetSafeHdc());
        // Saved and restored around the marks so that the context's painter goes into the next
        // iteration's draw with its state unchanged.
        painter->save();
        paintMarks(*painter, marks);
        painter->restore();
        peer += bench::Seconds(start);
    }
    // Both sums cover the same iterations, so 12 ms for the view against 10 ms for the peer gives
    // 1.2.
    state.counters["view_vs_peer"] = view / peer;
    state.counters["marks"] = double(marks.size());
}
// The iteration count is fixed at ten for every size, so each ratio rests on ten draws of either
// side.
BENCHMARK(DesignViewRedraw)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
