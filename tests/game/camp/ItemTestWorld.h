// The world of the item screen and shop rule tests, without the engine:
// fourteen player units, the item pool, buttons fed frame by frame as the
// virtual buttons would derive them, and the sounds the screens play,
// heard through distinct stand-in handles.
#pragma once

#include "game/camp/CampSound.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/UnitSound.h"

#include "tests/game/camp/ScriptedButtons.h"
#include "tests/game/unit/UnitTestWorld.h"

#include <string>
#include <vector>

class ItemTestWorld : public UnitTestWorld {
protected:
    void SetUp() override
    {
        UnitTestWorld::SetUp();
        MakePlayers();
        s_heard.clear();
        for (size_t i = 0; i < std::size(kSounds); ++i) {
            m_saved[i] = *kSounds[i].handle;
            *kSounds[i].handle = 9000 + static_cast<int32_t>(i);
        }
        SetCampSoundListener(&Record);
        SetUnitSoundListener(&Record);
        m_down = 0;
        SetButtons(0);
    }
    void TearDown() override
    {
        SetCampSoundListener(nullptr);
        SetUnitSoundListener(nullptr);
        for (size_t i = 0; i < std::size(kSounds); ++i)
            *kSounds[i].handle = m_saved[i];
        SetButtons(0);
        UnitTestWorld::TearDown();
    }

    // The masks of a frame in which `now` is down, after the last frame's.
    void SetButtons(uint16_t now) { camptest::ApplyButtons(m_down, now); }

    // The names of the sounds heard since the last call.
    static std::vector<std::string> Heard()
    {
        std::vector<std::string> names;
        for (int handle : s_heard) {
            const size_t i = static_cast<size_t>(handle - 9000);
            names.push_back(i < std::size(kSounds) ? kSounds[i].name : "?");
        }
        s_heard.clear();
        return names;
    }

    static CPlayerCharacter& Unit(int32_t id) { return *g_Field.players[static_cast<size_t>(id)]; }

    // A new player item of catalogue `number` taken by unit `id` (-1: left
    // in the bag); its index.
    static int32_t Give(int32_t id, int32_t number)
    {
        const int32_t index = g_ItemPool.CreatePlayerItem(number);
        EXPECT_GE(index, 0) << number;
        if (id >= 0)
            Unit(id).TakeItem(index);
        return index;
    }

    static std::vector<int32_t> Slots(int32_t id)
    {
        const CPlayerCharacter& unit = Unit(id);
        return std::vector<int32_t>(std::begin(unit.items), std::end(unit.items));
    }
    static int32_t Holder(int32_t index) { return g_ItemPool.PlayerItem(index)->holder; }

private:
    struct Sound {
        int32_t* handle;
        const char* name;
    };
    static inline const Sound kSounds[] = {
        {&g_SeCursor2, "cursor2"},         {&g_SeCursor3, "cursor3"},   {&g_SeCurcor1, "curcor1"},
        {&g_SeFocusCancel, "focus_cancel"}, {&g_SeShaki, "shaki"},       {&g_SeMainfocus1, "mainfocus1"},
    };
    static void Record(int handle) { s_heard.push_back(handle); }
    static inline std::vector<int> s_heard;

    int32_t m_saved[std::size(kSounds)] = {};
    uint16_t m_down = 0;
};
