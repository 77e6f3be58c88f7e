// A file of the file system (a loose file or an archive member, found by the
// search order) as a byte source for the platform's readers: the music
// library reads its Ogg files through it.
#pragma once

#include "platform/OggDecoder.h"

#include <memory>

namespace KestaSound {

// The file opened for reading, or null when no candidate provides it.
std::unique_ptr<plat::ByteSource> OpenFileSource(const char* path);

}  // namespace KestaSound
