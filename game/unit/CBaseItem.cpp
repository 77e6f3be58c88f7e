/*
 * Starts an item on the class defaults and copies one catalogue row over them; usesSpent, number,
 * holder and the serials have no row field and keep what they had.
 */
#include "game/unit/CBaseItem.h"

CBaseItem::CBaseItem() : name("あいてむ") {}

CBaseItem::~CBaseItem() = default;

void CBaseItem::Use() {}

void CBaseItem::ApplyCatalogueRow(const ItemCatalogueRow& row)
{
    name = row.name;
    description = row.description;
    effectText = row.effectText;
    tag = row.tag;
    kind = row.kind;
    power = row.power;
    hit = row.hit;
    critical = row.critical;
    maxUses = row.maxUses;
    rangeMin = row.rangeMin;
    rangeMax = row.rangeMax;
    restoresEachChapter = row.restoresEachChapter;
    isSupport = row.isSupport;
    fixedDamage = row.fixedDamage;
    // Entries 0 and 1 have no row field.
    effective[EFFECTIVE_VS_FLYING] = row.effectiveVsFlying;
    effective[EFFECTIVE_VS_ARMOURED] = row.effectiveVsArmoured;
}
