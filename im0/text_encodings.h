#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "im0/encode_im0.h"
#include "im0/text_format.h"

namespace palvex {

// Appends one IM0 byte in the given encoding: decimal "%d ", hexadecimal "%02X", or the
// command file's two nibble fields "48 + high","48 + low", each quoted and followed by a
// comma. Any other format appends nothing.
void WriteValue(std::string& text, std::uint8_t value, TextFormat format);

// The whole text of a file in the given format. The command file opens with a CMDS record
// stamped with `local_time` and a DLD record that counts its data fields.
std::string FormatIm0Text(const Im0Data& data, TextFormat format, const std::tm& local_time);

}  // namespace palvex
