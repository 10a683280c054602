/*
 * Pins down the identification objects of an order item: signature, display text, type number and
 * cloning. Fixed cases cover single values and the text layout, whose separators depend on the
 * kind and on which fields are filled. The last test builds objects from JSON, hands the same JSON
 * to a Python script and compares signatures by position, so both lists must stay in one order. An
 * object without data has an empty signature and text but keeps its type.
 */
#include "model/orders/orderidentification.h"
#include "tests/model/orders/ordertesting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The expected strings are literals, so a change to the hashed layout fails here even if the code
// still agrees with itself.
TEST(OrderIdentification, SignaturesOfOneField)
{
    struct Case {
        const char *what;
        std::shared_ptr<COrderItemIdentifiyObject> object;
        const char *signature;
    } cases[] = {
        {"subject with last name abc", std::make_shared<COrderItemIdentifiySubject>("abc", "", "", "", ""),
         "iWy7vbl8cbXctPSBjKFHxA"},
        {"folder with name abc", std::make_shared<COrderItemIdentifiyFolder>("abc", "", "", ""),
         "_YDyHv_zqUVQftwIsK6yJQ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.object->GetSignature(), c.signature);
        EXPECT_TRUE(c.object->HasData());
    }
}

TEST(OrderIdentification, WithoutDataEverythingIsEmpty)
{
    // The type does not depend on the contents: a subject with five empty fields still reports 2.
    const COrderItemIdentifiySubject subject("", "", "", "", "");
    EXPECT_FALSE(subject.HasData());
    EXPECT_EQ(subject.GetSignature(), "");
    EXPECT_EQ(subject.GetText(), "");
    EXPECT_EQ(subject.GetType(), 2);
    const COrderItemIdentifiyNone &none = COrderItemIdentifiyNone::Instance();
    EXPECT_EQ(none.GetType(), 0);
    EXPECT_FALSE(none.HasData());
    EXPECT_EQ(none.GetSignature(), "");
    EXPECT_EQ(none.GetText(), "");
    EXPECT_EQ(none.Clone()->GetType(), 0);
    // Instance returns a reference to an existing object, whereas Clone must make a separate one
    // that its caller owns.
    EXPECT_NE(none.Clone().get(), &none);
}

TEST(OrderIdentification, DisplayTexts)
{
    // Last and first name join with a comma; then come the id in round, the folder in square and
    // the extra text in curly brackets. An empty field drops its brackets too, so "Beta" and "x"
    // alone give "Beta {x}". A family has a dash in place of the comma, and a folder name keeps
    // its comma even when nothing follows. The "%1%2" case guards against chained QString::arg
    // calls, which would fill markers found inside a value already inserted.
    struct Case {
        const char *what;
        std::shared_ptr<COrderItemIdentifiyObject> object;
        const char *text;
    } cases[] = {
        {"subject", std::make_shared<COrderItemIdentifiySubject>("Alpha", "Beta", "12", "5B", ""),
         "Alpha, Beta (12) [5B]"},
        {"subject with first name alone", std::make_shared<COrderItemIdentifiySubject>("", "Beta", "", "", "x"),
         "Beta {x}"},
        {"family", std::make_shared<COrderItemIdentifiyFamily>("Alpha", "Gamma, Delta", "", "", ""),
         "Alpha - Gamma, Delta"},
        {"family with every field", std::make_shared<COrderItemIdentifiyFamily>("A", "B", "C", "D", "E"),
         "A - B (C) [D] {E}"},
        {"folder", std::make_shared<COrderItemIdentifiyFolder>("5B", "", "", "x"), "5B, {x}"},
        {"folder in a folder", std::make_shared<COrderItemIdentifiyFolder>("", "7", "Year 5", ""), "(7) [Year 5]"},
        {"a value holding a pattern marker", std::make_shared<COrderItemIdentifiyFolder>("%1%2", "", "", ""), "%1%2,"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.object->GetText(), c.text);
    }
}

TEST(OrderIdentification, FolderFeedsExtraBeforeFolder)
{
    // Both hold "5B" and "x", but "x" is the extra text of one and the folder of the other, so the
    // signature must depend on which field holds a value.
    const COrderItemIdentifiyFolder extra("5B", "", "", "x");
    const COrderItemIdentifiyFolder folder("5B", "", "x", "");
    EXPECT_NE(extra.GetSignature(), folder.GetSignature());
    // Equal data gives an equal signature, and the kinds have their own prefix.
    EXPECT_EQ(extra.GetSignature(), COrderItemIdentifiyFolder("5B", "", "", "x").GetSignature());
    EXPECT_NE(COrderItemIdentifiyFamily("abc", "", "", "", "").GetSignature(),
              COrderItemIdentifiyFolder("abc", "", "", "").GetSignature());
}

TEST(OrderIdentification, CloneIsIndependentAndEqual)
{
    auto original = std::make_unique<COrderItemIdentifiyFamily>("Smith", "Ann, Bob", "4", "5B", "twins");
    const std::unique_ptr<COrderItemIdentifiyObject> clone = original->Clone();
    // Taken before the reset, because the original no longer exists when the clone's signature is
    // compared.
    const CString signature = original->GetSignature();
    original.reset();
    // An ASSERT, since the reference cast below throws std::bad_cast if the clone is of another
    // class.
    ASSERT_EQ(clone->GetType(), 4);
    const auto &family = dynamic_cast<const COrderItemIdentifiyFamily &>(*clone);
    EXPECT_EQ(family.name, "Smith");
    EXPECT_EQ(family.members, "Ann, Bob");
    EXPECT_EQ(family.id, "4");
    EXPECT_EQ(family.folder, "5B");
    EXPECT_EQ(family.extra, "twins");
    EXPECT_EQ(clone->GetSignature(), signature);
}

// Python's hashlib and base64 over the layout give the same signatures for generated data: every
// subset of fields of each kind, with texts beyond 8 bits.
TEST(OrderIdentification, SignaturesMatchAnIndependentDigest)
{
    // The last value ends in a four-byte UTF-8 sequence, which becomes a surrogate pair in UTF-16.
    const CString values[] = {"Ørsted", "Zoë", "12", "5B", "x\xF0\x9F\x98\x80"};
    QJsonArray input;
    std::vector<std::unique_ptr<COrderItemIdentifiyObject>> objects;
    for (int type : {1, 2, 4}) {
        // Type 1 has four fields and the others five, which makes 16 + 32 + 32 = 80 objects.
        const int count = type == 1 ? 4 : 5;
        for (int mask = 0; mask < (1 << count); ++mask) {
            QJsonArray fields;
            // Bit f of the mask fills field f: mask 5 is binary 101 and fills fields 0 and 2 with
            // "Ørsted" and "12".
            for (int f = 0; f < count; ++f)
                fields.append(mask & (1 << f) ? values[f].qstring() : QString());
            const QJsonObject json{{"type", type}, {"fields", fields}};
            input.append(json);
            objects.push_back(IdentificationFromJson(json)->Clone());
        }
    }
    // The whole batch goes through one run of the script, not one run per object.
    const QJsonArray expected =
        QJsonDocument::fromJson(RunOrderScript(OrderRecordsScript(), {"signatures"}, QJsonDocument(input).toJson()))
            .array();
    ASSERT_EQ(expected.size(), int(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(QJsonDocument(input[int(i)].toObject()).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(objects[i]->GetSignature().qstring(), expected[int(i)].toString());
        // 16 bytes take 22 base64 characters without padding (128 bits at 6 each, rounded up).
        // Mask 0 leaves an object without data, whose signature has length 0.
        EXPECT_EQ(objects[i]->GetSignature().GetLength(), objects[i]->HasData() ? 22 : 0);
    }
}

} // namespace
