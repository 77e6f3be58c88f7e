// Stages made for the tests with the stage writer's records.
#pragma once

#include "game/field/StageFile.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace stagetest {

using Bytes = std::vector<uint8_t>;

inline CObjectChip Place(int32_t typeId, int32_t x, int32_t y, std::initializer_list<int32_t> items = {},
                         float level = 1.0f, float state = 0.0f, float value1 = 0.0f, float value2 = 0.0f)
{
    CObjectChip c;
    c.typeId = typeId;
    c.x = x;
    c.y = y;
    int slot = 0;
    for (int32_t item : items)
        c.items[slot++] = item;
    c.level = level;
    c.state = state;
    c.value1 = value1;
    c.value2 = value2;
    return c;
}

inline CMapModel Map(int32_t id, int32_t width, int32_t height, std::vector<int32_t> chips = {})
{
    CMapModel m;
    m.id = id;
    m.width = width;
    m.height = height;
    for (int32_t v : chips) {
        CMapChip chip;
        chip.value = v;
        m.chips.push_back(chip);
    }
    return m;
}

// Two maps (ids 1, then 0) with every field of every record set to
// something of its own, texts with bytes that need escaping among them.
inline CStageModel SampleStage()
{
    CStageModel s;
    s.stageInt1 = -7;
    s.stageInt2 = 123456;
    s.stageText1 = "ステージ";
    s.stageText2 = std::string("quote \" back \\ nul \0 end", 24);
    CMapModel first = Map(1, 3, 2, {1, 0, 100, 3, 200, 0});
    first.image = 4;
    s.maps.push_back(first);
    CMapModel m = Map(0, 4, 3, {0, 1, 2, 3, 100, 101, 102, 0, 202, 0, 0, 224, 5});
    m.mapText1 = "map\tone";
    m.mapInt1 = 1;
    m.image = 20;
    m.mapInt2 = -2;
    m.mapText2 = "two";
    m.mapInt3 = 3;
    m.mapInt4 = INT32_MIN;
    m.mapInt5 = INT32_MAX;
    CObjectChip enemy = Place(4, 1, 2, {1, 2, 0, 0, 1003}, 5.5f, 0.25f, -3.75f, 1e-3f);
    enemy.mode = 12;
    enemy.mode2 = 1;
    enemy.mode3 = 8;
    enemy.param1 = 4;
    enemy.param2 = -5;
    enemy.param3 = 6;
    m.objects.push_back(enemy);
    m.objects.push_back(Place(300, 0, 0));
    m.objects.push_back(Place(144, 3, 2, {}, 0.0f, 6.0f, 1.0f));
    s.maps.push_back(m);
    return s;
}

// One 12 x 10 map of id 0 with every kind of chip and placement: the map
// objects and events of the grid, enemies with weapons, a third-faction
// unit, stage traps, events and three start cells.
inline CStageModel EveryKindStage()
{
    std::vector<int32_t> chips(12 * 10, 0);
    auto chip = [&chips](int x, int y, int32_t v) { chips[static_cast<size_t>(y) * 12 + x] = v; };
    chip(1, 1, 1);
    chip(2, 1, 2);
    chip(3, 1, 3);
    chip(4, 1, 100);
    chip(5, 1, 101);
    chip(6, 1, 102);
    chip(7, 1, 200);
    chip(8, 1, 50);  // no kind
    CStageModel s;
    CMapModel m = Map(0, 12, 10, chips);
    m.image = 3;
    m.objects = {
        Place(1, 6, 5, {1}, 3.0f),       Place(4, 7, 5, {56}, 2.0f),   Place(99, 8, 5, {1, 2}, 1.0f),
        Place(120, 9, 8, {1}, 1.0f),     Place(140, 2, 7, {}, 1.0f),   Place(144, 3, 7, {}, 1.0f, 6.0f, 1.0f),
        Place(202, 10, 1),               Place(224, 10, 2),            Place(300, 1, 8),
        Place(301, 2, 8),                Place(302, 3, 8),             Place(19, 4, 4),
    };
    s.maps.push_back(m);
    return s;
}

// A 25 x 20 map of the scripted kinds: reinforcement points of several
// scripts (one on the bottom edge), every scene (the flag-waiting ones on
// flag 5), the three magic circles and the four detonator switches.
inline CStageModel ScenesStage()
{
    CStageModel s;
    CMapModel m = Map(0, 25, 20, std::vector<int32_t>(25 * 20, 0));
    int x = 0;
    for (int32_t script : {0, 1, 2, 11, 19, 21, 38, 40}) {
        CObjectChip point = Place(223, x, x % 2 ? 19 : 0, {}, 0.0f, static_cast<float>(script), 2.0f);
        point.param1 = 5;
        m.objects.push_back(point);
        x += 3;
    }
    for (int32_t scene = 0; scene <= 13; ++scene) {
        CObjectChip event = Place(227, scene + 5, 6, {}, 0.0f, static_cast<float>(scene));
        event.param1 = 5;
        m.objects.push_back(event);
    }
    for (int i = 0; i < 3; ++i)
        m.objects.push_back(Place(229, 2 + 3 * i, 16, {}, 0.0f, static_cast<float>(i)));
    for (int i = 0; i < 4; ++i)
        m.objects.push_back(Place(228, i * 6, 14, {}, 0.0f, static_cast<float>(i)));
    m.objects.push_back(Place(4, 10, 8, {1}, 3.0f));
    m.objects.push_back(Place(300, 5, 7));
    s.maps.push_back(m);
    return s;
}

}  // namespace stagetest
