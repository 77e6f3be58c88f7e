// CD audio. Its start opens no device, and nothing in this engine opens one,
// so play, stop and the completion notice never have a device to act on.
#pragma once

#include <cstdint>

namespace KestaCDDA {

// Opens nothing; always true.
bool Initialize();
void Finalize();
// The completion notice of a play; without an open device it is ignored.
void OnNotify(uint64_t wParam, int64_t lParam);

}  // namespace KestaCDDA
