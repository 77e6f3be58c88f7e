// The stage files (stage/N_0.dsm and stage/N_0_h.dsm), written from the same
// stage tables as the backgrounds by the game's own stage writer: map id 0
// with the table's image, size and cell grid, and the table's placements.
// The hard stage raises every unit's level by kHardLevels.
#include "game/field/StageWriter.h"
#include "tools/mvsample/Modules.h"
#include "tools/mvsample/StageTable.h"

#include <memory>

namespace mvsample {
namespace {

constexpr int kHardLevels = 2;

// Enemies, bosses and third-faction units.
bool IsUnit(int typeId)
{
    return (typeId >= 1 && typeId <= 99) || (typeId >= 120 && typeId <= 139);
}

CObjectChip ToObjectChip(const StagePlacement& p, bool hard)
{
    CObjectChip chip;
    chip.typeId = p.typeId;
    chip.x = p.x;
    chip.y = p.y;
    chip.level = static_cast<float>(p.level + (hard && IsUnit(p.typeId) ? kHardLevels : 0));
    chip.state = static_cast<float>(p.state);
    chip.value1 = static_cast<float>(p.value1);
    chip.param1 = p.param1;
    chip.mode = p.mode;
    chip.mode2 = p.storedMode;
    chip.value2 = static_cast<float>(p.threshold);
    for (int i = 0; i < kPlacementItems; ++i)
        chip.items[i] = p.items[i];
    return chip;
}

CStageModel ToStage(const StageTable& table, bool hard)
{
    CMapModel map;
    map.id = 0;
    map.image = table.image;
    map.width = table.width;
    map.height = table.height;
    for (int value : table.chips) {
        CMapChip chip;
        chip.value = value;
        map.chips.push_back(chip);
    }
    for (const StagePlacement& p : table.placements)
        map.objects.push_back(ToObjectChip(p, hard));
    CStageModel stage;
    stage.maps.push_back(std::move(map));
    return stage;
}

}  // namespace

bool PlanStageFiles(const Context& context, std::vector<MemberPlan>* plans, std::string* error)
{
    auto stages = std::make_shared<std::vector<StageTable>>();
    if (!ReadStageTables(context.stages, stages.get(), error))
        return false;
    for (size_t i = 0; i < stages->size(); ++i) {
        for (const bool hard : {false, true}) {
            MemberPlan p;
            p.path = "stage/" + std::to_string((*stages)[i].chapter) + (hard ? "_0_h.dsm" : "_0.dsm");
            p.type = "dsm";
            p.access = Access::Handle;
            const auto keep = stages;
            p.make = [keep, i, hard](Bytes* out, std::string*) {
                *out = WriteStageFile(ToStage((*keep)[i], hard));
                return true;
            };
            plans->push_back(std::move(p));
        }
    }
    return true;
}

}  // namespace mvsample
