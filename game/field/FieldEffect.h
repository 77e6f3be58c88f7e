// One entry of the field-effect ring: the popups, cell icons, trap bursts and
// message lines shown over the battle map. Entries are started by
// CField::AddEffect and advanced and drawn by FieldEffectDraw.
#pragma once

#include <cstdint>

enum FieldEffectKind {
    FX_NONE = 0,
    FX_NUMBER = 2,
    FX_MISS = 3,
    FX_CELL_ICON = 5,
    FX_BURST_RING = 9,
    FX_BURST_SPARK = 13,
    FX_TRAP_BURST = 30,
    FX_BURST_SHARD = 64,
    FX_NEWS_PLAYER = 73,
    FX_NEWS_ENEMY = 74,
    FX_PICKUP_NOTE = 75,
    FX_REWARD_NOTE = 76,
};

struct FieldEffect {
    int32_t kind = FX_NONE;
    uint8_t active = 0;
    int32_t frame = 0;
    float param = 0.0f;
    int32_t alpha = 0;
    float velocity = 0.0f;
    float value = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};
