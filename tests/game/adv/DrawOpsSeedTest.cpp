// The seeds of fuzz_draw_ops are written here with MV_UPDATE_SEEDS=1: a few
// talk scenes' worth of effects, objects, container and input operations,
// some with the limits scripts may pass. Every committed seed must run.
#include "tests/game/adv/DrawOps.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace drawops;

namespace {

// Objects: 0 an image, 1 a string with two glyphs (2 and 3), 4 a font change.
Code Scene()
{
    Code c;
    // Position comes first, then kind 1 for an image, its source rectangle, colour and flip byte,
    // in the order MakeObject reads them.
    c.op(OBJECT_NEW).f32(10).f32(20).u8(1).f32(0).f32(0).f32(64).f32(32).u32(0xFFFFFFFF).u8(0);
    c.op(OBJECT_NEW).f32(100).f32(200).u8(4);
    c.op(OBJECT_NEW).f32(100).f32(200).u8(2).u8(2).u8(0x82).u8(0xA0).i32(2);
    c.op(OBJECT_NEW).f32(126).f32(200).u8(2).u8(1).u8('a').i32(1);
    c.op(OBJECT_NEW).f32(0).f32(0).u8(3).i32(26).u32(0x8000).u32(0xFFFF0000);
    c.op(STRING_ADD_GLYPH).u8(1).u8(4).op(STRING_ADD_GLYPH).u8(1).u8(2).op(STRING_ADD_GLYPH).u8(1).u8(3);
    c.op(EFFECT_ALPHA).u8(0).u32(0).u32(0).i32(-255).op(EFFECT_ALPHA).u8(0).u32(0).u32(30).i32(255);
    c.op(EFFECT_MOVE).u8(1).u32(5).u32(20).i32(40).i32(-8).op(EFFECT_COLOR_PERSISTENT).u8(1).u32(0).u32(60).i32(-90);
    c.op(EFFECT_LOOP).u8(2).u32(0).u32(3).u8(1).op(EFFECT_LOOP_PERSISTENT).u8(3).u32(10).u8(0);
    c.op(OBJECT_SET_EFFECT).u8(0).u8(0).op(OBJECT_ADD_EFFECT).u8(0).u8(2).op(OBJECT_SET_EFFECT).u8(1).u8(1);
    c.op(LAYER_ADD).i32(11).u8(0).op(LAYER_ADD).i32(5).u8(1).op(LAYER_ADD_OR_MOVE).i32(0).u8(0);
    c.op(LAYER_HIDE).i32(5).u8(1);
    // Writes forty update and draw pairs; only frame 33 carries a force byte of 1.
    for (int frame = 0; frame < 40; ++frame)
        c.op(LAYER_UPDATE).u8(frame == 33).op(LAYER_DRAW);
    c.op(OBJECT_SET_COLOR).u8(0).text("0xFF336699").op(OBJECT_SET_DELETE).u8(1).i32(3);
    c.op(LAYER_HIDE).i32(5).u8(0).op(LAYER_RESTORE).op(LAYER_UPDATE).u8(0).op(LAYER_ERASE).i32(0);
    return c;
}

// Pushes operands to the ends of their types. Object 0 is a null object and object 1 an image,
// which the later object bytes refer to.
Code Limits()
{
    Code c;
    c.op(EFFECT_NEW).u8(0).u32(UINT32_MAX);
    // Start plus duration exceeds 32 bits: the sum wraps round to UINT32_MAX - 2.
    c.op(EFFECT_MOVE).u8(0).u32(UINT32_MAX - 1).u32(UINT32_MAX).i32(INT_MIN).i32(INT_MAX);
    c.op(EFFECT_ALPHA_PERSISTENT).u8(0).u32(0).u32(1).i32(INT_MIN);
    c.op(EFFECT_MOVE_PERSISTENT).u8(0).u32(0).u32(1).i32(INT_MAX).i32(INT_MIN);
    c.op(EFFECT_LOOP).u8(1).u32(0).u32(UINT32_MAX).u8(0);
    // Slot 2 is both the loop's owner and its inner effect, sixteen times over. RunEffectOp
    // absorbs a std::runtime_error should one of these be refused.
    for (int i = 0; i < 16; ++i)
        c.op(EFFECT_LOOP).u8(2).u32(0).u32(2).u8(2);
    c.op(OBJECT_NEW).f32(NAN).f32(-INFINITY).u8(0);
    c.op(OBJECT_NEW).f32(FLT_MAX).f32(0).u8(1).f32(0).f32(0).f32(-5).f32(NAN).u32(0).u8(1);
    c.op(OBJECT_SET_EFFECT).u8(0).u8(0).op(OBJECT_ADD_EFFECT).u8(0).u8(1).op(OBJECT_ADD_EFFECT).u8(1).u8(2);
    // Alternates between objects 0 and 1, with force set on each third tick: 0, 3, 6 and so on.
    for (int i = 0; i < 20; ++i)
        c.op(OBJECT_TICK).u8(i % 2).u8(i % 3 == 0);
    c.op(OBJECT_SET_DELETE).u8(0).i32(INT_MAX).op(OBJECT_SET_DELETE).u8(1).i32(INT_MIN);
    // Below what even a 64-bit integer can hold, yet short enough to pass the reader's
    // 23-character limit.
    c.op(OBJECT_SET_COLOR).u8(0).text("-99999999999999999999");
    // The two priorities are as far apart as int allows, so subtracting one from the other would
    // overflow.
    c.op(LAYER_ADD).i32(INT_MIN).u8(0).op(LAYER_ADD).i32(INT_MAX).u8(1).op(LAYER_UPDATE).u8(1).op(LAYER_DRAW);
    return c;
}

// Covers all three kinds of binding: 0 for keys, 1 for pad buttons, 2 for directions.
Code Input()
{
    Code c;
    c.op(INPUT_BIND).u8(0).i32(7).i32(0x1D).op(INPUT_REPEAT).i32(7).u8(5).u8(5);
    c.op(INPUT_BIND).u8(2).i32(11).i32(0).op(INPUT_BIND).u8(0).i32(0).i32(0xC8);
    // Function -3 lies below the range that INPUT_UPDATE reads back, and function 4 pairs the
    // longest delay a byte can hold with an interval of zero.
    c.op(INPUT_BIND).u8(1).i32(4).i32(0).op(INPUT_BIND).u8(0).i32(-3).i32(1).op(INPUT_REPEAT).i32(4).u8(255).u8(0);
    c.op(INPUT_HOLD).u8(0).i32(0x1D).u8(1);
    // The key stays held for thirty updates, well beyond the repeat delay of 5 and interval of 5
    // set above.
    for (int frame = 0; frame < 30; ++frame)
        c.op(INPUT_UPDATE);
    c.op(INPUT_HOLD).u8(0).i32(0x1D).u8(0).op(INPUT_HOLD).u8(2).i32(0).u8(1).op(INPUT_UPDATE);
    // Key and direction bindings are cleared but button bindings are not, so function 4 is still
    // bound when button 0 goes down.
    c.op(INPUT_CLEAR).u8(0).op(INPUT_CLEAR).u8(2).op(INPUT_HOLD).u8(1).i32(0).u8(1).op(INPUT_UPDATE);
    return c;
}

}  // namespace

TEST(DrawOps, EverySeedRuns)
{
    const std::map<std::string, std::string> seeds = {
        {"scene.bin", Scene().bytes()}, {"limits.bin", Limits().bytes()}, {"input.bin", Input().bytes()}};
    const std::filesystem::path folder = std::filesystem::path(MV_SEED_DIR) / "fuzz_draw_ops";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    // Only the exact value 1 rewrites the seeds. Writing comes before the loop below, so the same
    // run also replays the new files.
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : seeds)
            std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::stringstream bytes;
        bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
        const std::string data = bytes.str();
        // There is no result to compare: a seed fails by crashing or by letting an exception
        // escape.
        drawops::Run(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        ++count;
    }
    // Catches a missing seed as well as a stray file in the folder, since everything in it is
    // counted.
    EXPECT_EQ(count, seeds.size());
    // Arbitrary bytes too: every prefix of the scene.
    const std::string scene = Scene().bytes();
    // Lengths go 0, 7, 14 and so on, so cuts can fall inside an operation, whose absent operands
    // then read as zero.
    for (size_t n = 0; n <= scene.size(); n += 7)
        drawops::Run(reinterpret_cast<const uint8_t*>(scene.data()), n);
}
