// Index buffers and indexed drawing, vertex declarations, the programmable
// vertex stage (decoding by usage, outputs, fog) and texture stages 1 to 3.
#include "platform/GfxVertexProgram.h"
#include "platform/PlatCounted.h"
#include "tests/platform/GfxTestSupport.h"

#include <cstring>
#include <functional>
#include <vector>

using namespace plat;
using namespace gfxtest;

namespace {

constexpr uint32_t kBlack = 0xFF000000;

// A program whose work is a test's function.
class TestProgram final : public Counted<GfxVertexProgram> {
public:
    using Body = std::function<void(const VertexProgramInput&, VertexProgramOutput&)>;
    TestProgram(uint32_t mask, Body body) : mask_(mask), body_(std::move(body)) {}

    uint32_t InputMask() override { return mask_; }
    void Run(const VertexProgramInput* in, VertexProgramOutput* out, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i) {
            out[i] = VertexProgramOutput{};
            body_(in[i], out[i]);
        }
        runs += count;
    }
    uint32_t runs = 0;

private:
    uint32_t mask_;
    Body body_;
};

// Clip-space vertex as the tests' programs read it: position, colour, two
// coordinate sets and a fog factor, all floats.
struct ClipInput {
    float x, y, z, w;
    float r, g, b, a;
    float u0, v0, u1, v1;
    float fog;
};

const VertexElement kClipInputDecl[] = {
    {0, 0, DECLTYPE_FLOAT4, 0, DECLUSAGE_POSITION, 0},
    {0, 16, DECLTYPE_FLOAT4, 0, DECLUSAGE_COLOR, 0},
    {0, 32, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    {0, 40, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 1},
    {0, 48, DECLTYPE_FLOAT1, 0, DECLUSAGE_BLENDWEIGHT, 0},
    DECL_END,
};

// Passes its inputs through: what the device does with the outputs is
// then under the test's control.
GfxRef<TestProgram> PassThrough()
{
    const uint32_t mask = VertexInputBit(VIN_POSITION0) | VertexInputBit(VIN_COLOR0) |
                          VertexInputBit(VIN_TEXCOORD0) | VertexInputBit(VIN_TEXCOORD1) |
                          VertexInputBit(VIN_BLENDWEIGHT0);
    return GfxRef<TestProgram>(new TestProgram(mask, [](const VertexProgramInput& in, VertexProgramOutput& out) {
        std::memcpy(out.position, in.v[VIN_POSITION0], 16);
        std::memcpy(out.color, in.v[VIN_COLOR0], 16);
        std::memcpy(out.tex0, in.v[VIN_TEXCOORD0], 8);
        std::memcpy(out.tex1, in.v[VIN_TEXCOORD1], 8);
        out.fog = in.v[VIN_BLENDWEIGHT0][0];
    }));
}

// A screen rectangle in clip space on the 64 x 64 target (pixel edges at
// whole numbers), as the four corners of a quad.
std::vector<ClipInput> ClipQuad(float left, float top, float right, float bottom, float fog = 1.0f,
                                float r = 1.0f, float g = 1.0f, float b = 1.0f, float a = 1.0f)
{
    const auto x = [](float px) { return px / 32.0f - 1.0f; };
    const auto y = [](float py) { return 1.0f - py / 32.0f; };
    return {{x(left), y(top), 0.5f, 1.0f, r, g, b, a, 0, 0, 0, 0, fog},
            {x(right), y(top), 0.5f, 1.0f, r, g, b, a, 1, 0, 1, 0, fog},
            {x(right), y(bottom), 0.5f, 1.0f, r, g, b, a, 1, 1, 1, 1, fog},
            {x(left), y(bottom), 0.5f, 1.0f, r, g, b, a, 0, 1, 0, 1, fog}};
}

const uint16_t kQuadIndices[] = {0, 1, 2, 2, 3, 0};

class ProgramStageTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
        device->Clear(0, nullptr, CLEAR_TARGET, kBlack, 0.0f, 0);
    }

    template <class T>
    GfxRef<GfxVertexBuffer> Vertices(const std::vector<T>& data, Pool pool = POOL_MANAGED, uint32_t usage = 0)
    {
        GfxRef<GfxVertexBuffer> vb;
        EXPECT_EQ(device->CreateVertexBuffer(uint32_t(data.size() * sizeof(T)), usage, 0, pool, vb.Put()), RESULT_OK);
        void* p = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &p, 0), RESULT_OK);
        std::memcpy(p, data.data(), data.size() * sizeof(T));
        vb->Unlock();
        return vb;
    }

    GfxRef<GfxIndexBuffer> Indices(const std::vector<uint16_t>& data, Pool pool = POOL_MANAGED)
    {
        GfxRef<GfxIndexBuffer> ib;
        EXPECT_EQ(device->CreateIndexBuffer(uint32_t(data.size() * 2), 0, FMT_INDEX16, pool, ib.Put()), RESULT_OK);
        void* p = nullptr;
        EXPECT_EQ(ib->Lock(0, 0, &p, 0), RESULT_OK);
        std::memcpy(p, data.data(), data.size() * 2);
        ib->Unlock();
        return ib;
    }

    GfxRef<GfxVertexDeclaration> Declaration(const VertexElement* elements)
    {
        GfxRef<GfxVertexDeclaration> d;
        EXPECT_EQ(device->CreateVertexDeclaration(elements, d.Put()), RESULT_OK);
        return d;
    }

    // Draws a clip-space quad through `program` with indices.
    Result DrawClipQuad(GfxVertexProgram* program, const std::vector<ClipInput>& quad)
    {
        GfxRef<GfxVertexBuffer> vb = Vertices(quad);
        GfxRef<GfxIndexBuffer> ib = Indices({kQuadIndices, kQuadIndices + 6});
        GfxRef<GfxVertexDeclaration> decl = Declaration(kClipInputDecl);
        device->SetVertexDeclaration(decl.Get());
        device->SetVertexShader(program);
        device->SetStreamSource(0, vb.Get(), 0, sizeof(ClipInput));
        device->SetIndices(ib.Get());
        device->BeginScene();
        const Result r = device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2);
        device->EndScene();
        return r;
    }
};

TEST_F(ProgramStageTest, IndexBufferCreationFollowsTheDeviceRules)
{
    struct Case {
        uint32_t length, usage;
        Format format;
        Pool pool;
        Result expected;
    } cases[] = {
        {12, 0, FMT_INDEX16, POOL_MANAGED, RESULT_OK},
        {12, USAGE_WRITEONLY | USAGE_DYNAMIC, FMT_INDEX16, POOL_DEFAULT, RESULT_OK},
        {12, USAGE_WRITEONLY | USAGE_SOFTWAREPROCESSING, FMT_INDEX16, POOL_SYSTEMMEM, RESULT_OK},
        {12, 0, FMT_INDEX32, POOL_MANAGED, GFXERR_INVALIDCALL},  // nothing uses 32-bit indices
        {0, 0, FMT_INDEX16, POOL_MANAGED, GFXERR_INVALIDCALL},
        {12, 0, FMT_INDEX16, POOL_SCRATCH, GFXERR_INVALIDCALL},
        {12, USAGE_DYNAMIC, FMT_INDEX16, POOL_MANAGED, GFXERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        GfxRef<GfxIndexBuffer> ib;
        EXPECT_EQ(device->CreateIndexBuffer(c.length, c.usage, c.format, c.pool, ib.Put()), c.expected)
            << c.length << " " << c.format << " " << c.pool;
        if (c.expected == RESULT_OK) {
            EXPECT_EQ(ib->GetLength(), c.length);
            void* p = nullptr;
            EXPECT_EQ(ib->Lock(4, 4, &p, 0), RESULT_OK);
            EXPECT_EQ(ib->Lock(0, 0, &p, 0), GFXERR_INVALIDCALL);  // one lock at a time
            EXPECT_EQ(ib->Unlock(), RESULT_OK);
            EXPECT_EQ(ib->Lock(8, 8, &p, 0), GFXERR_INVALIDCALL);  // past the end
        }
    }
}

TEST_F(ProgramStageTest, IndexedDrawingGivesTheFramesOfTheVerticesInIndexOrder)
{
    // Four corners drawn through six indices, once with a base vertex that
    // skips two leading vertices; both equal the six vertices drawn plainly.
    std::vector<Vertex> corners;
    AppendQuad(&corners, {8, 8, 40, 30, 0xFF20C040});
    const std::vector<Vertex> quad = {corners[0], corners[1], corners[2], corners[4]};
    device->SetFVF(kVertexFvf);
    DrawTriangles(corners);
    const Image plain = Frame();

    for (int32_t base : {0, 2}) {
        device->Clear(0, nullptr, CLEAR_TARGET, kBlack, 0.0f, 0);
        std::vector<Vertex> stream(size_t(base), Vertex{});
        stream.insert(stream.end(), quad.begin(), quad.end());
        GfxRef<GfxVertexBuffer> vb = Vertices(stream);
        GfxRef<GfxIndexBuffer> ib = Indices({7, 7, 0, 1, 2, 2, 3, 0});  // two leading indices skipped too
        device->SetStreamSource(0, vb.Get(), 0, sizeof(Vertex));
        device->SetIndices(ib.Get());
        device->BeginScene();
        EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, base, 0, 4, 2, 2), RESULT_OK);
        device->EndScene();
        EXPECT_EQ(Frame().argb, plain.argb) << "base " << base;
    }
}

TEST_F(ProgramStageTest, AnIndexOutsideTheStreamDrawsNothing)
{
    std::vector<Vertex> corners;
    AppendQuad(&corners, {8, 8, 40, 30, 0xFFFFFFFF});
    GfxRef<GfxVertexBuffer> vb = Vertices(std::vector<Vertex>{corners[0], corners[1], corners[2], corners[4]});
    device->SetFVF(kVertexFvf);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(Vertex));
    struct Case {
        std::vector<uint16_t> indices;
        int32_t base;
        uint32_t start, count;
    } cases[] = {
        {{0, 1, 2, 2, 3, 4}, 0, 0, 2},      // vertex 4 of 4
        {{0, 1, 2, 2, 3, 0}, 1, 0, 2},      // the base pushes 3 to 4
        {{0, 1, 2, 2, 3, 0}, -1, 0, 2},     // the base pulls 0 below the stream
        {{0, 1, 2, 2, 3, 0}, 0, 2, 2},      // indices past the index buffer
        {{0, 1, 2, 2, 3, 65535}, 0, 0, 2},
    };
    for (const Case& c : cases) {
        GfxRef<GfxIndexBuffer> ib = Indices(c.indices);
        device->SetIndices(ib.Get());
        device->BeginScene();
        EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, c.base, 0, 4, c.start, c.count), GFXERR_INVALIDCALL)
            << c.base << " " << c.start;
        device->EndScene();
        for (uint32_t px : Frame().argb)
            ASSERT_EQ(px, kBlack);
    }
    // Without an index buffer, or once it is gone, nothing is drawn either.
    device->SetIndices(nullptr);
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2), GFXERR_INVALIDCALL);
    device->EndScene();
}

TEST_F(ProgramStageTest, DeclarationsAreCheckedAndGivenBack)
{
    const VertexElement good[] = {
        {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0}, {0, 12, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
        {0, 16, DECLTYPE_UBYTE4, 0, DECLUSAGE_BLENDINDICES, 0}, {0, 20, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 1},
        DECL_END};
    GfxRef<GfxVertexDeclaration> decl = Declaration(good);
    uint32_t count = 0;
    ASSERT_EQ(decl->GetDeclaration(nullptr, &count), RESULT_OK);
    ASSERT_EQ(count, 5u);
    VertexElement back[5];
    ASSERT_EQ(decl->GetDeclaration(back, &count), RESULT_OK);
    EXPECT_EQ(std::memcmp(back, good, sizeof good), 0);

    const VertexElement bad[][2] = {
        {{1, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0}, DECL_END},    // stream 1
        {{0, 0, 9, 0, DECLUSAGE_POSITION, 0}, DECL_END},                  // a type the device does not decode
        {{0, 0, DECLTYPE_FLOAT3, 0, 4, 0}, DECL_END},                     // point size
        {{0, 0, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 2}, DECL_END},    // usage index 2
        {{0, 0, DECLTYPE_FLOAT3, 1, DECLUSAGE_POSITION, 0}, DECL_END},    // a method other than the default
    };
    for (const auto& b : bad) {
        GfxRef<GfxVertexDeclaration> d;
        EXPECT_EQ(device->CreateVertexDeclaration(b, d.Put()), GFXERR_INVALIDCALL) << int(b[0].usage);
    }
    const VertexElement twice[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
                                   {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0}, DECL_END};
    GfxRef<GfxVertexDeclaration> d;
    EXPECT_EQ(device->CreateVertexDeclaration(twice, d.Put()), GFXERR_INVALIDCALL);
    // A list without an end within 64 elements is refused, not read on.
    std::vector<VertexElement> endless(64, VertexElement{0, 0, DECLTYPE_FLOAT1, 0, DECLUSAGE_TEXCOORD, 0});
    EXPECT_EQ(device->CreateVertexDeclaration(endless.data(), d.Put()), GFXERR_INVALIDCALL);
}

TEST_F(ProgramStageTest, InputsAreDecodedByUsageWithTheMissingComponentsFilled)
{
    struct In {
        float px, py, pz;
        uint32_t color;       // a D3DCOLOR: 0xAARRGGBB
        uint8_t indices[4];
        float weight;
    };
    const VertexElement elements[] = {
        {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0}, {0, 12, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
        {0, 16, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_BLENDINDICES, 0}, {0, 20, DECLTYPE_FLOAT1, 0, DECLUSAGE_BLENDWEIGHT, 0},
        DECL_END};
    std::vector<VertexProgramInput> seen;
    const uint32_t mask = VertexInputBit(VIN_POSITION0) | VertexInputBit(VIN_COLOR0) |
                          VertexInputBit(VIN_BLENDINDICES0) | VertexInputBit(VIN_BLENDWEIGHT0) |
                          VertexInputBit(VIN_NORMAL1);
    GfxRef<TestProgram> program(new TestProgram(mask, [&](const VertexProgramInput& in, VertexProgramOutput& out) {
        seen.push_back(in);
        out.position[3] = 1.0f;
    }));
    const std::vector<In> data = {{1.5f, -2.0f, 3.0f, 0x80FF4000, {3, 1, 250, 7}, 0.25f},
                                  {0, 0, 0, 0, {0, 0, 0, 0}, 0}, {0, 0, 0, 0, {0, 0, 0, 0}, 0}};
    GfxRef<GfxVertexBuffer> vb = Vertices(data);
    GfxRef<GfxVertexDeclaration> decl = Declaration(elements);
    device->SetVertexDeclaration(decl.Get());
    device->SetVertexShader(program.Get());
    device->SetStreamSource(0, vb.Get(), 0, sizeof(In));
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), RESULT_OK);
    device->EndScene();
    ASSERT_EQ(seen.size(), 3u);
    const VertexProgramInput& v = seen[0];
    const float expected[][4] = {
        {1.5f, -2.0f, 3.0f, 1.0f},                        // position: w filled
        {1.0f, 64.0f / 255.0f, 0.0f, 128.0f / 255.0f},    // colour as red, green, blue, alpha
        {3, 1, 250, 7},                                   // blend indices: the bytes in order
        {0.25f, 0.0f, 0.0f, 1.0f},                        // one weight
        {0.0f, 0.0f, 0.0f, 1.0f},                         // a second normal the declaration lacks
    };
    const VertexInputSlot slots[] = {VIN_POSITION0, VIN_COLOR0, VIN_BLENDINDICES0, VIN_BLENDWEIGHT0, VIN_NORMAL1};
    for (size_t i = 0; i < std::size(slots); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(v.v[slots[i]][c], expected[i][c]) << "slot " << slots[i] << " component " << c;
}

TEST_F(ProgramStageTest, ProgramsNeedADeclarationAndFormatsAndDeclarationsReplaceEachOther)
{
    GfxRef<TestProgram> program = PassThrough();
    GfxRef<GfxVertexBuffer> vb = Vertices(ClipQuad(8, 8, 40, 40));
    GfxRef<GfxVertexDeclaration> decl = Declaration(kClipInputDecl);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(ClipInput));
    device->SetVertexShader(program.Get());
    device->SetVertexDeclaration(decl.Get());
    device->SetFVF(kVertex3Fvf);  // the format takes the declaration's place
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLEFAN, 0, 2), GFXERR_INVALIDCALL);
    device->SetVertexDeclaration(decl.Get());
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLEFAN, 0, 2), RESULT_OK);
    EXPECT_EQ(program->runs, 4u);
    // A declaration without a program is not a fixed-function layout.
    device->SetVertexShader(nullptr);
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLEFAN, 0, 2), GFXERR_INVALIDCALL);
    device->EndScene();
    // There are no pixel programs.
    EXPECT_EQ(device->SetPixelShader(nullptr), RESULT_OK);
    EXPECT_EQ(device->SetPixelShader(program.Get()), GFXERR_INVALIDCALL);
}

TEST_F(ProgramStageTest, ResetKeepsDeclarationsAndCountsDefaultPoolIndexBuffers)
{
    GfxRef<GfxVertexDeclaration> decl = Declaration(kClipInputDecl);
    GfxRef<GfxIndexBuffer> systemIndices = Indices({0, 1, 2}, POOL_SYSTEMMEM);
    GfxRef<GfxIndexBuffer> defaultIndices = Indices({0, 1, 2}, POOL_DEFAULT);
    PresentParameters pp;
    pp.backBufferWidth = width, pp.backBufferHeight = height, pp.backBufferFormat = FMT_A8R8G8B8;
    pp.flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
    EXPECT_EQ(device->Reset(&pp), GFXERR_INVALIDCALL);
    defaultIndices.Reset();
    EXPECT_EQ(device->Reset(&pp), RESULT_OK);
    // The declaration survived and still draws.
    GfxRef<TestProgram> program = PassThrough();
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    EXPECT_EQ(DrawClipQuad(program.Get(), ClipQuad(0, 0, 8, 8)), RESULT_OK);
    EXPECT_EQ(Frame().At(4, 4), 0xFFFFFFFFu);
}

TEST_F(ProgramStageTest, OutputsGoThroughClippingWithTheColourClamped)
{
    // A program writing colour components beyond 0..1 and a quad half past
    // the right edge: the colour is clamped, the quad cut at the viewport.
    GfxRef<TestProgram> program = PassThrough();
    ASSERT_EQ(DrawClipQuad(program.Get(), ClipQuad(40, 8, 100, 24, 1.0f, 2.0f, -1.0f, 0.5f, 1.0f)), RESULT_OK);
    const Image f = Frame();
    EXPECT_EQ(f.At(50, 16), 0xFFFF0080u);
    EXPECT_EQ(f.At(63, 16), 0xFFFF0080u);
    EXPECT_EQ(f.At(39, 16), kBlack);
    EXPECT_EQ(f.At(50, 24), kBlack);
    EXPECT_EQ(program->runs, 4u);  // once per vertex of the named range
}

TEST_F(ProgramStageTest, FogMixesTheFogColourByTheProgramsFactor)
{
    device->SetRenderState(RS_FOGCOLOR, 0xFF0000FF);
    device->SetRenderState(RS_ALPHATESTENABLE, 1);
    device->SetRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    device->SetRenderState(RS_ALPHAREF, 0x40);
    device->SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);  // no texture: the vertex alpha
    GfxRef<TestProgram> program = PassThrough();
    struct Case {
        bool fogOn;
        float factor, alpha;
        uint32_t expected;
    } cases[] = {
        {false, 0.0f, 1.0f, 0xFFFFFFFF},   // fog off: the factor is not used
        {true, 1.0f, 1.0f, 0xFFFFFFFF},    // all colour
        {true, 0.0f, 1.0f, 0xFF0000FF},    // all fog colour
        {true, 0.5f, 1.0f, 0xFF8080FF},    // half: 255 x 128/255 + 255 x 127/255 per channel
        {true, 0.5f, 0.5f, 0x808080FF},    // alpha untouched by fog, then tested: 0x80 passes...
        {true, 0.0f, 0.2f, kBlack},        // ...0x33 does not, whatever the fog
    };
    for (const Case& c : cases) {
        device->Clear(0, nullptr, CLEAR_TARGET, kBlack, 0.0f, 0);
        device->SetRenderState(RS_FOGENABLE, c.fogOn);
        ASSERT_EQ(DrawClipQuad(program.Get(), ClipQuad(0, 0, 16, 16, c.factor, 1, 1, 1, c.alpha)), RESULT_OK);
        EXPECT_EQ(Frame().At(8, 8), c.expected) << c.fogOn << " " << c.factor << " " << c.alpha;
    }
}

TEST_F(ProgramStageTest, LaterStagesCascadeWithTheirOwnTexturesAndCoordinateSets)
{
    // Stage 0 a 2 x 1 texture along u of set 0, stage 1 a 1 x 2 texture
    // along v of set 1. The quad's sets run 0..1 across it.
    GfxRef<GfxTexture> across = MakeTexture(2, 1, [](uint32_t x, uint32_t) { return x ? 0xFF808080u : 0xFFFFFFFFu; });
    GfxRef<GfxTexture> down = MakeTexture(1, 2, [](uint32_t, uint32_t y) { return y ? 0xFF204060u : 0xFFFF0000u; });
    device->SetTexture(0, across.Get());
    device->SetTexture(1, down.Get());
    GfxRef<TestProgram> program = PassThrough();
    struct Case {
        uint32_t op1, arg1, arg2, op2, texCoordIndex1;
        uint32_t topLeft, bottomRight;
    } cases[] = {
        // Stage 1 off: stage 0 alone.
        {TOP_DISABLE, TA_TEXTURE, TA_CURRENT, TOP_DISABLE, 1, 0xFFFFFFFF, 0xFF808080},
        {TOP_MODULATE, TA_TEXTURE, TA_CURRENT, TOP_DISABLE, 1, 0xFFFF0000, 0xFF102030},
        {TOP_SELECTARG2, TA_TEXTURE, TA_CURRENT, TOP_DISABLE, 1, 0xFFFFFFFF, 0xFF808080},
        {TOP_ADD, TA_TEXTURE, TA_CURRENT, TOP_DISABLE, 1, 0xFFFFFFFF, 0xFFA0C0E0},
        {TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_DISABLE, 1, 0xFFFF0000, 0xFF204060},
        {TOP_SUBTRACT, TA_TEXTURE, TA_CURRENT, TOP_DISABLE, 1, 0xFFFF0000, 0xFF102030},  // as MODULATE
        // Stage 1 reading set 0: its v is 0 at the top and 1 at the bottom too.
        {TOP_SELECTARG1, TA_TEXTURE, TA_CURRENT, TOP_DISABLE, 0, 0xFFFF0000, 0xFF204060},
        // Stage 2 adds the diffuse colour (white) to what stage 1 gave.
        {TOP_MODULATE, TA_TEXTURE, TA_CURRENT, TOP_ADD, 1, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        device->Clear(0, nullptr, CLEAR_TARGET, kBlack, 0.0f, 0);
        device->SetTextureStageState(1, TSS_COLOROP, c.op1);
        device->SetTextureStageState(1, TSS_COLORARG1, c.arg1);
        device->SetTextureStageState(1, TSS_COLORARG2, c.arg2);
        device->SetTextureStageState(1, TSS_TEXCOORDINDEX, c.texCoordIndex1);
        device->SetTextureStageState(2, TSS_COLOROP, c.op2);
        device->SetTextureStageState(2, TSS_COLORARG1, TA_DIFFUSE);
        device->SetTextureStageState(2, TSS_COLORARG2, TA_CURRENT);
        ASSERT_EQ(DrawClipQuad(program.Get(), ClipQuad(0, 0, 32, 32)), RESULT_OK);
        const Image f = Frame();
        EXPECT_EQ(f.At(2, 2), c.topLeft) << c.op1 << " " << c.op2 << " " << c.texCoordIndex1;
        EXPECT_EQ(f.At(29, 29), c.bottomRight) << c.op1 << " " << c.op2 << " " << c.texCoordIndex1;
    }
}

TEST_F(ProgramStageTest, LaterStagesAlsoShadePreTransformedDrawsThroughTheGenericPath)
{
    // Stage 1 modulating by a texture on the same coordinates: the fast
    // paths stand aside and the result is the product.
    GfxRef<GfxTexture> red = MakeTexture(1, 1, [](uint32_t, uint32_t) { return 0xFFFF8000u; });
    GfxRef<GfxTexture> half = MakeTexture(1, 1, [](uint32_t, uint32_t) { return 0xFF808080u; });
    device->SetTexture(0, red.Get());
    device->SetTexture(1, half.Get());
    device->SetTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
    device->SetTextureStageState(1, TSS_TEXCOORDINDEX, 0);
    device->SetFVF(kVertexFvf);
    DrawQuads({{4, 4, 20, 20}});
    EXPECT_EQ(Frame().At(10, 10), 0xFF804000u);
}

}  // namespace
