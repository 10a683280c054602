/*
 * Turns vectors of spans into a COM enumerator and builds those vectors from run starts or label
 * ranges. One object serves both enumerator interfaces from the same list and cursor, so reading
 * through either moves the other on too.
 */
#include "imaging/src/text/textspans.h"

#include "imaging/src/core/object.h"

namespace imaging {

namespace {

// The runs or the format-change positions of a range, read when asked and handed out in turn.
class TextSpans final : public ComObject<IRichTextRunEnum, IEnumTextPositions> {
public:
    explicit TextSpans(std::vector<TextRunSpan> spans) : m_spans(std::move(spans)) {}

    HRESULT Next(ULONG count, TextRunSpan *runs, ULONG *fetched) override
    {
        return next(count, runs, fetched, [](const TextRunSpan &s) { return s; });
    }
    HRESULT Next(ULONG count, LONG *positions, ULONG *fetched) override
    {
        return next(count, positions, fetched, [](const TextRunSpan &s) { return s.start; });
    }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }

private:
    template <class T, class Take> HRESULT next(ULONG count, T *out, ULONG *fetched, Take take)
    {
        if (!out && count > 0)
            return E_POINTER;
        // Handing out fewer than asked is S_FALSE, not an error: with three spans, two calls for 2
        // give 2 with S_OK, then 1 with S_FALSE.
        ULONG n = 0;
        for (; n < count && m_next < m_spans.size(); ++n)
            out[n] = take(m_spans[m_next++]);
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }

    std::vector<TextRunSpan> m_spans;
    size_t m_next = 0;
};

} // namespace

HRESULT handOut(std::vector<TextRunSpan> spans, REFIID iid, void **out)
{
    // QueryInterface gives the caller its own reference; the ComPtr's ends with the statement, so
    // an unsupported iid leaves no object behind.
    return ComPtr<TextSpans>(new TextSpans(std::move(spans)))->QueryInterface(iid, out);
}

std::vector<TextRunSpan> runSpans(const std::vector<int> &starts, int end)
{
    // Starts {0, 4, 9} with end 12 give lengths 4, 5 and 3; no starts give no spans.
    std::vector<TextRunSpan> spans;
    for (size_t i = 0; i < starts.size(); ++i) {
        const int next = i + 1 < starts.size() ? starts[i + 1] : end;
        spans.push_back(TextRunSpan{starts[i], next - starts[i]});
    }
    return spans;
}

std::vector<TextRunSpan> labelSpans(const TextLabels &labels, const QString &label)
{
    std::vector<TextRunSpan> spans;
    for (const LabelSpan &span : labels.rangesOf(label))
        spans.push_back(TextRunSpan{span.start, span.length});
    return spans;
}

} // namespace imaging
