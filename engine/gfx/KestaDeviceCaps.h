// What the device can do, as the texture, font and 3D code read it: flags
// (1 set, 0 clear) and limits taken from the device's capability record.
#pragma once

#include <cstdint>

struct KestaDeviceCaps {
    // Depth comparisons, in the order the flags are kept and logged.
    enum ZCompare { Z_ALWAYS, Z_EQUAL, Z_GREATER, Z_GREATEREQUAL, Z_LESS, Z_LESSEQUAL, Z_NEVER, Z_NOTEQUAL, kZCompareCount };
    // Blend factors, for the source and the destination alike.
    enum BlendFactor {
        BF_BLENDFACTOR,
        BF_BOTHINVSRCALPHA,
        BF_BOTHSRCALPHA,
        BF_DESTALPHA,
        BF_DESTCOLOR,
        BF_INVDESTALPHA,
        BF_INVDESTCOLOR,
        BF_INVSRCALPHA,
        BF_INVSRCCOLOR,
        BF_ONE,
        BF_SRCALPHA,
        BF_SRCALPHASAT,
        BF_SRCCOLOR,
        BF_ZERO,
        kBlendFactorCount
    };
    enum Address { ADDRESS_BORDER, ADDRESS_CLAMP, ADDRESS_INDEPENDENTUV, ADDRESS_MIRROR, ADDRESS_MIRRORONCE, ADDRESS_WRAP, kAddressCount };
    enum Stencil {
        STENCIL_KEEP,
        STENCIL_ZERO,
        STENCIL_REPLACE,
        STENCIL_INCRSAT,
        STENCIL_DECRSAT,
        STENCIL_INVERT,
        STENCIL_INCR,
        STENCIL_DECR,
        STENCIL_TWOSIDED,
        kStencilCount
    };

    uint8_t pureDevice;
    uint8_t hardwareTnL;
    uint8_t hardwareRasterization;
    uint32_t deviceType;
    uint8_t minAnisotropic;
    uint8_t magAnisotropic;
    uint8_t dither;
    uint8_t depthBias;
    uint8_t wBuffer;
    uint8_t autoGenMipmap;
    uint8_t zCompare[kZCompareCount];
    uint8_t sourceBlend[kBlendFactorCount];
    uint8_t destBlend[kBlendFactorCount];
    uint8_t cubeMap;
    uint8_t mipMap;
    uint8_t perspective;
    uint8_t pow2;        // sizes must be powers of two
    uint8_t squareOnly;  // width and height must be equal
    uint8_t textureAddress[kAddressCount];
    uint32_t maxAnisotropy;
    uint32_t maxTextureWidth;
    uint32_t maxTextureHeight;
    uint32_t maxTextureRepeat;
    uint32_t maxTextureAspectRatio;
    uint8_t stencil[kStencilCount];
    float maxVertexW;
    float guardBandLeft;
    float guardBandTop;
    float guardBandRight;
    float guardBandBottom;
    float maxPointSize;
    uint32_t maxPrimitiveCount;
    uint32_t maxVertexIndex;
    uint32_t maxTextureBlendStages;
    uint32_t maxSimultaneousTextures;
    uint32_t maxActiveLights;
    uint32_t maxVertexBlendMatrices;
    uint32_t maxVertexBlendMatrixIndex;
    uint32_t vertexShaderVersion;
    uint32_t pixelShaderVersion;
    uint32_t maxVertexShaderConst;
    uint32_t dynamicFlowControlDepth;
    uint32_t staticFlowControlDepth;
};
