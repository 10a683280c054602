#pragma once
// The codec of a text file an import reads, told from its bytes.
#include "platform/text/cstring.h"

class QIODevice;
class QTextCodec;

// The codec of the file's bytes from its current position (DetectTextCodec); null when they are no
// text, after telling the user that `path` is not a text file and nothing was imported.
QTextCodec *ImportTextCodec(QIODevice &file, const CString &path);
