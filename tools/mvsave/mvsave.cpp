// mvsave: the project's save-file inspector and writer, built on the game's
// own save streams (text mode, scrambler, line scanner).
//
//   mvsave decode FILE      every plain byte of any save file, on stdout
//   mvsave encode TEXT OUT  the bytes of TEXT written as the save file OUT
//   mvsave global FILE      a global save's values, each named
//   mvsave dates FILE       a save-date file's 120 dates, each named
//
// Bytes pass unchanged (texts of the game are Shift-JIS). A damaged file
// prints the game's own console line, then the values the game would be
// left with. Exit status: 0 success, 1 failure or damaged file (with a
// message on stderr), 2 wrong usage.
#include "game/save/SaveData.h"
#include "game/save/SaveStream.h"
#include "game/save/SaveTrans.h"
#include "tools/common/ToolFiles.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Usage()
{
    std::fputs("usage: mvsave decode FILE\n"
               "       mvsave encode TEXT OUT\n"
               "       mvsave global FILE\n"
               "       mvsave dates FILE\n",
               stderr);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "mvsave: %s\n", message.c_str());
    return 1;
}

// The exit status and message of a read that did not come through whole.
int Outcome(SaveReadResult result, const std::string& path)
{
    switch (result) {
    case SaveReadResult::Read:
        return 0;
    case SaveReadResult::Missing:
        return Fail(path + ": not a regular file that can be read");
    default:
        return Fail(path + ": damaged; the values shown are what the game would keep");
    }
}

int Decode(const std::string& path)
{
    std::string plain;
    if (!DecodeSaveText(path, &plain))
        return Fail(path + ": not a regular file that can be read");
    std::fwrite(plain.data(), 1, plain.size(), stdout);
    return 0;
}

int Encode(const std::string& textPath, const std::string& out)
{
    toolfiles::Bytes text;
    std::string error;
    if (!toolfiles::ReadWholeFile(textPath, &text, &error))
        return Fail(error);
    if (!EncodeSaveText(out, std::string(text.begin(), text.end()), &error))
        return Fail(out + ": " + error);
    return 0;
}

int Global(const std::string& path)
{
    CSaveData data;
    data.cursor = data.page = -1;
    const SaveReadResult result = data.LoadGlobalFile(path);
    std::printf("music volume (bgmVolume): %d\n", data.bgmVolume);
    std::printf("sound-effect volume (seVolume): %d\n", data.seVolume);
    std::printf("voice volume (voiceVolume): %d\n", data.voiceVolume);
    std::printf("kept unsigned value (keptUnsigned): %u\n", data.keptUnsigned);
    std::printf("kept game value (keptGameValue): %d\n", data.keptGameValue);
    for (int i = 0; i < kSaveKeptValueCount; ++i)
        std::printf("kept value %d (keptValues[%d]): %d\n", i, i, data.keptValues[i]);
    if (data.page >= 0)
        std::printf("last slot: %d (page %d, cursor %d)\n", data.page * kSaveSlotsPerPage + data.cursor, data.page,
                    data.cursor);
    else
        std::printf("last slot: none read from 0 to %d\n", kSaveSlotCount - 1);
    std::printf("clear count (clearCount): %d\n", data.clearCount);
    std::printf("last kept value (keptLastValue): %d\n", data.keptLastValue);
    return Outcome(result, path);
}

void PrintDate(const char* kind, int slot, const int (&dates)[3][kSaveSlotCount])
{
    const int year = dates[SAVEDATE_YEAR][slot], month = dates[SAVEDATE_MONTH][slot], day = dates[SAVEDATE_DAY][slot];
    if (year == 0 && month == 0 && day == 0)
        std::printf("%s %d: never saved\n", kind, slot);
    else
        std::printf("%s %d: %04d-%02d-%02d\n", kind, slot, year, month, day);
}

int Dates(const std::string& path)
{
    CSaveData data;
    const SaveReadResult result = data.ReadSaveDatesFile(path);
    for (int s = 0; s < kSaveSlotCount; ++s)
        PrintDate("slot file", s, data.slotDate);
    for (int s = 0; s < kSaveSlotCount; ++s)
        PrintDate("suspend file", s, data.suspendDate);
    return Outcome(result, path);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    BuildSaveScrambleTables();
    if (args.size() == 2 && args[0] == "decode")
        return Decode(args[1]);
    if (args.size() == 3 && args[0] == "encode")
        return Encode(args[1], args[2]);
    if (args.size() == 2 && args[0] == "global")
        return Global(args[1]);
    if (args.size() == 2 && args[0] == "dates")
        return Dates(args[1]);
    Usage();
    return 2;
}
