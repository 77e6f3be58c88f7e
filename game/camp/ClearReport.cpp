/*
 * Builds the clear report in memory and then writes it in one go. ClearReportText passes one
 * ReportLines through the head, the units, the chapters and the play time, and that call order is
 * the order of the sections. The figures are read from the save data and the field as they stand
 * at the call. WriteClearReport drops the result of the write, so a failure does not stop the
 * ending.
 */
#include "game/camp/ClearReport.h"

#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/shell/ChapterTable.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"
#include "platform/PlatText.h"
#include "platform/PlatTextFile.h"

#include <cstdint>
#include <string>

namespace {

constexpr int32_t kReportChapters = 21;
constexpr int32_t kBondRankA = 3;
constexpr const char* kLineEnd = "\r\n";

// The player characters' names as the report writes them in the character
// blocks and the partner lines, by player index.
constexpr const char* kReportNames[kPlayerCount] = {
    "グリッツ", "リア",     "ラント",     "ガインツ", "エレアノ", "ショウ",       "ニニィ",
    "カザハ",   "エーミィ", "ディハルト", "蓮花",     "アルノ",   "ベルティーナ", "ローレンソン",
};

// Each chapter's label, ending with a full-width space.
constexpr const char* kChapterLabels[kReportChapters] = {
    "序章　",   "１章　",   "２章　",   "３章　",   "４章　",   "５章　",   "６章　",
    "７章　",   "８章　",   "９章　",   "１０章　", "１１章　", "１２章　", "１３章　",
    "１４章　", "１５章　", "１６章　", "１７章　", "１８章　", "１９章　", "２０章　",
};

const std::string kRule47(47, '=');
const std::string kRule60(60, '-');
const std::string kRule45(45, '-');

// The report's text, one line at a time; every line ends with CR LF.
class ReportLines {
public:
    // Appends the parts from left to right and then the line end; without parts it gives a blank
    // line. A part has to fit one of the Append overloads: a plain char would be promoted to
    // int32_t and written as its number.
    template <class... Parts>
    void Line(const Parts&... parts)
    {
        (Append(parts), ...);
        m_text += kLineEnd;
    }
    // Moves the text out, so this is the last call on the object.
    std::string Take() { return std::move(m_text); }

private:
    void Append(const char* s) { m_text += s; }
    void Append(const std::string& s) { m_text += s; }
    void Append(int32_t n) { m_text += std::to_string(n); }

    std::string m_text;
};

// Null outside the table. Callers test for it, because a null pointer must not reach Append.
const char* ReportName(int32_t index) { return index >= 0 && index < kPlayerCount ? kReportNames[index] : nullptr; }

void WriteHead(ReportLines& out)
{
    out.Line("■Miraveth　戦績");
    out.Line();
    out.Line(kRule47);
    // Any other difficulty value writes no line.
    if (g_SaveData.difficulty == 1)
        out.Line("難易度：ノーマル");
    else if (g_SaveData.difficulty == 2)
        out.Line("難易度：ハード");
    out.Line();
    out.Line("■みんなのステータス");
    out.Line(kRule60);
    out.Line();
}

// `index` is the unit's position in g_Field.players; it picks the report name and is the first
// unit in the bond lookups.
void WriteUnit(ReportLines& out, const CPlayerCharacter& u, int32_t index)
{
    if (const char* name = ReportName(index))
        out.Line(name);
    out.Line(" レベル：", u.level, " 　経験値：", u.exp);
    out.Line(" HP：", u.maxHp, " 力：", u.stats[STAT_STR], " 魔力：", u.stats[STAT_MAG], " 技：", u.stats[STAT_SKILL],
             " 運：", u.stats[STAT_LUCK], " 速さ：", u.stats[STAT_SPEED], " 守備：", u.stats[STAT_DEF], " 魔防：",
             u.stats[STAT_RES], " 移動：", u.stats[STAT_MOVE], " ");
    out.Line();
    out.Line(" 戦闘数：", u.battleCount, "　勝利数：", u.winCount, "　負け数：", u.lossCount, "　MVP回数：", u.mvpCount,
             "　総経験値", u.totalExp);
    out.Line(" 総ダメージ：", u.damageDealt, " 　総被ダメージ：", u.damageTaken);
    out.Line("■絆がAランクの相手");
    const int32_t count = static_cast<int32_t>(g_Field.players.size());
    for (int32_t q = 0; q < count; ++q)
        if (q != index && GetBondRank(index, q) == kBondRankA)
            if (const char* name = ReportName(q))
                out.Line(name);
    out.Line(kRule60);
}

void WriteUnits(ReportLines& out)
{
    const int32_t count = static_cast<int32_t>(g_Field.players.size());
    // Empty entries are skipped without closing the gap, so `index` still matches the name table.
    for (int32_t index = 0; index < count; ++index)
        if (const CPlayerCharacter* unit = g_Field.players[static_cast<size_t>(index)])
            WriteUnit(out, *unit, index);
}

// The best unit's own name; a number that names no player unit (a save may
// hold any) gives no name.
std::string MvpName(int32_t index)
{
    // The range is tested before PlayerUnit is asked, since the number comes straight from the
    // save data.
    const CPlayerCharacter* unit = index >= 0 && index < kPlayerCount ? PlayerUnit(index) : nullptr;
    return unit ? unit->name : std::string();
}

void WriteChapters(ReportLines& out)
{
    out.Line();
    out.Line();
    out.Line("■各章のクリアターン");
    out.Line(kRule45);
    // Index 0 is the prologue, so chapter 1 is index 1; label, title, turns and best unit share
    // the same n.
    for (int32_t n = 0; n < kReportChapters; ++n) {
        out.Line(kChapterLabels[n], ChapterTitle(n));
        out.Line("クリアターン数　", g_SaveData.chapterClearTurns[n]);
        out.Line("MVP　", MvpName(g_SaveData.chapterMvp[n]));
        out.Line(kRule45);
    }
}

void WritePlayTime(ReportLines& out)
{
    const int32_t s = g_SaveData.gamePlaySeconds;
    out.Line();
    out.Line("■クリアタイム");
    // For 7384 seconds: 7384 / 3600 = 2 hours, 123 % 60 = 3 minutes, 7384 - 7380 = 4 seconds,
    // written without padding.
    out.Line(s / 3600, "時間　", s / 60 % 60, "分　", s - 60 * (s / 60), "秒");
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ClearReportText()
{
    ReportLines out;
    WriteHead(out);
    WriteUnits(out);
    WriteChapters(out);
    WritePlayTime(out);
    return out.Take();
}

std::string ClearReportPath()
{
    // The count is raised when the finale ends, after the report is written, so an ending that
    // starts with count 0 writes ClearData0.txt.
    return SaveFilePath("ClearData" + std::to_string(g_SaveData.clearCount) + ".txt");
}

bool WriteClearReportFile(const std::string& path, const std::string& bytes)
{
    // Binary: the text already holds its CR LF line ends.
    plat::TextOutFile file(path, plat::FileMode::Binary);
    if (file.is_open()) {
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Commit decides success; a failed open and a failed commit both end in the message below.
        if (file.Commit())
            return true;
    }
    plat::ConsolePrint("【writeClearReport Failed】 %s: %s\n", FileNameOf(path).c_str(), file.ErrorText().c_str());
    return false;
}

void WriteClearReport() { WriteClearReportFile(ClearReportPath(), ClearReportText()); }
