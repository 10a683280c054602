#pragma once
// How the bytes of a text file of outside origin are told apart when nothing but the file says:
// a byte-order mark names its Unicode form; without one, NUL bytes mean UTF-16, its byte order
// given by where they fall, and other bytes are UTF-8 when they are valid UTF-8, else the ANSI
// code page (Windows-1252). Bytes that fit no candidate are no text.
class QIODevice;
class QTextCodec;

// The codec a byte-order mark at the device's current position names, else the ANSI code page's.
QTextCodec *MarkedOrAnsiTextCodec(QIODevice &device);
// The codec of the device's bytes from its current position to the end, which are read through
// (in blocks) and the position sought back; null when they are no text: NUL bytes in an odd count
// of bytes, too few to be UTF-16's (below one unit of eight), or UTF-16 of that order with a NUL
// character or a lone surrogate. The device must be open for reading and not sequential.
QTextCodec *DetectTextCodec(QIODevice &device);
