#pragma once
// The fixture of the text-item tests: items made as the callers make them, formats built field by
// field, and the item's runs read back through its own enumerators as "start:effects" text.
#include "imagingtest.h"

#include "imaging/include/hvz/textitem.h"
#include "platform/com/comclasses.h"

#include <QString>
#include <QStringList>

class TextTest : public ImagingTest {
public:
    // CoCreateInstance for IUnknown, OleRun, then ITextItem (as CreateTextItem does).
    static ComPtr<ITextItem> newItem()
    {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(CoCreateInstance(CLSID_TextItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                   reinterpret_cast<void **>(unknown.put())),
                  S_OK);
        EXPECT_EQ(OleRun(unknown.get()), S_OK);
        ComPtr<ITextItem> item;
        EXPECT_EQ(unknown.query(item), S_OK);
        return item;
    }
    // A new item holding text.
    static ComPtr<ITextItem> itemWith(const QString &text)
    {
        ComPtr<ITextItem> item = newItem();
        EXPECT_EQ(item->SetText(wide(text), text.size()), S_OK);
        return item;
    }
    template <class I> static ComPtr<I> as(const ComPtr<ITextItem> &item)
    {
        ComPtr<I> result;
        EXPECT_EQ(item.query(result), S_OK);
        return result;
    }
    static LPCWSTR wide(const QString &text) { return reinterpret_cast<LPCWSTR>(text.utf16()); }

    // A format carrying only the effect bits of mask, set as in effects.
    static CharFormat96 effects(uint32_t mask, uint32_t effects)
    {
        CharFormat96 f;
        f.mask = mask;
        f.effects = effects;
        return f;
    }
    static CharFormat96 bold(bool on = true)
    {
        return effects(CharFormat96::MaskBold, on ? CharFormat96::EffectBold : 0);
    }
    static CharFormat96 italic(bool on = true)
    {
        return effects(CharFormat96::MaskItalic, on ? CharFormat96::EffectItalic : 0);
    }
    static CharFormat96 withFace(const QString &face)
    {
        CharFormat96 f;
        f.mask = CharFormat96::MaskFace;
        std::copy(face.utf16(), face.utf16() + std::min(face.size(), 32), f.face);
        return f;
    }
    static CharFormat96 withSize(double size)
    {
        CharFormat96 f;
        f.mask = CharFormat96::MaskSize;
        f.fontSize = size;
        return f;
    }
    // The format of the range, all fields asked for.
    static CharFormat96 formatOf(const ComPtr<ITextItem> &item, LONG start, LONG count, uint32_t mask = 0xFFFFFFFF)
    {
        CharFormat96 f;
        f.mask = mask;
        EXPECT_EQ(item->GetCharFormat(start, count, &f), S_OK);
        return f;
    }

    static QString text(const ComPtr<ITextItem> &item, LONG start = 0, LONG count = -1)
    {
        BSTR value = nullptr;
        EXPECT_EQ(item->GetText(start, count, &value), S_OK);
        const QString out = BstrToQString(value);
        SysFreeString(value);
        return out;
    }
    static LONG length(const ComPtr<ITextItem> &item)
    {
        LONG n = -1;
        EXPECT_EQ(item->GetTextLength(&n), S_OK);
        return n;
    }

    // The runs of the whole text as "start:BIUS" (the effects each run has), joined by blanks; every
    // run must also span up to the next one.
    static QString runs(const ComPtr<ITextItem> &item)
    {
        ComPtr<IRichTextRunEnum> e;
        EXPECT_EQ(as<IRichText>(item)->EnumRuns(0, -1, -1, e.put()), S_OK);
        QStringList out;
        TextRunSpan run{};
        LONG expected = 0;
        while (e->Next(1, &run, nullptr) == S_OK) {
            EXPECT_EQ(run.start, expected) << "runs leave a gap";
            expected = run.start + run.length;
            const uint32_t fx = formatOf(item, run.start, 1).effects;
            QString flags;
            const char letters[] = "BIUS";
            for (int b = 0; b < 4; ++b) {
                if (fx & (1u << b))
                    flags += letters[b];
            }
            out << QString("%1:%2").arg(run.start).arg(flags);
        }
        EXPECT_EQ(expected, length(item)) << "runs stop before the end";
        return out.join(' ');
    }

    struct Editing {
        LONG caret, selStart, selEnd;
        bool operator==(const Editing &o) const
        {
            return caret == o.caret && selStart == o.selStart && selEnd == o.selEnd;
        }
    };
    static Editing editing(const ComPtr<ITextItem> &item)
    {
        Editing e{-1, -1, -1};
        EXPECT_EQ(item->GetCaret(&e.caret), S_OK);
        EXPECT_EQ(item->GetSelStart(&e.selStart), S_OK);
        EXPECT_EQ(item->GetSelEnd(&e.selEnd), S_OK);
        return e;
    }
};

inline std::ostream &operator<<(std::ostream &out, const TextTest::Editing &e)
{
    return out << "caret " << e.caret << ", selection " << e.selStart << " to " << e.selEnd;
}
