/*
 * Plays a byte string as a script of operations against one World of effects, objects, a container
 * and an input layer. Run takes an operation byte, picks one of four handlers by its place in the
 * Op enum, and lets that handler read its operands from the same Reader. What an operation changes
 * in the World stays for the later ones, so an object must be created before others can refer to
 * it. Code is the writing half: it must append values in the byte order and sequence in which the
 * handlers read them.
 */
#include "tests/game/adv/DrawOps.h"

#include "game/adv/DrawFunctionLayer.h"
#include "game/adv/ImageDrawObject.h"
#include "game/adv/InputFunctionLayer.h"
#include "game/adv/NullDrawObject.h"
#include "game/adv/StringDrawObject.h"
#include "game/adv/TextChangeObject.h"
#include "game/adv/TextDrawObject.h"
#include "tests/game/adv/FakeLayers.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace drawops {

namespace {

constexpr std::size_t kEffects = 4;
constexpr std::size_t kObjects = 16;

// Reading past the end yields zeros instead of failing, so an operation cut short still completes
// and no handler has to check the remaining length.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_pos < m_size; }
    uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        // Lowest byte first, one read per pass so the order is fixed: the bytes 1D 00 00 00 give
        // 0x1D. Code::u32 writes the same order.
        for (int i = 0; i < 4; ++i)
            v |= uint32_t{u8()} << (8 * i);
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // The bits are copied unchanged, so NaN, infinities and negative zero can all come out of the
    // data.
    float f32()
    {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string text(std::size_t length)
    {
        std::string t;
        for (std::size_t i = 0; i < length && more(); ++i)
            t.push_back(static_cast<char>(u8()));
        return t;
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The pointers keep their concrete types so that handlers can clear recordings and set held input.
// They must stay declared above layer and functions, which are built from them in member order.
struct World {
    std::shared_ptr<RecordingDrawLayer> draw = std::make_shared<RecordingDrawLayer>();
    std::shared_ptr<RecordingFontLayer> font = std::make_shared<RecordingFontLayer>();
    std::shared_ptr<FakeInputLayer> input = std::make_shared<FakeInputLayer>();
    DrawFunctionLayer layer{draw, font};
    InputFunctionLayer functions{input};
    std::array<DrawEffect, kEffects> effects;
    std::vector<std::shared_ptr<IDrawObject>> objects;

    DrawEffect& effect(Reader& r) { return effects[r.u8() % kEffects]; }
    // Null while no object exists.
    IDrawObject* object(Reader& r)
    {
        // The byte is consumed even when there are no objects, so the read position doesn't depend
        // on that.
        const uint8_t i = r.u8();
        // Wraps the byte into the list: with 5 objects, byte 7 picks object 2.
        return objects.empty() ? nullptr : objects[i % objects.size()].get();
    }
    std::shared_ptr<IDrawObject> shared(Reader& r)
    {
        const uint8_t i = r.u8();
        return objects.empty() ? nullptr : objects[i % objects.size()];
    }
};

std::shared_ptr<IDrawObject> MakeObject(Reader& r)
{
    // Braces read the values in order.
    const CADVPoint at{r.f32(), r.f32()};
    switch (r.u8() % 5) {
    case 0: return ADV_make_shared<NullDrawObject>();
    case 1: {
        const CADVRect source{r.f32(), r.f32(), r.f32(), r.f32()};
        // Read into a local because the evaluation order of function arguments is unspecified;
        // only one read may remain inside the call.
        const uint32_t colour = r.u32();
        return ADV_make_shared<ImageDrawObject>(at, nullptr, source, colour, r.u8() & 1);
    }
    case 2: {
        // The glyph takes two bytes with no length byte in front, unlike the text of
        // OBJECT_SET_COLOR.
        const std::string glyph = r.text(2);
        return ADV_make_shared<TextDrawObject>(at, glyph.c_str(), r.i32());
    }
    case 3: {
        const int32_t size = r.i32();
        const uint16_t flags = static_cast<uint16_t>(r.u32());
        return ADV_make_shared<TextChangeObject>(size, flags, r.u32());
    }
    default: return ADV_make_shared<StringDrawObject>(at);
    }
}

void RunEffectOp(World& w, Op op, Reader& r)
{
    DrawEffect& e = w.effect(r);
    const uint32_t start = r.u32();
    switch (op) {
    case EFFECT_MOVE: case EFFECT_MOVE_PERSISTENT: {
        const uint32_t duration = r.u32();
        // Declarators are evaluated left to right, so dx is read before dy.
        const int32_t dx = r.i32(), dy = r.i32();
        op == EFFECT_MOVE ? e.move(start, duration, dx, dy, 0) : e.movePersistent(start, duration, dx, dy, 0);
        break;
    }
    case EFFECT_ALPHA: case EFFECT_ALPHA_PERSISTENT: case EFFECT_COLOR: case EFFECT_COLOR_PERSISTENT: {
        const uint32_t duration = r.u32();
        const int32_t delta = r.i32();
        if (op == EFFECT_ALPHA) e.alpha(start, duration, delta, 0);
        if (op == EFFECT_ALPHA_PERSISTENT) e.alphaPersistent(start, duration, delta, 0);
        if (op == EFFECT_COLOR) e.color(start, duration, delta, 0);
        if (op == EFFECT_COLOR_PERSISTENT) e.colorPersistent(start, duration, delta, 0);
        break;
    }
    case EFFECT_LOOP: {
        const uint32_t count = r.u32();
        // A std::runtime_error from the loop counts as an ordinary outcome and the run goes on; an
        // exception of another type would leave Run. The inner effect may be the same slot as e.
        try {
            e.loop(start, count, w.effect(r));
        } catch (const std::runtime_error&) {
        }
        break;
    }
    case EFFECT_LOOP_PERSISTENT:
        try {
            e.loopPersistent(start, w.effect(r));
        } catch (const std::runtime_error&) {
        }
        break;
    // Only EFFECT_NEW gets here, and the value read as start becomes the constructor's argument.
    default: e = DrawEffect(start); break;
    }
}

void RunObjectOp(World& w, Op op, Reader& r)
{
    if (op == OBJECT_NEW) {
        // Built even when the list is full, so that its operands are consumed and the next
        // operation starts at the right byte.
        auto made = MakeObject(r);
        if (w.objects.size() < kObjects)
            w.objects.push_back(std::move(made));
        return;
    }
    IDrawObject* o = w.object(r);
    if (op == STRING_ADD_GLYPH) {
        // Both object bytes are read before any test. If o is a string, the list isn't empty, so
        // glyph can't be null below.
        auto glyph = w.shared(r);
        // A string never holds itself, directly or through another string.
        if (auto* string = dynamic_cast<StringDrawObject*>(o); string && !dynamic_cast<StringDrawObject*>(glyph.get()))
            string->addGlyph(glyph);
        return;
    }
    // With no objects the operation ends after its object byte, leaving further operands unread,
    // so a seed should create objects first.
    if (!o)
        return;
    switch (op) {
    case OBJECT_SET_EFFECT: o->SetDrawEffect(w.effect(r)); break;
    case OBJECT_ADD_EFFECT: o->AddDrawEffect(w.effect(r)); break;
    case OBJECT_CLEAR_EFFECT: o->ClearEffect(); break;
    case OBJECT_TICK: o->Tick(r.u8() & 1); break;
    case OBJECT_SET_DELETE: o->SetDelete(r.i32()); break;
    case OBJECT_SET_COLOR: o->SetColor(r.text(r.u8() % 24).c_str()); break;
    case OBJECT_SET_ALPHA: o->SetAlpha(r.u8()); break;
    case OBJECT_SET_POSITION: {
        // Read in its own statement so that x surely comes before y.
        const float x = r.f32();
        o->SetPosition(CADVPoint(x, r.f32()));
        break;
    }
    default: o->SetFinal(); break;
    }
}

void RunLayerOp(World& w, Op op, Reader& r)
{
    switch (op) {
    case LAYER_ADD: case LAYER_ADD_OR_MOVE: {
        const int32_t priority = r.i32();
        // Null while no object exists, and passed on to the container as it is.
        auto o = w.shared(r);
        op == LAYER_ADD ? w.layer.add(priority, o) : w.layer.addOrMove(priority, o);
        break;
    }
    case LAYER_ERASE: w.layer.eraseKey(r.i32()); break;
    case LAYER_UPDATE: w.layer.update(r.u8() & 1); break;
    case LAYER_DRAW:
        w.layer.draw();
        // Nothing here examines the recordings, so they are dropped after each draw to keep long
        // inputs from piling them up.
        w.draw->calls.clear();
        w.font->log.clear();
        break;
    case LAYER_RESTORE: w.layer.restoreDrawObjects(); break;
    default: {
        const int32_t priority = r.i32();
        if (r.u8() & 1)
            w.layer.hiddenPriorities.insert(priority);
        else
            w.layer.hiddenPriorities.erase(priority);
        break;
    }
    }
}

void RunInputOp(World& w, Op op, Reader& r)
{
    switch (op) {
    case INPUT_BIND: {
        const uint8_t kind = r.u8() % 3;
        const int32_t function = r.i32(), value = r.i32();
        // Keys and buttons keep only the low byte, so 0x1C8 binds key 0xC8, while a direction
        // keeps all 32 bits.
        if (kind == 0) w.functions.addKey(function, static_cast<uint8_t>(value));
        if (kind == 1) w.functions.addPadButton(function, static_cast<uint8_t>(value));
        if (kind == 2) w.functions.addPadDirection(function, value);
        break;
    }
    case INPUT_CLEAR: {
        const uint8_t kind = r.u8() % 3;
        if (kind == 0) w.functions.clearKeys();
        if (kind == 1) w.functions.clearPadButtons();
        if (kind == 2) w.functions.clearPadDirections();
        break;
    }
    case INPUT_REPEAT: {
        const int32_t function = r.i32();
        const uint8_t delay = r.u8();
        w.functions.setRepeat(function, delay, r.u8());
        break;
    }
    case INPUT_HOLD: {
        const uint8_t kind = r.u8() % 3;
        const int32_t value = r.i32();
        std::set<int>& held = kind == 0 ? w.input->keys : kind == 1 ? w.input->buttons : w.input->directions;
        if (r.u8() & 1)
            held.insert(value);
        else
            held.erase(value);
        break;
    }
    default:
        w.functions.update();
        // Runs one step past both ends of the function range, from -1 up to and including
        // kFunctionCount.
        for (int f = -1; f <= InputFunctionLayer::kFunctionCount; ++f)
            w.functions.testState(f, f * 7);
        break;
    }
}

}  // namespace

void Run(const uint8_t* data, std::size_t size)
{
    World w;
    Reader r(data, size);
    while (r.more()) {
        // OP_COUNT is 32, so byte 41 wraps to 9, OBJECT_NEW. Each pass consumes at least this
        // byte, which ends the loop.
        const Op op = static_cast<Op>(r.u8() % OP_COUNT);
        // The comparisons depend on the enum keeping each group together. Inserting an operation
        // also renumbers those after it and changes what existing seeds mean.
        if (op <= EFFECT_NEW)
            RunEffectOp(w, op, r);
        else if (op <= STRING_ADD_GLYPH)
            RunObjectOp(w, op, r);
        else if (op <= LAYER_HIDE)
            RunLayerOp(w, op, r);
        else
            RunInputOp(w, op, r);
    }
}

Code& Code::u8(uint8_t v)
{
    m_bytes.push_back(static_cast<char>(v));
    return *this;
}

Code& Code::u32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        u8(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

Code& Code::f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
}

Code& Code::text(const std::string& t)
{
    // The length is cut to one byte here and reduced modulo 24 by the reader, so only texts of up
    // to 23 characters read back whole.
    u8(static_cast<uint8_t>(t.size()));
    m_bytes += t;
    return *this;
}

}  // namespace drawops
