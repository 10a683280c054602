/*
 * Builds binary packets for the studio's printer driver, passes each through one ExtEscape call
 * and reads replies from a buffer of fixed size. A packet starts with its command and the
 * identifier, further fields follow in the order they are added, and send closes the chain. Only
 * the recognition call compares the reply with known bytes. The other functions do not repeat that
 * test, so the caller has to recognise the printer first. A result of zero or less counts as a
 * refusal throughout.
 */
#include "print/outputs/studiodriver.h"

#include "platform/text/codepage.h"
#include "platform/graphics/dc.h"
#include "platform/printing/printers.h"

#include <QtEndian>

// Our own values: the driver is built to them.
const std::array<BYTE, 16> kStudioDriverId = {0x54, 0x65, 0x73, 0x73, 0x61, 0x6C, 0x69, 0x6E,
                                              0x2D, 0x43, 0x75, 0x74, 0x2D, 0x44, 0x72, 0x76};
const std::array<BYTE, 16> kStudioDriverAnswer = {0x8B, 0x1F, 0x4E, 0xD2, 0x37, 0xA6, 0x59, 0x0C,
                                                  0xE3, 0x72, 0x15, 0xBD, 0x64, 0x98, 0x2A, 0xF1};

namespace {

constexpr int kAnswerSize = 16;
constexpr int kCapabilitiesAnswerSize = 16;
constexpr int kDirection1At = 8;
constexpr int kDirection2At = 12;
constexpr int kBackprintAnswerSize = 4;
// The word after the command and identifier of the capability and cut packets.
constexpr DWORD kPacketVersion = 1;
// The cut packet ends with a word the driver does not read.
constexpr DWORD kReservedWord = 0;

class Packet {
public:
    explicit Packet(DWORD command)
    {
        add(command);
        m_bytes.append(reinterpret_cast<const char *>(kStudioDriverId.data()), int(kStudioDriverId.size()));
    }
    // Appends four bytes, lowest first whatever the host's byte order, and returns the packet so
    // that fields chain in the order the driver reads them.
    Packet &add(DWORD value)
    {
        char word[4];
        qToLittleEndian<quint32>(value, word);
        m_bytes.append(word, sizeof word);
        return *this;
    }
    Packet &add(const QByteArray &bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    // The escape's result, the answer of `answerSize` bytes in `answer`.
    int send(CDC &dc, int answerSize = 0, QByteArray *answer = nullptr) const
    {
        // Zero-filled, so bytes that a short reply leaves unwritten read as 0. The buffer is
        // handed over even after a refusal, so callers test the result before they use it.
        QByteArray out(answerSize, '\0');
        const int result = dc.ExtEscape(kStudioDriverEscape, m_bytes.size(), m_bytes.constData(), answerSize,
                                        answerSize ? out.data() : nullptr);
        if (answer)
            *answer = out;
        return result;
    }

private:
    QByteArray m_bytes;
};

} // namespace

bool IsStudioPrinterDriver(CDC &dc)
{
    QByteArray answer;
    return Packet(kStudioRecognise).send(dc, kAnswerSize, &answer) > 0 &&
           answer == QByteArray(reinterpret_cast<const char *>(kStudioDriverAnswer.data()), kAnswerSize);
}

std::optional<StudioCutCapabilities> GetStudioCutCapabilities(CDC &dc)
{
    QByteArray answer;
    if (Packet(kStudioCapabilities).add(kPacketVersion).send(dc, kCapabilitiesAnswerSize, &answer) <= 0)
        return std::nullopt;
    // The two words end the answer exactly: offset 12 plus 4 bytes makes 16. A smaller answer size
    // would put these reads past the buffer.
    return StudioCutCapabilities{qFromLittleEndian<quint32>(answer.constData() + kDirection1At),
                                 qFromLittleEndian<quint32>(answer.constData() + kDirection2At)};
}

bool SendStudioCutPositions(CDC &dc, DWORD count1, DWORD count2, const std::vector<DWORD> &positions)
{
    // Widened before adding: as 32-bit values, counts of 0xFFFFFFFF and 1 would wrap to 0 and
    // match an empty list.
    if (size_t(count1) + count2 != positions.size())
        return false;
    Packet packet(kStudioCutPositions);
    packet.add(kPacketVersion).add(count1).add(count2);
    // Direction 1 comes first, as the counts do. Counts 2 and 1 give the words 1, 2, 1, three
    // positions and the closing 0: with command and identifier 4 + 16 + 7 x 4 = 48 bytes.
    for (DWORD position : positions)
        packet.add(position);
    return packet.add(kReservedWord).send(dc) > 0;
}

bool SendStudioBackprint(CDC &dc, const CString &text)
{
    // Only the escape's result decides here; the four answer bytes are dropped.
    if (Packet(kStudioBackprintQuery).send(dc, kBackprintAnswerSize) <= 0)
        return false;
    // The terminating zero is part of the packet and counts in its size.
    return Packet(kStudioBackprintText).add(QStringToAnsi(text.qstring()) + '\0').send(dc) > 0;
}
