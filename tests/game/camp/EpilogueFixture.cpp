/*
 * Builds the game state the epilogue tests share and the bytes their clear report is compared
 * with. SetReportFixture works in place on the global field and save data: it makes the units,
 * writes formula values over them, wipes their bonds, then sets the few bonds and odd chapter
 * records it wants. ExpectedReport reads a stored UTF-8 report through ReadBytes and converts it
 * to what the game writes. Nothing here restores the globals, so a test has to clear what it
 * leaves behind.
 */
#include "tests/game/camp/EpilogueFixture.h"

#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/unit/CPlayerCharacter.h"
#include "platform/PlatText.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace epiloguetest {

void ClearBonds()
{
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit)
            std::fill(std::begin(unit->bondRank), std::end(unit->bondRank), 0);
}

void SetOwnRank(int32_t a, int32_t b, int32_t rank)
{
    if (CPlayerCharacter* unit = PlayerUnit(a))
        unit->bondRank[b] = rank;
}

void SetReportFixture()
{
    static const char* const kNames[kPlayerCount] = {
        "グリッツ", "リア",     "ラント",             "ガインツ", "エレアノ", "ショウ",       "ニニィ",
        "カザハ",   "エーミィ", "ディハルト（神官）", "蓮花",     "アルノ",   "ベルティーナ", "ローレンソン",
    };
    g_Field.CreatePlayers();
    for (int32_t i = 0; i < kPlayerCount; ++i) {
        CPlayerCharacter& u = *PlayerUnit(i);
        u.name = kNames[i];
        u.level = i + 1;
        u.exp = 7 * i;
        u.maxHp = 18 + i;
        for (int32_t k = 0; k < STAT_COUNT; ++k)
            u.stats[k] = 3 + k + i;
        u.battleCount = 10 + i;
        u.winCount = 8 + i;
        u.lossCount = i % 3;
        u.mvpCount = i;
        u.totalExp = 100 * i;
        u.damageDealt = 50 * i;
        u.damageTaken = 30 * i - 100;
    }
    // The wipe has to come before the ranks below: units that existed already may still hold ranks
    // from an earlier test.
    ClearBonds();
    for (int32_t partner : {3, 4}) {
        SetOwnRank(2, partner, 3);
        SetOwnRank(partner, 2, 3);
    }
    SetOwnRank(2, 7, 2);
    g_SaveData.difficulty = 1;
    for (int32_t n = 0; n < kSaveChapterCount; ++n) {
        g_SaveData.chapterClearTurns[n] = 5 + n;
        g_SaveData.chapterMvp[n] = n % kPlayerCount;
    }
    // These odd records must follow the loop, which gives chapter 3 eight turns and chapters 4 and
    // 5 the units 4 and 5.
    g_SaveData.chapterClearTurns[3] = -2;
    g_SaveData.chapterMvp[4] = 20;
    g_SaveData.chapterMvp[5] = -1;
    g_SaveData.gamePlaySeconds = 3725;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string ExpectedReport(const std::string& name)
{
    const std::string utf8 = ReadBytes(std::string(MV_CAMP_DATA_DIR) + "/" + name);
    std::string crlf;
    for (char c : utf8) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return plat::Utf8ToCp932(crlf);
}

}  // namespace epiloguetest
