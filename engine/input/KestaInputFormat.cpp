// The data formats of the keyboard (one byte per key code) and of the pads
// (the 168-byte KestaPadState).
#include "engine/input/KestaInput.h"

#include <array>
#include <cstddef>

namespace KestaInput {
namespace {

using plat::InputObjectFormat;

// Describes to the input system where each key, axis, hat and button is written in the buffer
// given to GetDeviceState. Both object tables are built at compile time, and KeyboardFormat and
// PadFormat wrap them in static descriptors that stay valid for the whole run. The pad offsets
// come from KestaPadState itself, so they follow its layout.
constexpr uint32_t kOptionalAny = plat::INPUT_OBJ_ANYINSTANCE | plat::INPUT_OBJ_OPTIONAL;
constexpr uint32_t kAspects[4] = {plat::INPUT_ASPECT_POSITION, plat::INPUT_ASPECT_VELOCITY, plat::INPUT_ASPECT_ACCEL,
                                  plat::INPUT_ASPECT_FORCE};
constexpr plat::InputObjectGuid kAxes[6] = {plat::INPUT_GUID_XAXIS,  plat::INPUT_GUID_YAXIS,  plat::INPUT_GUID_ZAXIS,
                                            plat::INPUT_GUID_RXAXIS, plat::INPUT_GUID_RYAXIS, plat::INPUT_GUID_RZAXIS};

// 24 axes, 8 sliders, 4 hats and 48 buttons make 84. It must match the loops below: too small does
// not compile, too large leaves empty entries at the end.
constexpr size_t kPadObjects = 24 + 8 + 4 + 48;

// Fills the table in loop order. Velocity (a = 1) of the Z axis (k = 2) lands at 4 * (6 + 2) = 32
// bytes, which is axes[8].
constexpr std::array<InputObjectFormat, kPadObjects> BuildPadObjects()
{
    std::array<InputObjectFormat, kPadObjects> objects{};
    size_t n = 0;
    // Six axes for each of the four aspects, in the order of the state.
    for (uint32_t a = 0; a < 4; ++a)
        for (uint32_t k = 0; k < 6; ++k)
            objects[n++] = {kAxes[k], static_cast<uint32_t>(offsetof(KestaPadState, axes)) + 4 * (6 * a + k),
                            plat::INPUT_OBJ_AXIS | kOptionalAny, kAspects[a]};
    // The first and second slider of each aspect share the two slider places.
    for (uint32_t a = 0; a < 4; ++a)
        for (uint32_t s = 0; s < 2; ++s)
            objects[n++] = {plat::INPUT_GUID_SLIDER, static_cast<uint32_t>(offsetof(KestaPadState, sliders)) + 4 * s,
                            plat::INPUT_OBJ_AXIS | kOptionalAny, kAspects[a]};
    for (uint32_t h = 0; h < 4; ++h)
        objects[n++] = {plat::INPUT_GUID_POV, static_cast<uint32_t>(offsetof(KestaPadState, pov)) + 4 * h,
                        plat::INPUT_OBJ_POV | kOptionalAny, 0};
    // Buttons take one byte each, after 96 bytes of axes, 8 of sliders and 16 of hats, so button 5
    // is at byte 125.
    for (uint32_t b = 0; b < 48; ++b)
        objects[n++] = {plat::INPUT_GUID_BUTTON, static_cast<uint32_t>(offsetof(KestaPadState, buttons)) + b,
                        plat::INPUT_OBJ_BUTTON | kOptionalAny, 0};
    return objects;
}

// Ties key code i to byte i, which lets the key code index the state directly.
constexpr std::array<InputObjectFormat, 256> BuildKeyboardObjects()
{
    std::array<InputObjectFormat, 256> objects{};
    for (uint32_t i = 0; i < 256; ++i)
        objects[i] = {plat::INPUT_GUID_KEY, i, plat::INPUT_OBJ_BUTTON | plat::INPUT_OBJ_OPTIONAL | plat::InputInstance(i),
                      0};
    return objects;
}

constexpr std::array<InputObjectFormat, kPadObjects> kPadObjectTable = BuildPadObjects();
constexpr std::array<InputObjectFormat, 256> kKeyboardObjectTable = BuildKeyboardObjects();

}  // namespace

const plat::InputDataFormat& KeyboardFormat()
{
    // The 256 is the buffer size and must equal the one RefreshKeyboard passes.
    static const plat::InputDataFormat format{sizeof(InputObjectFormat), plat::INPUT_DF_RELAXIS, 256,
                                              static_cast<uint32_t>(kKeyboardObjectTable.size()),
                                              kKeyboardObjectTable.data()};
    return format;
}

const plat::InputDataFormat& PadFormat()
{
    // Absolute axes give positions rather than movements, which ScaleAxis needs.
    static const plat::InputDataFormat format{sizeof(InputObjectFormat), plat::INPUT_DF_ABSAXIS,
                                              sizeof(KestaPadState), static_cast<uint32_t>(kPadObjectTable.size()),
                                              kPadObjectTable.data()};
    return format;
}

}  // namespace KestaInput
