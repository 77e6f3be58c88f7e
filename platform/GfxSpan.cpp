#include "platform/GfxSpan.h"

namespace plat::gfx {

namespace {

uint32_t PackChannels(const int64_t c[4])
{
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch)
        out |= ColorValue(c[ch]) << (ch * 8);
    return out;
}

}  // namespace

void GenericSpan(const Pipeline& p, const SpanStart& start, int32_t y, int32_t x0, int32_t x1)
{
    SpanStart s = start;
    for (int32_t x = x0;;) {
        ShadePixel(p, {s.z, s.u, s.v, PackChannels(s.diffuse), PackChannels(s.specular)}, x, y);
        if (++x == x1)
            break;
        // Only stepped to the next covered pixel: beyond the span the values
        // are not bounded by the primitive's.
        s.z += s.dz, s.u += s.du, s.v += s.dv;
        for (int ch = 0; ch < 4; ++ch)
            s.diffuse[ch] += s.dDiffuse[ch], s.specular[ch] += s.dSpecular[ch];
    }
}

SpanFunc FastSpanFor(const Pipeline& /*p*/, const SpanHints& /*hints*/) { return nullptr; }

}  // namespace plat::gfx
