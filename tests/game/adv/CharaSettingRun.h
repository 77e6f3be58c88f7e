// Arbitrary bytes as a character's setting file: written as
// "<folder>/n/setting.xml" and "<folder>/o/old_setting.xml", registered as
// the characters "n" and "o" on the test talk layer, and every face of
// what registered built as a picture at each talk position. Shared by the
// fuzz target fuzz_chara_setting and the test that writes and replays its
// seeds. The caller has made `folder` the loose-file folder of a search slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace charasettingrun {

struct Outcome {
    std::size_t records = 0;  // picture records of both characters
    std::size_t pictures = 0;  // faces that gave a picture
};

Outcome Run(const uint8_t* data, std::size_t size, const std::string& folder);

}  // namespace charasettingrun
