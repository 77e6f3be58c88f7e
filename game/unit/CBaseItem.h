// An item of the game: a weapon, staff, magic, ribbon, trap item, consumable
// or an enemy's drop. Every concrete item class is generated from the
// catalogue tables under game/unit/data (game/unit/ItemClasses.h); the item
// pool's factories are the only code that makes them.
#pragma once

#include <cstdint>
#include <string>

enum ItemKind {
    ITEM_DAGGER = 1,
    ITEM_SWORD = 2,
    ITEM_CLUB = 3,
    ITEM_GREAT_BLADE = 4,
    ITEM_KNIGHT_SWORD = 5,
    ITEM_LANCE = 6,
    ITEM_BOW = 7,
    ITEM_SLINGSHOT = 8,
    ITEM_FIRE_MAGIC = 9,
    ITEM_WIND_ICE_MAGIC = 10,
    ITEM_HEAL_STAFF = 11,
    ITEM_STATUS_STAFF = 12,
    ITEM_RIBBON = 13,
    ITEM_TRAP = 14,
    ITEM_CONSUMABLE = 15,  // also the money drops
    ITEM_ENEMY_SWORD = 16,
    ITEM_ENEMY_BOW = 17,
    ITEM_ENEMY_MAGIC = 18,
    ITEM_ENEMY_HEAL_STAFF = 19,
    ITEM_ENEMY_STATUS_STAFF = 20,
    // 21 names no item
    ITEM_ENEMY_DAGGER = 22,
    ITEM_ENEMY_LANCE = 23,
    ITEM_ENEMY_SHIELD = 24,
    ITEM_ENEMY_ROD = 25,
    ITEM_ENEMY_HATCHET = 26,
    ITEM_ENEMY_FIST = 27,
    ITEM_ENEMY_BOMB = 28,
    ITEM_ENEMY_AXE = 29,
    // 30 names no item
    ITEM_ENEMY_THROWN_BLADE = 31,
};

// Indexes of CBaseItem::effective.
enum ItemEffective {
    EFFECTIVE_VS_FLYING = 2,
    EFFECTIVE_VS_ARMOURED = 3,
};

// One catalogue row as the generated constructors apply it. Texts are the
// game's Shift-JIS strings.
struct ItemCatalogueRow {
    const char* name;
    const char* description;
    const char* effectText;
    const char* tag;
    int32_t kind;
    int32_t power;
    int32_t hit;
    int32_t critical;
    int32_t maxUses;
    int32_t rangeMin;
    int32_t rangeMax;
    uint8_t restoresEachChapter;
    uint8_t isSupport;
    uint8_t fixedDamage;
    uint8_t effectiveVsFlying;
    uint8_t effectiveVsArmoured;
};

class CBaseItem {
public:
    CBaseItem();
    // Virtual: the pool deletes the generated classes through this base.
    virtual ~CBaseItem();
    CBaseItem(const CBaseItem&) = delete;
    CBaseItem& operator=(const CBaseItem&) = delete;

    // Using a consumable; nothing in every other class.
    virtual void Use();

    bool HasUsesLeft() const { return usesSpent < maxUses; }

    int32_t playerSerial = 0;  // position in the player item list
    int32_t enemySerial = 0;   // position in the enemy item list
    int32_t otherSerial = 0;   // position in the third-faction item list
    int32_t number = 0;        // the catalogue number the factory was called with
    int32_t kind = ITEM_DAGGER;
    int32_t isSupport = 0;     // acts on allies (heal staves, ribbons)
    std::string name;
    std::string description;
    std::string effectText;    // consumables: the item-use window's text
    std::string tag;           // stat consumables: a short stat tag
    int32_t power = 1;
    int32_t hit = 50;
    int32_t critical = 0;
    int32_t maxUses = 20;
    int32_t usesSpent = 0;
    uint8_t restoresEachChapter = 1;
    int32_t rangeMin = 1;
    int32_t rangeMax = 1;
    uint8_t fixedDamage = 0;
    // Player items: 0 in the bag, player id + 1 held, -1 spent and dropped.
    // Enemy and third-faction items: the holder's serial.
    int32_t holder = 0;
    uint8_t effective[4] = {};

protected:
    // What every generated constructor runs after the defaults above.
    void ApplyCatalogueRow(const ItemCatalogueRow& row);
};
