/*
 * Translates Qt keys, mouse buttons and modifiers into Windows codes. VkFromQtKey tries the keypad
 * table first when the keypad modifier is set, then the ranges that map by arithmetic, then the
 * named keys and last the punctuation table. Inside the two helper tables 0 means no match, which
 * lets the keypad lookup fall through to the general one.
 */
#include "platform/ui/window/keys.h"

#include <QGuiApplication>

namespace ui {
namespace {

UINT keypadKey(int key)
{
    // Qt numbers the digits in a row, so keypad 5 gives 0x60 + 5 = 0x65.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return VK_NUMPAD0 + UINT(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk:
        return VK_MULTIPLY;
    case Qt::Key_Plus:
        return VK_ADD;
    case Qt::Key_Minus:
        return VK_SUBTRACT;
    case Qt::Key_Period:
    // The keypad's decimal key types a comma on some layouts, and both must give the same code.
    case Qt::Key_Comma:
        return VK_DECIMAL;
    case Qt::Key_Slash:
        return VK_DIVIDE;
    default:
        return 0;
    }
}

UINT punctuationKey(int key)
{
    // Qt names the character typed, not the physical key, so each key is listed under its plain
    // and its shifted character: Key_Comma and Key_Less both give VK_OEM_COMMA.
    switch (key) {
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_Equal:
    // A keypad plus was already answered by keypadKey, so this is the plus of the main block. The
    // same holds for the comma, minus, period, slash and asterisk below.
    case Qt::Key_Plus:
        return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VK_OEM_7;
    // Shifted digits on the US layout.
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_Asterisk:
        return '8';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    default:
        return 0;
    }
}

} // namespace

UINT VkFromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Keypad keys that keypadKey does not list go on to the general mapping: a keypad Home still
    // gives VK_HOME.
    if (modifiers & Qt::KeypadModifier) {
        if (UINT vk = keypadKey(key))
            return vk;
    }
    // Qt's codes for these keys equal their upper-case ASCII, with or without Shift: Key_A is
    // 0x41.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return UINT(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + UINT(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab. Both give VK_TAB, so a caller tells the direction from
    // the Shift modifier.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Clear:
        return VK_CLEAR;
    case Qt::Key_Return:
    // Key_Enter is the keypad's Enter, which shares one virtual key with Return.
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Print:
        return VK_SNAPSHOT;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Help:
        return VK_HELP;
    case Qt::Key_Menu:
        return VK_APPS;
    case Qt::Key_NumLock:
        return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
        return VK_SCROLL;
    default:
        return punctuationKey(key);
    }
}

UINT MkFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // Flags add up, so a left drag with Ctrl held gives MK_LBUTTON | MK_CONTROL. Alt and the extra
    // mouse buttons add nothing.
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

SHORT GetKeyState(UINT vk)
{
    // The state as of the input event being handled, not the keyboard's state now: a key handled late
    // on a loaded machine must still see the Ctrl that was down when the key was typed.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    // Stays false for a key other than the three below, so such a key reads as up.
    bool down = false;
    if (vk == VK_SHIFT)
        down = modifiers & Qt::ShiftModifier;
    else if (vk == VK_CONTROL)
        down = modifiers & Qt::ControlModifier;
    else if (vk == VK_MENU)
        down = modifiers & Qt::AltModifier;
    // As a signed 16-bit value 0x8000 is -32768, so both a test for a negative result and a test
    // of the high bit work. The low bit, which Windows uses for toggle state, stays clear.
    return down ? SHORT(0x8000) : SHORT(0);
}

} // namespace ui
