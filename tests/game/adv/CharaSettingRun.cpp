/*
 * Feeds one run of bytes to the character loader as both kinds of setting file, then draws on
 * whatever registered. Run writes the two files first, loads each key on one layer, and looks the
 * character up again to walk its records. A key whose lookup throws is skipped and adds nothing to
 * the counts. The folder must exist already, since only its two subfolders are made here.
 */
#include "tests/game/adv/CharaSettingRun.h"

#include "tests/game/adv/RecordingADVLayer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace charasettingrun {

namespace {

void Write(const std::string& path, const uint8_t* data, std::size_t size)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) {
            std::fwrite(data, 1, size, f);
        }
        std::fclose(f);
    }
}

// Faces tried per record: enough to reach every row of a small sheet.
constexpr int32_t kFacesPerRecord = 16;

}  // namespace

Outcome Run(const uint8_t* data, std::size_t size, const std::string& folder)
{
    mkdir((folder + "/n").c_str(), 0755);
    mkdir((folder + "/o").c_str(), 0755);
    Write(folder + "/n/setting.xml", data, size);
    Write(folder + "/o/old_setting.xml", data, size);

    TestADVLayer layer;
    layer.setup();
    Outcome outcome;
    for (const char* key : {"n", "o"}) {
        layer.loadCharaSetting(key, key, "<tume>x</tume>");
        ADVRegisteredChara chara;
        try {
            chara = layer.findChara(key);
        } catch (...) {
            continue;
        }
        outcome.records += chara.records.size();
        for (const auto& record : chara.records) {
            const int32_t faces = std::min(record->getFaceNum(), kFacesPerRecord);
            for (int32_t k = 0; k < faces; ++k) {
                // The position repeats every three faces and the flag every two, so six faces pair
                // each of the three positions with both flag values.
                const int32_t position = k % 3;
                layer.active(key, position, record->getFaceStartNum() + k);
                if (layer.makeCharaDrawObject(position, CADVPoint(512, 700), k % 2 == 1)) {
                    ++outcome.pictures;
                }
            }
        }
        layer.deleteAllChara();
    }
    return outcome;
}

}  // namespace charasettingrun
