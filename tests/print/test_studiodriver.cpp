/*
 * Checks the escape packets that the Studio driver functions send to a printer and how they read
 * its replies. The fixture adds a fake printer "Studio" with canned answers keyed by escape code,
 * and the backend records what goes out. The tests open a CDC on that name, call the functions,
 * and compare their results or the recorded bytes, in the order sent, with packets that Python
 * packs independently. A test that needs another reply changes the fake printer's answers before
 * it makes the call.
 */
#include "print/outputs/studiodriver.h"

#include "platform/graphics/dc.h"
#include "tests/foundation/python.h"
#include "tests/print/printtesting.h"

#include <QtEndian>

namespace {

QByteArray bytesOfArray(const std::array<BYTE, 16> &value)
{
    return QByteArray(reinterpret_cast<const char *>(value.data()), int(value.size()));
}

QByteArray driverCapabilities(DWORD direction1, DWORD direction2)
{
    // The two directions sit at offsets 8 and 12, and the filler makes a read at a wrong offset
    // show: it would give 0x55555555 instead of 3 or 0.
    QByteArray answer(16, '\x55');
    qToLittleEndian<quint32>(direction1, answer.data() + 8);
    qToLittleEndian<quint32>(direction2, answer.data() + 12);
    return answer;
}

class StudioDriverTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        FakePrinter studio = photo();
        // Each answer pairs the escape's return value with the bytes it hands back. A positive
        // value counts as success, 0 as refused and a negative one as failed, whatever the bytes
        // say.
        studio.escapeAnswers = {{kStudioRecognise, {1, bytesOfArray(kStudioDriverAnswer)}},
                                {kStudioCapabilities, {1, driverCapabilities(3, 0)}},
                                {kStudioCutPositions, {1, {}}},
                                {kStudioBackprintQuery, {1, QByteArray(4, '\1')}},
                                {kStudioBackprintText, {1, {}}}};
        backend.printers["Studio"] = studio;
    }

    std::vector<QByteArray> sent() const
    {
        std::vector<QByteArray> packets;
        for (const auto &escape : backend.escapes)
            packets.push_back(escape.second);
        return packets;
    }
};

} // namespace

TEST_F(StudioDriverTest, PacketsAsTheTableGivesThem)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateDC("Studio", nullptr));
    EXPECT_TRUE(IsStudioPrinterDriver(dc));
    const std::optional<StudioCutCapabilities> cuts = GetStudioCutCapabilities(dc);
    ASSERT_TRUE(cuts);
    EXPECT_EQ(cuts->direction1, 3u);
    EXPECT_EQ(cuts->direction2, 0u);
    // Two and one match the three positions that follow. The last position is the largest 32-bit
    // value, so a signed or clamped conversion would change the packet.
    EXPECT_TRUE(SendStudioCutPositions(dc, 2, 1, {101600, 203200, 4294967295u}));
    EXPECT_TRUE(SendStudioCutPositions(dc, 0, 0, {}));
    EXPECT_FALSE(SendStudioCutPositions(dc, 2, 0, {1})) << "counts that do not match the positions send nothing";
    EXPECT_TRUE(SendStudioBackprint(dc, CString(u"Caf\u00e9 \u20ac5")));

    const QByteArray expected = RunPython(QStringLiteral(R"(
import struct, sys
ident = bytes.fromhex(sys.stdin.read().strip())
packets = [
    struct.pack('<I', 0) + ident,
    struct.pack('<I', 64) + ident + struct.pack('<I', 1),
    struct.pack('<I', 65) + ident + struct.pack('<6I', 1, 2, 1, 101600, 203200, 4294967295) + struct.pack('<I', 0),
    struct.pack('<I', 65) + ident + struct.pack('<3I', 1, 0, 0) + struct.pack('<I', 0),
    struct.pack('<I', 48) + ident,
    struct.pack('<I', 49) + ident + 'Caf\u00e9 \u20ac5'.encode('cp1252') + b'\0',
]
print(' '.join(p.hex() for p in packets))
)"),
                                          bytesOfArray(kStudioDriverId).toHex());
    QStringList packets;
    for (const QByteArray &packet : sent())
        packets << QString::fromLatin1(packet.toHex());
    EXPECT_EQ(packets.join(' ').toStdString(), expected.trimmed().toStdString());
    // Code 4, identifier 16, three numbers 12 and the closing zero 4 make 36 bytes, plus 4 for
    // each of the three positions: 48.
    EXPECT_EQ(sent()[2].size(), 36 + 4 * 3);
    // Code 4, identifier 16 and the final NUL make 21. The text adds 7, as cp1252 holds both the
    // accented letter and the euro sign in one byte.
    EXPECT_EQ(sent()[5].size(), 21 + 7);
}

TEST_F(StudioDriverTest, OnlyTheRightAnswerRecognisesTheDriver)
{
    QByteArray wrong = bytesOfArray(kStudioDriverAnswer);
    // One flipped bit in the last byte catches a comparison that stops short of all 16.
    wrong[15] = char(wrong[15] ^ 1);
    const struct {
        const char *what;
        std::pair<int, QByteArray> answer;
        bool recognised;
    } cases[] = {{"its answer", {1, bytesOfArray(kStudioDriverAnswer)}, true},
                 {"another answer", {1, wrong}, false},
                 {"its answer, refused", {0, bytesOfArray(kStudioDriverAnswer)}, false},
                 {"its answer, failed", {-1, bytesOfArray(kStudioDriverAnswer)}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        backend.printers["Studio"].escapeAnswers[kStudioRecognise] = c.answer;
        CDC dc;
        ASSERT_TRUE(dc.CreateDC("Studio", nullptr));
        EXPECT_EQ(IsStudioPrinterDriver(dc), c.recognised);
    }
    CDC photoDc;
    ASSERT_TRUE(photoDc.CreateDC("Photo", nullptr));
    EXPECT_FALSE(IsStudioPrinterDriver(photoDc)) << "a driver that does not know the escape";
    EXPECT_FALSE(GetStudioCutCapabilities(photoDc));
}

TEST_F(StudioDriverTest, ABackprintGoesOnlyAfterAPositiveAnswer)
{
    // The reply bytes stay as in SetUp and just the return value drops to 0, so it is the return
    // value that must stop the text packet.
    backend.printers["Studio"].escapeAnswers[kStudioBackprintQuery] = {0, QByteArray(4, '\1')};
    CDC dc;
    ASSERT_TRUE(dc.CreateDC("Studio", nullptr));
    EXPECT_FALSE(SendStudioBackprint(dc, CString("Class 4B")));
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(qFromLittleEndian<quint32>(sent()[0].constData()), kStudioBackprintQuery);
}
