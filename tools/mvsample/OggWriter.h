// Ogg Vorbis files from 16-bit samples at 44,100 Hz (libvorbisenc, variable
// bit rate at the given quality). The stream's serial number is given, and
// the comment header holds only the given tags, so the bytes depend on the
// samples and the library version alone.
#pragma once

#include "tools/mvsample/Member.h"

#include <string>
#include <utility>
#include <vector>

namespace mvsample {

bool EncodeOgg(const std::vector<int16_t>& interleaved, int channels, float quality, int serial,
               const std::vector<std::pair<std::string, std::string>>& tags, Bytes* out, std::string* error);

}  // namespace mvsample
