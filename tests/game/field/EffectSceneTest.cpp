// The particle effects and the field-effect ring on the generated data.bin
// through the headless harness: the eighteen effect files load into slots
// 0-17 and, played in a grid, match their golden frame; after a forced
// device loss and reset every effect plays again without a file being
// opened; a missing file leaves its slot empty; and a ring scene (popups,
// a miss, cell icons, a trap burst, news lines, a reward note) matches its
// golden frames at chosen frames.
#include "tests/game/field/ShellGameTest.h"

#include "engine/gfx/Kesta3D.h"
#include "game/battle/CBattleMap.h"
#include "game/field/CEffectSystem.h"
#include "game/field/CField.h"
#include "game/field/FieldEffectDraw.h"
#include "game/shell/GameShell.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "tests/harness/FontGolden.h"
#include "tests/harness/SampleGame.h"
#include "tests/platform/GfxTestSupport.h"

#include <gtest/gtest.h>

#include "engine/file/KestaFile.h"
#include "platform/PlatText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using shelltest::ShellFixture;

using harness::BackBuffer;

class OnData : public ShellGameTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness::SampleDataExists());
        BootOn(MV_DATA_BIN);
        Kesta3D::SetCallbackDeviceLost(&OnDeviceLost);
        Kesta3D::SetCallbackDeviceReset(&OnDeviceReset);
    }
    void TearDown() override
    {
        DestroyEffectSystem();
        FinishAndReset();
    }

    // Every effect once, six to a row, advanced `frames` frames.
    static void PlayGrid(int frames)
    {
        g_EffectSystem->manager->StopAllEffects();
        for (int32_t slot = 0; slot < 18; ++slot)
            EXPECT_NE(g_EffectSystem->Play(slot, 140.0f + 200.0f * (slot % 6), 160.0f + 220.0f * (slot / 6)), 0)
                << slot;
        for (int i = 0; i < frames; ++i)
            g_EffectSystem->manager->Update(1.0f);
    }
};

TEST_F(OnData, TheEighteenEffectsLoadAndPlayInAGrid)
{
    testing::internal::CaptureStdout();
    CreateEffectSystem();
    CreateEffectSystem();  // a second call changes nothing
    LoadSharedEffects();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(g_EffectSystem && g_EffectSystem->renderer) << printed;
    EXPECT_EQ(printed.find("loadEffect"), std::string::npos) << printed;
    for (int32_t slot = 0; slot < 128; ++slot)
        EXPECT_EQ(g_EffectSystem->effects[slot] != nullptr, slot < 18) << slot;
    g_EffectSystem->centerX = 640.0f;
    g_EffectSystem->centerY = 360.0f;
    g_EffectSystem->UpdateCamera();
    EXPECT_EQ(g_EffectSystem->Play(20, 0, 0), 0);
    EXPECT_EQ(g_EffectSystem->Play(200, 0, 0), 0);
    EXPECT_EQ(g_EffectSystem->Play(-1, 0, 0), 0);

    PlayGrid(10);
    EXPECT_GT(g_EffectSystem->manager->ParticleCount(), 18 * 16);
    ShellFixture::frame = [] { shelltest::BattleMapFrame([] {}); };
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_EffectSystem->renderer->SquaresThisFrame(), g_EffectSystem->manager->ParticleCount());
    EXPECT_TRUE(gfxtest::MatchesGolden(BackBuffer().Get(), "effect_grid"));

    // Lost and back: the same frame again, and no file opened.
    const int32_t opens = g_EffectSystem->effectFiles->OpenCount() + g_EffectSystem->textureFiles->OpenCount();
    EXPECT_GT(opens, 18);
    Kesta3D::GetDevice()->ForceLoss(0);
    ASSERT_TRUE(h.Step(3));
    EXPECT_FALSE(Kesta3D::IsResetPending());
    // The instances kept their state: the sheets came back from memory.
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(gfxtest::MatchesGolden(BackBuffer().Get(), "effect_grid"));
    for (int32_t slot = 0; slot < 18; ++slot)
        EXPECT_NE(g_EffectSystem->Play(slot, 640.0f, 360.0f), 0) << slot;
    EXPECT_EQ(g_EffectSystem->effectFiles->OpenCount() + g_EffectSystem->textureFiles->OpenCount(), opens);
}

// The generated effect files are the fuzz target's seeds: MV_UPDATE_SEEDS=1
// writes them; every committed seed must parse.
TEST_F(OnData, GeneratedEffectsAreTheFuzzSeeds)
{
    const std::filesystem::path dir = std::filesystem::path(MV_SEED_DIR) / "fuzz_efk";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    for (const char* file : kSharedEffectFiles) {
        KestaFileHandle* handle = KestaFile::Open(file, true);
        ASSERT_NE(handle, nullptr) << file;
        std::string text(KestaFile::GetSize(handle), '\0');
        EXPECT_EQ(KestaFile::Read(handle, static_cast<uint32_t>(text.size()), text.data()), text.size());
        KestaFile::Close(handle);
        plat::fx::EffectDesc desc;
        std::string error;
        EXPECT_TRUE(plat::fx::ParseEffect(text, &desc, &error)) << file << ": " << error;
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(dir);
            std::ofstream(dir / std::filesystem::path(file).filename(), std::ios::binary) << text;
        }
    }
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        plat::fx::EffectDesc desc;
        std::string error;
        EXPECT_TRUE(plat::fx::ParseEffect(text, &desc, &error)) << entry.path() << ": " << error;
        ++count;
    }
    EXPECT_EQ(count, 18u);
}

TEST_F(OnData, AMissingFileLeavesItsSlotEmpty)
{
    CreateEffectSystem();
    ASSERT_TRUE(g_EffectSystem->renderer);
    testing::internal::CaptureStdout();
    auto effect = g_EffectSystem->LoadEffect("effect/none.efk", 1.0f);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(effect, nullptr);
    // Console lines go out as UTF-8; the literal is Shift-JIS.
    EXPECT_EQ(printed, plat::Cp932ToUtf8("【loadEffect】 effect/none.efk: file not found\n"));
    EXPECT_EQ(g_EffectSystem->Play(3, 100, 100), 0);  // never loaded
    g_EffectSystem->effects[3] = g_EffectSystem->LoadEffect("effect/plFire.efk", 1.0f);
    EXPECT_NE(g_EffectSystem->Play(3, 100, 100), 0);
    // The loader fills only empty entries: slot 3 keeps what it holds.
    const plat::fx::Effect* held = g_EffectSystem->effects[3].get();
    testing::internal::CaptureStdout();
    LoadSharedEffects();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_EffectSystem->effects[3].get(), held);
    EXPECT_NE(g_EffectSystem->effects[4], nullptr);
}

TEST_F(OnData, SlotFivePlaysAtItsKitPositionMirrored)
{
    CreateEffectSystem();
    g_EffectSystem->effects[5] = g_EffectSystem->LoadEffect("effect/plAxe.efk", 1.0f);
    const plat::fx::Handle handle = g_EffectSystem->Play(5, 480.0f, 240.0f);
    ASSERT_NE(handle, 0);
    const plat::fx::Matrix43 m = g_EffectSystem->manager->GetBaseMatrix(handle);
    EXPECT_FLOAT_EQ(m.m[3][0], 30.0f);
    EXPECT_FLOAT_EQ(m.m[3][1], 15.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], 0.0f);
    EXPECT_FLOAT_EQ(m.m[1][1], -1.0f);
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
    // The view centre (640, 360) looks from (40, 22.5, 50): map pixel (480,
    // 240) lands on screen pixel (480, 240).
    g_EffectSystem->centerX = 640.0f;
    g_EffectSystem->centerY = 360.0f;
    g_EffectSystem->UpdateCamera();
    const plat::fx::Vec3 s = g_EffectSystem->renderer->ToScreen({30.0f, 15.0f, 0.0f});
    EXPECT_NEAR(s.x, 480.0f, 1e-3);
    EXPECT_NEAR(s.y, 240.0f, 1e-3);
}

TEST_F(OnData, ARingSceneMatchesItsGoldenFrames)
{
    testing::internal::CaptureStdout();
    LoadSpriteSlots({40, 42, 90});
    LoadSharedFonts();
    testing::internal::GetCapturedStdout();
    g_Field.AllocateEffects();
    ResetFieldEffects();
    g_Scene = SCENE_BATTLE_MAP;
    g_MapScroll.scrollX = 60.0f;
    g_MapScroll.scrollY = 30.0f;
    g_Field.AddEffect(FX_NUMBER, 25.0f, 0.0f, 300.0f, 200.0f);
    g_Field.AddEffect(FX_MISS, 0.0f, 0.5f, 500.0f, 200.0f);
    for (int icon = 0; icon < 3; ++icon)
        g_Field.AddEffect(FX_CELL_ICON, static_cast<float>(icon), 0.0f, 300.0f + 60.0f * icon, 400.0f);
    g_Field.AddEffect(FX_TRAP_BURST, 0.0f, 0.0f, 800.0f, 300.0f);
    g_Field.AddEffect(FX_NEWS_PLAYER, 140.0f, 0.0f, 0.0f, 0.0f);
    g_Field.AddEffect(FX_NEWS_ENEMY, 501.0f, 0.0f, 0.0f, 0.0f);
    g_Field.AddEffect(FX_REWARD_NOTE, 2.0f, 0.0f, 0.0f, 0.0f);
    ShellFixture::frame = [] { shelltest::BattleMapFrame([] { UpdateDrawFieldEffects(); }); };
    ASSERT_TRUE(h.Step(8));
    EXPECT_TRUE(harness::MatchesFontGolden(BackBuffer().Get(), "field_effects_8"));
    ASSERT_TRUE(h.Step(22));
    EXPECT_TRUE(harness::MatchesFontGolden(BackBuffer().Get(), "field_effects_30"));
    // Each entry is free once its lifetime has run.
    ASSERT_TRUE(h.Step(200));
    for (const FieldEffect* e : g_Field.effects)
        EXPECT_FALSE(e->active);
    EXPECT_EQ(g_BattleMap.messageLineCount, 0);
}

}  // namespace
