// The world of the command-menu tests: text-grid fields, the sounds the unit
// module plays (each shared handle set to a number of its own), buttons
// pressed for one frame, and events that record the calls they get.
#pragma once

#include "tests/game/TextField.h"
#include "tests/game/unit/UnitTestWorld.h"

#include "game/battle/CMapCursor.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/UnitSound.h"

#include <initializer_list>
#include <vector>

// Numbers the shared sound handles stand for in these tests.
enum TestSound {
    SE_CURCOR1 = 101,
    SE_SHAKI,
    SE_FOCUS_CANCEL,
    SE_MAINFOCUS1,
    SE_KEY,
    SE_WALK,
};

// An event that counts its Update and Activate calls.
class RecordingEvent : public CEventBaseObject {
public:
    void Update() override { ++updates; }
    void Activate() override { ++activations; }
    int updates = 0;
    int activations = 0;
};

class CommandTestWorld : public UnitTestWorld {
protected:
    void SetUp() override
    {
        UnitTestWorld::SetUp();
        Sounds().clear();
        SetUnitSoundListener(&Hear);
        SetHandles({SE_CURCOR1, SE_SHAKI, SE_FOCUS_CANCEL, SE_MAINFOCUS1, SE_KEY, SE_WALK});
        g_InputTrigger = 0;
        g_MapCursor = CMapCursor();
        g_Chapter = 3;
        g_BattleMap.subState = BMS_COMMAND_MENU;
        g_BattleMap.stateFrames = 10;
    }

    void TearDown() override
    {
        SetUnitSoundListener(nullptr);
        SetHandles({-1, -1, -1, -1, -1, -1});
        g_InputTrigger = 0;
        g_Chapter = 0;
        UnitTestWorld::TearDown();
    }

    static std::vector<int>& Sounds()
    {
        static std::vector<int> sounds;
        return sounds;
    }

    // The sounds heard since the last call.
    static std::vector<int> TakeSounds()
    {
        std::vector<int> heard;
        heard.swap(Sounds());
        return heard;
    }

    // A new player item of catalogue number `number` taken by the unit; its index.
    static int32_t Give(CPlayerCharacter& unit, int32_t number)
    {
        const int32_t index = g_ItemPool.CreatePlayerItem(number);
        unit.TakeItem(index);
        return index;
    }

    static void Kinds(CBaseCharacter& unit, std::initializer_list<int32_t> kinds)
    {
        std::fill(std::begin(unit.usableKinds), std::end(unit.usableKinds), -1);
        std::copy(kinds.begin(), kinds.end(), unit.usableKinds);
    }

    static void Hurt(CPlayerCharacter& unit, int32_t hp = 5, int32_t maxHp = 20)
    {
        unit.hp = hp;
        unit.maxHp = maxHp;
    }

    static std::vector<int32_t> BuildMenu(CPlayerCharacter& unit)
    {
        unit.BuildCommandMenu();
        return std::vector<int32_t>(unit.menuCommands, unit.menuCommands + unit.menuCount);
    }

    // One frame of a slot with `buttons` newly pressed; the inventory counts
    // are refreshed first, as the battle map does every frame.
    static void Frame(CPlayerCharacter& unit, void (CPlayerCharacter::*slot)(), uint16_t buttons = 0)
    {
        CountPlayerInventories();
        g_InputTrigger = buttons;
        (unit.*slot)();
        g_InputTrigger = 0;
    }

private:
    static void Hear(int handle) { Sounds().push_back(handle); }

    static void SetHandles(std::initializer_list<int> values)
    {
        int* handles[] = {&g_SeCurcor1, &g_SeShaki, &g_SeFocusCancel, &g_SeMainfocus1, &g_SeKey, &g_SeWalk};
        int i = 0;
        for (int value : values)
            *handles[i++] = value;
    }
};
