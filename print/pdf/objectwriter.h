#pragma once
// The bytes of a value. Dictionaries are the only values whose layout depends on their depth: at a
// level L above 0 each entry stands on a line of its own behind L tabs and the closing ">>" behind
// L-1 tabs; at level 0 (inside an array) a dictionary stands on one line. Indirect objects write
// their value at level 1.
//
//   null        null              (a null left in a dictionary must still be a value)
//   boolean     true / false
//   integer     decimal
//   real        fixed-point, one decimal
//   string      (bytes) with "\", "(" and ")" escaped by a backslash
//   byte string <bytes as lowercase hexadecimal pairs>
//   array       [ element element ]  ("[ ]" when empty), elements at level 0
//   name        /bytes
//   reference   number 0 R
#include "print/pdf/object.h"

#include <string>

namespace pdf {

// Every line end the writer emits, in the file and in content streams.
constexpr char kLineEnd[] = "\r\n";

// Appends the value as written at `level`.
void AppendObject(std::string &out, const Object &value, int level);

} // namespace pdf
