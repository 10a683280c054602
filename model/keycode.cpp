#include "model/keycode.h"

#include "foundation/random.h"

#include <atomic>

namespace {

constexpr char kAlphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr int kLength = 8;

class SystemRandom : public KeyCodeRandom {
public:
    void Bytes(void *buffer, size_t count) override { RandomBytes(buffer, count); }
    int Int(int max, bool fromOne) override { return RandomInt(max, fromOne); }
};

std::atomic<KeyCodeRandom *> g_installed{nullptr};

KeyCodeRandom &source()
{
    static SystemRandom system;
    KeyCodeRandom *installed = g_installed.load();
    return installed ? *installed : system;
}

bool IsVowel(char16_t ch)
{
    return ch == u'A' || ch == u'E' || ch == u'U';
}

} // namespace

KeyCodeRandom *SetKeyCodeRandom(KeyCodeRandom *random)
{
    return g_installed.exchange(random);
}

CString MakeRandomKeyCode()
{
    KeyCodeRandom &random = source();
    // Two bytes per character as the key's UTF-16 text; a character is picked by its first byte.
    unsigned char bytes[2 * kLength];
    random.Bytes(bytes, sizeof bytes);
    char16_t code[kLength];
    for (int i = 0; i < kLength; ++i)
        code[i] = char16_t(kAlphabet[bytes[2 * i] & 31]);

    int run = 0;        // letters since the last digit
    int consonants = 0; // letters of the run other than A, E and U
    for (int i = 0; i < kLength; ++i) {
        if (code[i] < u'A') {
            run = consonants = 0;
            continue;
        }
        ++run;
        if (!IsVowel(code[i]))
            ++consonants;
        if (run > 3 && consonants < run) {
            const int back = random.Int(run - 1, false);
            const int replacement = random.Int(8, true); // "3456789A"
            i -= back;
            code[i] = char16_t(kAlphabet[replacement]);
            run = consonants = 0; // the loop goes on right after the replaced position
        }
    }
    return CString(code, kLength);
}
