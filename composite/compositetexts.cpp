// CCompositePage: the block-text measure, the featured and unfeatured name texts of a composition
// and the same-size pass over the subjects' name texts.
#include "composite/compositepage.h"

#include "composite/compositepageparts.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/bstr.h"
#include "platform/graphics/dc.h"
#include "render/devices/componentcalls.h"
#include "render/composition/compositionfill.h"
#include "render/devices/frameunits.h"
#include "render/composition/parsedparts.h"
#include "render/devices/renderitems.h"
#include "templates/designsizes.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace hvzImage;
using rendercalls::QueryOptional;
using rendercalls::QueryRequired;
using rendercalls::Required;

namespace {

constexpr int kNoBlockDesignMeasureLine = 2842;
constexpr int kNoBlockDesignUnfeaturedLine = 2946;
constexpr int kNoUnfeaturedLayoutLine = 2951;
constexpr int kNoBlockDesignFeaturedLine = 3007;
constexpr int kNoFeaturedLayoutLine = 3056;
constexpr INT32 kSecondArrangement = 1;
constexpr WCHAR kCarriageReturn = 13;
// The scale the name texts are laid out at when their height is set.
constexpr double kNameTextScale = 0.85;
// Layout-word bit: the subjects' name texts take one common size.
constexpr WORD kSameSizeText = 0x1000;
// The device rectangle a text frame is measured on: its longer side this many pixels.
constexpr double kMeasureSide = 100000;

ComPtr<ITextLayout> layoutCopy(ITextItem &text, int line)
{
    ComPtr<IImage> copy;
    ComCheck(QueryRequired<IImage>(ComPtr<ITextItem>(&text))->Clone(copy.put()));
    const ComPtr<ITextLayout> layout = QueryOptional<ITextLayout>(copy);
    if (!layout)
        throw CMyException(E_NOINTERFACE, "E_NOINTERFACE", kCompositeSource, line);
    return layout;
}

// The height of the name texts: the chosen arrangement's first cell height times the measure.
SizeMeasure textHeight(const CArrangement::PLACEMENT &first, double measure)
{
    return {first.cellSize.units, first.cellSize.h * measure};
}

// The largest character height of a text item's runs, divided by its height in lines with automatic
// height; 0 without measured runs.
double textMeasure(const ComPtr<IImage> &item, const ComPtr<ITextLayout> &layout)
{
    const ComPtr<ITextItem> text = QueryRequired<ITextItem>(item);
    LONG length = 0;
    ComCheck(text->GetTextLength(&length));
    Bstr characters;
    ComCheck(text->GetText(0, length, characters.put()));
    const CString content = BstrToCString(characters.get());
    BOOL automatic = FALSE;
    if (const ComPtr<ITextItem2> fit = QueryOptional<ITextItem2>(item))
        ComCheck(fit->GetFitToFrame(&automatic));

    ComPtr<IRichTextRunEnum> runs;
    ComCheck(layout->EnumRuns(0, length, -1, runs.put()));
    double largest = 0, sum = 0;
    TextRunSpan run{};
    ULONG fetched = 0;
    while (Required(runs).Next(1, &run, &fetched) == S_OK && fetched == 1) {
        if (run.length == 1 || run.start >= content.GetLength() || content[run.start] == kCarriageReturn)
            continue;
        int lines = 1;
        for (LONG k = run.start; k < run.start + run.length && k < content.GetLength(); ++k)
            lines += content[k] == kCarriageReturn;
        CharFormat96 format;
        format.mask = CharFormat96::MaskSize;
        ComCheck(text->GetCharFormat(run.start, 1, &format));
        largest = std::max(largest, format.fontSize);
        if (automatic)
            sum += lines * format.fontSize;
    }
    if (largest == 0)
        return 0;
    return automatic ? largest / sum : largest;
}

// The subjects by the counter and group of their cells, in one table probed in place: a build asks
// it once for every cell.
class CellTable {
public:
    explicit CellTable(const std::map<IdKey, CCompositePage::PlacedSubject, IdLess> &placed)
    {
        size_t size = kFirstSize;
        while (size < 2 * placed.size())
            size *= 2;
        m_slots.resize(size);
        for (const auto &[subject, cell] : placed) {
            Slot &slot = m_slots[probe(keyOf(cell.counter, cell.group))];
            slot = {keyOf(cell.counter, cell.group), &subject.id()};
        }
    }
    // The last subject placed in the cell; null when none is.
    const CString *Find(INT32 counter, INT32 group) const { return m_slots[probe(keyOf(counter, group))].subject; }

private:
    struct Slot {
        uint64_t key = 0;
        const CString *subject = nullptr;
    };
    static constexpr size_t kFirstSize = 16;
    // 2^64 divided by the golden ratio: a multiplication that spreads neighbouring counters.
    static constexpr uint64_t kSpread = 0x9E3779B97F4A7C15ull;
    static uint64_t keyOf(INT32 counter, INT32 group) { return (uint64_t(uint32_t(group)) << 32) | uint32_t(counter); }
    // The slot holding the key, or the empty slot where it goes: at most half the slots are used.
    size_t probe(uint64_t key) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t at = size_t((key * kSpread) >> 32) & mask;
        while (m_slots[at].subject && m_slots[at].key != key)
            at = (at + 1) & mask;
        return at;
    }
    std::vector<Slot> m_slots;
};

} // namespace

double CCompositePage::MeasureBlockText()
{
    const ComPtr<IImage> picture = GetBlockDesign(false);
    if (!picture)
        throw CMyException(E_FAIL, "E_FAIL", kCompositeSource, kNoBlockDesignMeasureLine);
    PageSize size;
    ComCheck(picture->GetSize(&size));
    const THvzFrame design{size.units, size.width * 0.5, size.height * 0.5, size.width, size.height, size.rotation};
    const ComPtr<IImageRender> parts = CreateImageRenderItem(picture.get(), kWholeDesign);
    double result = 0;
    LONG count = 0;
    for (LONG i = 0; ComCheck(parts->GetCount(&count)), i < count; ++i) {
        ComPtr<IImageParseItem> part;
        ComCheck(parts->Item(Variant(int32_t(i)), part.put()));
        ComPtr<IImage> item;
        ComCheck(Required(part).GetImage(item.put()));
        const ComPtr<ITextLayout> layout = QueryOptional<ITextLayout>(item);
        if (!layout)
            continue;
        const double measure = textMeasure(item, layout);
        if (measure == 0)
            continue;
        THvzFrame frame;
        ComCheck(part->GetFrame(&frame));
        const THvzSize mapped = MapSizeIntoParent(design, {frame.units, frame.w, frame.h, frame.rotation});
        result = std::max(result, mapped.h / size.height * measure);
    }
    return result;
}

CCompositePage::ARRANGEMENT &CCompositePage::chosenArrangement(INT32 choice)
{
    return choice == kSecondArrangement ? m_secondArrangement : m_mainArrangement;
}

void CCompositePage::FillUnfeaturedTexts(CompositionState &state, INT32 choice, const NamePositions *positions)
{
    const std::vector<ARRANGEMENT::PLACEMENT> &placements = chosenArrangement(choice).Placements();
    if (placements.empty())
        return;
    const double measure = MeasureBlockText();
    const ComPtr<IImage> block = GetBlockDesign(false);
    if (!block)
        throw CMyException(E_FAIL, "E_FAIL", kCompositeSource, kNoBlockDesignUnfeaturedLine);
    if (measure == 0)
        return;
    const ComPtr<ITextLayout> layout =
        layoutCopy(Required(GetUnfeaturedTextItem(block.get())), kNoUnfeaturedLayoutLine);
    const ComPtr<IImage> text = QueryRequired<IImage>(layout);
    const SizeMeasure height = textHeight(placements.front(), measure);
    ComCheck(layout->SetAutoHeight(FALSE));
    ComCheck(layout->SetHeight(&height));
    ComCheck(layout->SetParameterA(kNameTextScale));
    const std::vector<CString> noRowNames;
    {
        CMultipleItemsInfoSource source(this, &m_unfeatured, &noRowNames);
        RenderComposition(text.get(), &source, state.mode == kPrintMode, 0);
    }
    // After the fill, which gives what it fills an identity of its own: the name texts are known by
    // the subjects they list.
    identifyHolder(text.get(), "unfeatured", {}, m_unfeatured);
    for (INT32 t = 0; t < state.unfeaturedCount; ++t)
        ComCheck(Required(state.composition)
                     .Replace(NamedItemKey(CString(QStringLiteral("unfeatured/%1").arg(t)), positions), text.get()));
}

std::vector<CString> CCompositePage::FeaturedSubjectList(const CompositionState &state, INT32 &rows)
{
    // Each subject by the counter and group that name its cell: a name read back costs less than one
    // written and hashed per subject. Of subjects with one cell the last is found, as one map entry
    // per cell would keep it.
    const CellTable byCell(state.placedSubjects);
    const auto subjectOf = [&](const CString &name) {
        INT32 counter = 0, group = 0;
        if (!ReadBlockCellName(name, counter, group))
            return CString();
        const CString *subject = byCell.Find(counter, group);
        return subject ? *subject : CString();
    };
    std::vector<CString> list;
    list.reserve(2 * state.cells.size());
    rows = 0;
    double previous = -1.0;
    for (const auto &[position, name] : state.cells) {
        const double centreY = std::get<0>(position);
        if (centreY != previous) {
            if (previous != -1.0)
                list.emplace_back();
            ++rows;
        }
        list.push_back(subjectOf(name));
        previous = centreY;
    }
    return list;
}

void CCompositePage::FillFeaturedTexts(CompositionState &state, INT32 choice, const NamePositions *positions)
{
    const std::vector<ARRANGEMENT::PLACEMENT> &placements = chosenArrangement(choice).Placements();
    if (placements.empty())
        return;
    const double measure = MeasureBlockText();
    const ComPtr<IImage> block = GetBlockDesign(false);
    if (!block)
        throw CMyException(E_FAIL, "E_FAIL", kCompositeSource, kNoBlockDesignFeaturedLine);
    const ComPtr<ITextItem> featuredText = GetFeaturedTextItem(block.get());
    INT32 rows = 0;
    const std::vector<CString> subjects = FeaturedSubjectList(state, rows);
    for (INT32 u = 0; u < state.featuredCount; ++u) {
        const ComPtr<ITextLayout> layout = layoutCopy(Required(featuredText), kNoFeaturedLayoutLine);
        const ComPtr<IImage> text = QueryRequired<IImage>(layout);
        if (measure == 0) {
            ComCheck(layout->SetAutoHeight(TRUE));
        } else {
            const SizeMeasure height = textHeight(placements.front(), measure);
            ComCheck(layout->SetAutoHeight(FALSE));
            ComCheck(layout->SetHeight(&height));
            ComCheck(layout->SetParameterA(kNameTextScale));
        }
        const CString name = MakeFeaturedName(u);
        const RowNamesSettings settings = state.rowNaming[name];
        std::vector<CString> labels;
        if (rows > 0)
            for (const QString &caption : RowNames(settings).MakeRowNames(rows))
                labels.emplace_back(caption + settings.Delimiter);
        {
            CMultipleItemsInfoSource source(this, &subjects, &labels);
            RenderComposition(text.get(), &source, state.mode == kPrintMode, 0);
        }
        identifyHolder(text.get(), "featured", {}, m_featured, u);
        ComCheck(Required(state.composition).Replace(NamedItemKey(name, positions), text.get()));
    }
}

void CCompositePage::EqualizeTextSizes(CompositionState &state, INT32 choice)
{
    if (!(m_layoutFlags & kSameSizeText) || chosenArrangement(choice).Placements().empty() ||
        state.subjectHolders.empty())
        return;
    // A name text of a block picture: its position in the picture's parse, its item, and the positions
    // that hold it (kept for the first picture only).
    struct TextPart {
        LONG index;
        ComPtr<IImage> item;
        std::vector<LONG> path;
    };
    // The name texts of a block picture. With `samePlaces`, their positions too, and false there when
    // copies of the picture may not hold them alike: a text shown through another item, or a labeled
    // item or page area whose fill may show more parts.
    const auto textsOf = [](IImage *picture, bool *samePlaces) {
        std::vector<TextPart> texts;
        const ComPtr<IUnknown> root = QueryRequired<IUnknown>(ComPtr<IImage>(picture));
        const ComPtr<IImageRender> parts = CreateImageRenderItem(picture, kWholeDesign);
        LONG count = 0;
        for (LONG i = 0; ComCheck(parts->GetCount(&count)), i < count; ++i) {
            ComPtr<IImageParseItem> part;
            ComCheck(parts->Item(Variant(int32_t(i)), part.put()));
            ComPtr<IImage> item;
            ComCheck(Required(part).GetImage(item.put()));
            if (samePlaces && (QueryOptional<ILabeledImageItem>(item) || QueryOptional<IPageAreaItem>(item)))
                *samePlaces = false;
            if (!QueryOptional<ITextFit>(item))
                continue;
            TextPart text{i, item, {}};
            if (samePlaces && *samePlaces)
                *samePlaces = PartPath(part, root.get(), text.path);
            texts.push_back(std::move(text));
        }
        return texts;
    };
    struct Reference {
        LONG index;
        THvzFrame frame;
        RECT rect;
        THvzFrameMapping mapping = kNeverSetFrameMapping;
    };
    std::map<LONG, Reference> references;
    IImage *first = state.subjectHolders.begin()->second.block.get();
    const ComPtr<IImageItems> firstItems = QueryRequired<IImageItems>(ComPtr<IImage>(first));
    bool samePlaces = true;
    const std::vector<TextPart> firstTexts = textsOf(first, &samePlaces);
    for (const TextPart &text : firstTexts) {
        THvzFrame frame;
        ComCheck(firstItems->GetItemFrame(Variant(QueryRequired<IUnknown>(text.item).get()), &frame));
        if (frame.w == 0 || frame.h == 0)
            continue;
        const double s = std::min(kMeasureSide / frame.w, kMeasureSide / frame.h);
        Reference &reference = references[text.index];
        reference = {text.index, frame, RECT{0, 0, LONG(std::trunc(s * frame.w)), LONG(std::trunc(s * frame.h))}};
        // The frame is measured unrotated: a turned one throws IllegalMappingParameter.
        SetFrameMapping(reference.mapping, frame, reference.rect);
    }
    // Another subject's texts: at the first one's positions when its copies hold them alike, else
    // from the picture's own parse.
    const auto textsOfCopy = [&](IImage *picture) {
        if (picture == first)
            return firstTexts;
        if (!samePlaces)
            return textsOf(picture, nullptr);
        std::vector<TextPart> texts;
        texts.reserve(firstTexts.size());
        for (const TextPart &text : firstTexts) {
            ComPtr<IImageItems> container;
            texts.push_back({text.index, ItemAtPath(picture, text.path, container), {}});
        }
        return texts;
    };

    // A memory context of the screen measures: the measure does not depend on its resolution.
    const std::unique_ptr<std::remove_pointer_t<HDC>, BOOL (*)(HDC)> context(CreateCompatibleDC(nullptr), DeleteDC);
    // Each subject's name texts with their reference, parsed once for the measure and the sizes.
    std::vector<std::pair<const Reference *, ComPtr<ITextFit>>> texts;
    std::map<LONG, double> smallest;
    for (const auto &[subject, record] : state.subjectHolders)
        for (const TextPart &text : textsOfCopy(record.block.get())) {
            const auto reference = references.find(text.index);
            if (reference == references.end())
                continue;
            const ComPtr<ITextFit> fit = QueryRequired<ITextFit>(text.item);
            texts.emplace_back(&reference->second, fit);
            const Reference &kept = reference->second;
            double size = 0;
            if (FAILED(fit->MeasureFit(context.get(), &kept.mapping, &kept.frame, &kept.rect, 0, &size)))
                continue;
            double &least = smallest[text.index];
            least = least == 0 ? size : std::min(least, size);
        }
    if (smallest.empty())
        return;
    for (const auto &[reference, fit] : texts) {
        const auto least = smallest.find(reference->index);
        const double size = least == smallest.end() ? 0 : least->second;
        const SizeMeasure relative{kRelativeUnits, size / double(reference->rect.bottom)};
        ComCheck(fit->SetTextSize(&relative));
        ComCheck(fit->SetParameterA(0));
        ComCheck(fit->SetParameterB(0.0));
    }
}
