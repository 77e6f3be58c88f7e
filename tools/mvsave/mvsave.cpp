// mvsave: the project's save-file inspector and writer, built on the game's
// own save streams (text mode, scrambler, line scanner).
//
//   mvsave decode FILE      every plain byte of any save file, on stdout
//   mvsave encode TEXT OUT  the bytes of TEXT written as the save file OUT
//   mvsave global FILE      a global save's values, each named
//   mvsave dates FILE       a save-date file's 120 dates, each named
//   mvsave dump FILE        a slot or suspend file, every line annotated with
//                           its section, record and field names; a damaged
//                           file ends with the line and the reason at which
//                           the game's reader stops
//   mvsave build TEXT OUT   a slot file from dump's text: each line up to its
//                           tab and "#" (lines starting with "#" are left
//                           out), so dump then build gives the same bytes
//
// Bytes pass unchanged (texts of the game are Shift-JIS). A damaged file
// prints the game's own console line, then the values the game would be
// left with. Exit status: 0 success, 1 failure or damaged file (with a
// message on stderr), 2 wrong usage.
#include "game/save/SaveData.h"
#include "game/save/SaveStream.h"
#include "game/save/SaveTrans.h"
#include "game/save/SlotFormat.h"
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
               "       mvsave dates FILE\n"
               "       mvsave dump FILE\n"
               "       mvsave build TEXT OUT\n",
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

// The annotation of a walked line: section, record and field names.
std::string Annotation(const SlotWalkLine& w)
{
    std::string text = std::string("\t# ") + w.section->name;
    if (!w.line)
        return text + " count";
    if (w.section->repeat != SlotRepeat::Once)
        text += "[" + std::to_string(w.record) + "]";
    return text + " " + w.line->fields;
}

int Dump(const std::string& path)
{
    std::string plain;
    if (!DecodeSaveText(path, &plain))
        return Fail(path + ": not a regular file that can be read");
    std::vector<SlotWalkLine> walked;
    const SlotWalkResult result = WalkSlotText(plain, &walked);
    std::printf("# slot file %s, version %d\n", path.c_str(), result.version);
    size_t pos = 0, number = 0, next = 0;
    while (pos < plain.size()) {
        const size_t end = plain.find('\n', pos);
        const std::string line = plain.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? plain.size() : end + 1;
        ++number;
        std::string note = "\t# (not read)";
        if (next < walked.size() && walked[next].lineNumber == number)
            note = Annotation(walked[next++]);
        std::printf("%s%s\n", line.c_str(), note.c_str());
    }
    if (result.ok)
        return 0;
    return Fail(path + ": line " + std::to_string(result.failLine) + ": " + result.reason);
}

int Build(const std::string& textPath, const std::string& out)
{
    toolfiles::Bytes bytes;
    std::string error;
    if (!toolfiles::ReadWholeFile(textPath, &bytes, &error))
        return Fail(error);
    const std::string text(bytes.begin(), bytes.end());
    std::string plain;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const size_t note = line.find("\t#");
        if (note != std::string::npos)
            line.erase(note);
        plain += line + "\n";
    }
    if (!EncodeSaveText(out, plain, &error))
        return Fail(out + ": " + error);
    return 0;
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
    if (args.size() == 2 && args[0] == "dump")
        return Dump(args[1]);
    if (args.size() == 3 && args[0] == "build")
        return Build(args[1], args[2]);
    Usage();
    return 2;
}
