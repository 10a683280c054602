#pragma once
// Random key codes: 8 characters a person can read and type, from an alphabet without the
// look-alikes 0, 1, I and O, with runs of letters that could spell a word broken up. The randomness
// comes from the system's source unless a test installs its own.
#include "platform/text/cstring.h"

#include <cstddef>

// A new key code. Each character is the alphabet "23456789ABCDEFGHJKLMNPQRSTUVWXYZ" at the low 5
// bits of a random byte. Then, left to right, a run of more than three letters (since the last
// digit) that holds an A, E or U has one of its letters, chosen at random, replaced by a random one
// of "3456789A", and the check goes on right after the replaced position with a new run. Raises
// nothing; a failing system source stops the process (foundation/random.h).
CString MakeRandomKeyCode();

// Where MakeRandomKeyCode takes its randomness from.
class KeyCodeRandom {
public:
    virtual ~KeyCodeRandom() = default;
    // Fills the buffer.
    virtual void Bytes(void *buffer, size_t count) = 0;
    // A whole number from 0 to max inclusive, or from 1 to max with fromOne (as RandomInt).
    virtual int Int(int max, bool fromOne) = 0;
};

// Installs `source` (null: the system's) for every thread and answers the one installed before
// (null when it was the system's). Tests install a fixed sequence and put the old one back.
KeyCodeRandom *SetKeyCodeRandom(KeyCodeRandom *source);
