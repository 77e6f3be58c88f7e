/*
 * Checks the block of light values meant for the shader, first as the engine fills it straight
 * after initialisation and then as packed from a table made up in the test. Comparing raw bytes
 * also fixes the layout of the vectors.
 */
#include "engine/gfx/KestaLight.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(KestaLight, NoLightIsOnAfterInitialize)
{
    ASSERT_TRUE(KestaLight::Initialize());
    KestaLightShaderParameter block;
    // Any byte that GetShaderParameter leaves unwritten keeps 0xAB and fails the comparison with
    // the zeroed block.
    std::memset(&block, 0xAB, sizeof block);
    KestaLight::GetShaderParameter(&block);
    const KestaLightShaderParameter zero{};
    EXPECT_EQ(std::memcmp(&block, &zero, sizeof block), 0);
}

TEST(KestaLight, PackingFillsOnlyEnabledLights)
{
    KestaLightTable table{};
    table.enabled[1] = 1;
    table.lights[1].type = LIGHT_DIRECTIONAL;
    table.lights[1].attenuation1 = 0.25f;
    table.lights[1].position = {1, 2, 3};
    table.lights[1].direction = {0, -1, 0};
    table.lights[1].diffuse = {0.5f, 0.6f, 0.7f, 0.8f};
    table.enabled[2] = 1;
    table.lights[2].type = LIGHT_POINT;
    table.lights[3].diffuse = {1, 1, 1, 1};  // off: not packed
    // Light 0 stays off, yet its specular is still expected at the start of the block's specular,
    // unlike its position, which stays zero.
    table.lights[0].specular = {0.1f, 0.2f, 0.3f, 0.4f};
    table.globalAmbient = {0.9f, 0.8f, 0.7f, 0.6f};

    KestaLightShaderParameter block;
    KestaLight::PackShaderParameter(table, &block);
    const uint32_t enabled[4] = {0, 1, 1, 0};
    const uint32_t directional[4] = {0, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(block.enabled[i], enabled[i]) << i;
        EXPECT_EQ(block.directional[i], directional[i]) << i;
    }
    EXPECT_EQ(block.attenuation[1], 0.25f);
    // Three-component positions and directions gain a fourth component of 1, directions included.
    // That tells a light at the origin, (0, 0, 0, 1), from one that is off, (0, 0, 0, 0).
    const float position[4] = {1, 2, 3, 1}, direction[4] = {0, -1, 0, 1}, diffuse[4] = {0.5f, 0.6f, 0.7f, 0.8f};
    const float pointPosition[4] = {0, 0, 0, 1}, off[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(block.position[1], position, sizeof position), 0);
    EXPECT_EQ(std::memcmp(block.direction[1], direction, sizeof direction), 0);
    EXPECT_EQ(std::memcmp(block.diffuse[1], diffuse, sizeof diffuse), 0);
    EXPECT_EQ(std::memcmp(block.position[2], pointPosition, sizeof pointPosition), 0);
    EXPECT_EQ(std::memcmp(block.diffuse[3], off, sizeof off), 0);
    EXPECT_EQ(std::memcmp(block.position[0], off, sizeof off), 0);
    const float specular[4] = {0.1f, 0.2f, 0.3f, 0.4f}, ambient[4] = {0.9f, 0.8f, 0.7f, 0.6f};
    EXPECT_EQ(std::memcmp(block.specular, specular, sizeof specular), 0);
    EXPECT_EQ(std::memcmp(block.ambient, ambient, sizeof ambient), 0);
}
