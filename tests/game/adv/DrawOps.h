// A byte-coded run of the script-facing operations of the talk module's draw
// effects, draw objects, draw-object container and input function layer,
// over the stand-in layers of FakeLayers.h. The fuzz target fuzz_draw_ops
// runs arbitrary bytes through it; the tests write its seeds with DrawOpsCode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace drawops {

enum Op : uint8_t {
    EFFECT_MOVE,  // effect, start u32, duration u32, dx i32, dy i32
    EFFECT_MOVE_PERSISTENT,
    EFFECT_ALPHA,  // effect, start u32, duration u32, delta i32
    EFFECT_ALPHA_PERSISTENT,
    EFFECT_COLOR,
    EFFECT_COLOR_PERSISTENT,
    EFFECT_LOOP,             // effect, start u32, count u32, inner effect
    EFFECT_LOOP_PERSISTENT,  // effect, start u32, inner effect
    EFFECT_NEW,              // effect, room u32
    OBJECT_NEW,              // kind (null, image, text, text change, string), then its values
    OBJECT_SET_EFFECT,       // object, effect
    OBJECT_ADD_EFFECT,
    OBJECT_CLEAR_EFFECT,     // object
    OBJECT_TICK,             // object, force u8
    OBJECT_SET_DELETE,       // object, frames i32
    OBJECT_SET_COLOR,        // object, text length u8, text
    OBJECT_SET_ALPHA,        // object, alpha u8
    OBJECT_SET_POSITION,     // object, x and y as float bits
    OBJECT_SET_FINAL,        // object
    STRING_ADD_GLYPH,        // string object, glyph object
    LAYER_ADD,               // priority i32, object
    LAYER_ADD_OR_MOVE,
    LAYER_ERASE,             // priority i32
    LAYER_UPDATE,            // force u8
    LAYER_DRAW,
    LAYER_RESTORE,
    LAYER_HIDE,              // priority i32, hidden u8
    INPUT_BIND,              // kind u8, function i32, value i32
    INPUT_CLEAR,             // kind u8
    INPUT_REPEAT,            // function i32, delay u8, interval u8
    INPUT_HOLD,              // kind u8, value i32, down u8
    INPUT_UPDATE,            // then every function's state is read
    OP_COUNT,
};

// Runs the operations coded in the bytes; any bytes are fine.
void Run(const uint8_t* data, std::size_t size);

// Writes operations as Run reads them.
class Code {
public:
    Code& op(Op o) { return u8(o); }
    Code& u8(uint8_t v);
    Code& u32(uint32_t v);
    Code& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Code& f32(float v);
    Code& text(const std::string& t);
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

}  // namespace drawops
