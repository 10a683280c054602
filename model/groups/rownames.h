#pragma once
// Row naming: the rules that turn a number of rows of a group photograph into their captions, the
// holder of those rules, and the holder that keeps them as properties of a design's image item.
#include "imaging/include/hvz/image.h"
#include "platform/com/unknown.h"

#include <QString>
#include <QStringList>

#include <optional>

struct RowNamesSettings {
    enum NamingStyle { CardinalNumbers = 0, CardinalWords = 1, OrdinalNumbers = 2, OrdinalWords = 3 };
    enum NumberingOrder { BackToFront = 0, FrontToBack = 1 };

    bool On = true;
    int Naming = CardinalNumbers; // any other value counts as CardinalNumbers
    int Order = BackToFront;      // any other value counts as BackToFront
    bool BackNameOn = false;
    QString BackName;
    bool FrontNameOn = false;
    QString FrontName;
    bool Override1On = false;
    QString Override1Single;
    bool Override3On = false;
    QString Override3Middle;
    QString ReplaceRow; // replaces the word "Row" in every caption
    QString Prepend;
    QString Append;
    QString Delimiter; // between a caption and its names where a page writes both; not used here
};

// One field of the rules under its stored name: a flag, a number or a text.
struct RowNamesField {
    const char16_t *name;
    bool RowNamesSettings::*flag = nullptr;
    int RowNamesSettings::*number = nullptr;
    QString RowNamesSettings::*text = nullptr;
};
// The fields in record order, "On" to "Delimiter".
extern const RowNamesField kRowNamesFields[15];

// Holds one set of rules in memory; the kinds derived from it keep them elsewhere.
class RowNames {
public:
    explicit RowNames(const RowNamesSettings &settings = {}) : m_settings(settings) {}
    virtual ~RowNames() = default;

    virtual RowNamesSettings Read() { return m_settings; }
    virtual void Write(const RowNamesSettings &settings) { m_settings = settings; }

    // One caption per row from the back row to the front row, by the rules Read gives; none when
    // they are off. `count` is at least 1.
    QStringList MakeRowNames(int count);

private:
    RowNamesSettings m_settings;
};

// The rules as properties of an image item of a design ("On", "Naming" ... "Delimiter"), read once
// and then served from a cache that writes keep equal. Failures of the item raise its COM error.
class ImageRowNames : public RowNames {
public:
    explicit ImageRowNames(IImage *item) : m_item(item) {}

    RowNamesSettings Read() override;
    void Write(const RowNamesSettings &settings) override;

private:
    ComPtr<IImage> m_item;
    std::optional<RowNamesSettings> m_cache;
};
