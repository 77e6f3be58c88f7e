// mvzot: the project's font builder. It renders a face through the engine's
// own font renderer and sheet builder (CFont, CBaseFontSheet::Build) and
// writes a ZOT font file with its TGA sheets.
//
//   mvzot build OUT_DIR STEM --size N [--color C] [--face NAME] [--chars FILE] [--mono]
//   mvzot game OUT_DIR [--chars LIST=FILE ...] [--only STEM ...]
//
// "build" makes OUT_DIR/STEM.zot and its sheets OUT_DIR/font/STEM_NN.tga
// (16-bit grey + alpha, run-length encoded, cut to the power of two below
// the last row of glyphs). The glyphs are drawn in colour C ("black", "white", "#RRGGBB" or
// "0xRRGGBB"; white by default) from the face NAME (IPAGothic by default),
// anti-aliased unless --mono is given. The characters are those of FILE
// (UTF-8 text; line ends and tabs are left out), else every code the ZOT
// index can address; characters the face has no glyph for are left out.
// "game" makes the game's eight fonts from the table in tools/common/
// GameFonts.h; --chars gives the file of a character list the table names
// (a font whose list has no file takes every addressable code), --only
// limits the run to the named fonts.
//
// Exit status: 0 success, 1 failure (with a message on stderr), 2 wrong usage.
#include "engine/file/KestaSjis.h"
#include "engine/gfx/CBaseFontSheet.h"
#include "engine/gfx/CFont.h"
#include "engine/gfx/CFontMgr.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaFont.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx/KestaZotWriter.h"
#include "platform/GfxTgaWriter.h"
#include "platform/PlatFont.h"
#include "platform/PlatText.h"
#include "tools/common/GameFonts.h"
#include "tools/common/ToolFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct FontJob {
    std::string stem;
    uint32_t size = 0;
    uint32_t color = gamefonts::kWhite;
    std::string face = gamefonts::kFace;
    std::string charsFile;  // empty: every addressable code
    bool mono = false;
};

void Usage()
{
    std::fputs("usage: mvzot build OUT_DIR STEM --size N [--color C] [--face NAME] [--chars FILE] [--mono]\n"
               "       mvzot game OUT_DIR [--chars LIST=FILE ...] [--only STEM ...]\n",
               stderr);
}

bool Fail(const std::string& message)
{
    std::fprintf(stderr, "mvzot: %s\n", message.c_str());
    return false;
}

// Exit status 2, with the reason when there is one beyond the usage.
int BadUsage(const char* reason = nullptr)
{
    if (reason)
        Fail(reason);
    Usage();
    return 2;
}

// The engine's device (headless), textures and fonts, for the whole run.
class EngineSession {
public:
    bool Start()
    {
        if (!Kesta3D::Initialize() || !Kesta3D::Start(nullptr, true))
            return Fail("the graphics device cannot be started");
        m_started = true;
        if (!KestaTexture::Initialize() || !KestaFont::Initialize())
            return Fail("the texture and font managers cannot be made");
        return true;
    }
    ~EngineSession()
    {
        KestaFont::Finalize();
        KestaTexture::Finalize();
        if (m_started)
            Kesta3D::Finalize();
    }

private:
    bool m_started = false;
};

// ---- Character lists ----

uint32_t Utf8Length(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
}

// The Shift-JIS codes of the characters of a UTF-8 text, line ends and tabs
// left out. False, naming the character, for one Shift-JIS cannot hold.
bool CodesOfText(const std::string& text, const std::string& path, std::vector<uint16_t>* codes)
{
    for (size_t i = 0; i < text.size();) {
        const uint32_t length = Utf8Length(static_cast<unsigned char>(text[i]));
        if (length == 0 || i + length > text.size())
            return Fail(path + ": not UTF-8 text (byte " + std::to_string(i) + ")");
        const std::string character = text.substr(i, length);
        i += length;
        if (static_cast<unsigned char>(character[0]) < 0x20)
            continue;
        const std::string sjis = plat::Utf8ToCp932(character);
        if (sjis.empty() || (sjis == "?" && character != "?"))
            return Fail(path + ": \"" + character + "\" has no Shift-JIS code");
        uint16_t code = 0;
        Kesta::ReadSjisChar(sjis.c_str(), &code);
        codes->push_back(code);
    }
    return true;
}

bool ReadCharacterFile(const std::string& path, std::vector<uint16_t>* codes)
{
    toolfiles::Bytes bytes;
    std::string error;
    if (!toolfiles::ReadWholeFile(path, &bytes, &error))
        return Fail(error);
    return CodesOfText(std::string(bytes.begin(), bytes.end()), path, codes);
}

bool IsLead(uint32_t b) { return Kesta::IsSjisLeadByte(static_cast<uint8_t>(b)); }

// Every printable character whose code the ZOT index can address.
std::vector<uint16_t> AddressableCodes()
{
    std::vector<uint16_t> codes;
    for (uint32_t code = 0x20; code <= 0xFF; ++code)
        if (!IsLead(code) && plat::Cp932CodeToUnicode(static_cast<uint16_t>(code)) >= 0x20 && code != 0x7F)
            codes.push_back(static_cast<uint16_t>(code));
    for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLead(lead))
            continue;
        for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
            const auto code = static_cast<uint16_t>(lead << 8 | trail);
            if (trail != 0x7F && CBaseFontSheet::GetCharIndex(code) < KestaZot::kIndexEntries &&
                plat::Cp932CodeToUnicode(code) != 0)
                codes.push_back(code);
        }
    }
    return codes;
}

// The list Build is given: in code order, each index once (the first code
// that reaches it), only characters the face draws.
std::string BuildList(std::vector<uint16_t> codes, plat::GlyphFont& face, size_t* missing)
{
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::set<uint16_t> indexes;
    std::string list;
    *missing = 0;
    for (uint16_t code : codes) {
        const uint16_t index = CBaseFontSheet::GetCharIndex(code);
        if (index >= KestaZot::kIndexEntries || !indexes.insert(index).second)
            continue;
        if (!face.HasGlyph(code)) {
            ++*missing;
            continue;
        }
        if (code > 0xFF)
            list.push_back(static_cast<char>(code >> 8));
        list.push_back(static_cast<char>(code & 0xFF));
    }
    return list;
}

// ---- Output ----

// The sheet's pixels in the glyph colour, with the alpha the build drew,
// down to the bottom of its last row of glyphs rounded up to a power of two:
// the texture loader stretches other sizes over a power-of-two texture, which
// would blur the glyphs.
bool SheetPixels(const CBaseFontSheet& sheet, int32_t number, uint32_t color, uint32_t* width, uint32_t* height,
                 std::vector<uint32_t>* argb)
{
    CTexture* texture = sheet.GetSheet(number);
    int32_t usedHeight = 1;
    for (int32_t i = 0; i < sheet.GetGlyphCount(); ++i) {
        const KestaFontGlyph& g = sheet.GetGlyphTable()[static_cast<size_t>(i)];
        if (g.sheet == number)
            usedHeight = std::max<int32_t>(usedHeight, g.bottom);
    }
    void* bits = nullptr;
    int32_t pitch = 0;
    plat::Format format = plat::FMT_UNKNOWN;
    if (!texture || !texture->Lock(nullptr, &bits, &pitch, width, height, &format))
        return Fail("sheet " + std::to_string(number) + " cannot be read back");
    const bool is8888 = format == plat::FMT_A8R8G8B8;
    *width = static_cast<uint32_t>(sheet.GetSheetWidth());
    uint32_t rounded = 1;
    while (rounded < static_cast<uint32_t>(usedHeight))
        rounded *= 2;
    *height = std::min(rounded, static_cast<uint32_t>(sheet.GetSheetHeight()));
    argb->resize(size_t{*width} * *height);
    for (uint32_t y = 0; is8888 && y < *height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits) + ptrdiff_t{pitch} * y);
        for (uint32_t x = 0; x < *width; ++x)
            (*argb)[size_t{y} * *width + x] = (row[x] & 0xFF000000u) | (color & 0xFFFFFF);
    }
    texture->Unlock();
    return is8888 || Fail("the sheets were not made as 32-bit textures");
}

bool WriteSheets(const CBaseFontSheet& sheet, const FontJob& job, const std::filesystem::path& outDir,
                 std::vector<std::string>* names)
{
    for (int32_t i = 0; i < sheet.GetSheetCount(); ++i) {
        uint32_t width = 0, height = 0;
        std::vector<uint32_t> argb;
        std::vector<uint8_t> file;
        if (!SheetPixels(sheet, i, job.color, &width, &height, &argb))
            return false;
        if (!plat::EncodeTgaGreyAlpha(width, height, argb.data(), &file))
            return Fail("sheet " + std::to_string(i) + " cannot be written as TGA");
        const std::string name = gamefonts::SheetName(job.stem, i);
        std::string error;
        if (!toolfiles::WriteWholeFile((outDir / (name + ".tga")).string(), file.data(), file.size(), &error))
            return Fail(error);
        names->push_back(name);
    }
    return true;
}

bool WriteZot(const CBaseFontSheet& sheet, const std::vector<std::string>& names, const std::filesystem::path& path)
{
    std::vector<uint8_t> file;
    std::string error;
    if (!KestaZot::BuildZot(KestaZot::FromSheet(sheet, names), &file, &error) ||
        !toolfiles::WriteWholeFile(path.string(), file.data(), file.size(), &error))
        return Fail(path.string() + ": " + error);
    return true;
}

// ---- One font ----

bool BuildFont(const FontJob& job, const std::filesystem::path& outDir)
{
    plat::FontRequest request;
    request.faceUtf8 = job.face;
    request.height = static_cast<int32_t>(job.size);
    std::string error;
    std::unique_ptr<plat::GlyphFont> face = plat::GlyphFont::Create(request, &error);
    if (!face)
        return Fail(error + "; the game's fonts are drawn from IPAGothic, which the Debian package " +
                    gamefonts::kFacePackage + " installs");
    std::vector<uint16_t> codes;
    if (job.charsFile.empty())
        codes = AddressableCodes();
    else if (!ReadCharacterFile(job.charsFile, &codes))
        return false;
    size_t missing = 0;
    const std::string list = BuildList(std::move(codes), *face, &missing);

    KestaHeld<CFont> font(KestaFont::GetManager()->Create(plat::Utf8ToCp932(job.face).c_str(), job.size, false, false));
    KestaHeld<CBaseFontSheet> sheet(new CBaseFontSheet(nullptr));
    if (!font)
        return Fail("the font renderer cannot make " + job.face);
    if (!sheet->Build(list.c_str(), font.get(), !job.mono))
        return Fail(job.stem + ": the glyphs do not fit on the sheets (or are too wide for a record)");

    std::error_code ec;
    std::filesystem::create_directories(outDir / "font", ec);
    if (ec)
        return Fail((outDir / "font").string() + ": " + ec.message());
    std::vector<std::string> names;
    if (!WriteSheets(*sheet, job, outDir, &names) || !WriteZot(*sheet, names, outDir / (job.stem + ".zot")))
        return false;
    std::printf("%s: %d glyphs on %d sheet(s) of %d x %d", job.stem.c_str(), sheet->GetGlyphCount(),
                sheet->GetSheetCount(), sheet->GetSheetWidth(), sheet->GetSheetHeight());
    if (missing > 0)
        std::printf(", %zu character(s) the face has no glyph for left out", missing);
    std::printf("\n");
    return true;
}

// ---- Command line ----

bool ParseColor(const std::string& text, uint32_t* color)
{
    if (text == "black" || text == "white") {
        *color = text == "black" ? gamefonts::kBlack : gamefonts::kWhite;
        return true;
    }
    std::string hex;
    if (text.size() == 7 && text[0] == '#')
        hex = text.substr(1);
    else if (text.size() == 8 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0))
        hex = text.substr(2);
    if (hex.empty() || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    *color = 0xFF000000u | static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
    return true;
}

bool ParseSize(const std::string& text, uint32_t* size)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *size = static_cast<uint32_t>(std::stoul(text));
    return *size >= 1 && *size <= 255;
}

int RunBuild(const std::vector<std::string>& args)
{
    if (args.size() < 3)
        return BadUsage();
    FontJob job;
    job.stem = args[2];
    bool sized = false;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--mono") {
            job.mono = true;
        } else if (a == "--size" && hasValue) {
            if (!ParseSize(args[++i], &job.size))
                return BadUsage("--size takes a pixel height from 1 to 255");
            sized = true;
        } else if (a == "--color" && hasValue) {
            if (!ParseColor(args[++i], &job.color))
                return BadUsage("--color takes black, white, #RRGGBB or 0xRRGGBB");
        } else if (a == "--face" && hasValue) {
            job.face = args[++i];
        } else if (a == "--chars" && hasValue) {
            job.charsFile = args[++i];
        } else {
            return BadUsage();
        }
    }
    if (!sized || job.stem.empty() || gamefonts::SheetName(job.stem, 0).size() > KestaZot::kNameSize)
        return BadUsage();
    EngineSession engine;
    return engine.Start() && BuildFont(job, args[1]) ? 0 : 1;
}

int RunGame(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return BadUsage();
    std::map<std::string, std::string> listFiles;
    std::set<std::string> only;
    for (size_t i = 2; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return BadUsage();
        const std::string& value = args[i + 1];
        if (args[i] == "--chars" && value.find('=') != std::string::npos && value.find('=') > 0) {
            listFiles[value.substr(0, value.find('='))] = value.substr(value.find('=') + 1);
        } else if (args[i] == "--only" && gamefonts::Find(value)) {
            only.insert(value);
        } else {
            return BadUsage();
        }
        ++i;
    }
    EngineSession engine;
    if (!engine.Start())
        return 1;
    for (const gamefonts::GameFont& row : gamefonts::kGameFonts) {
        if (!only.empty() && !only.count(row.stem))
            continue;
        FontJob job;
        job.stem = row.stem;
        job.size = row.size;
        job.color = row.color;
        const auto file = listFiles.find(row.characterList);
        if (file != listFiles.end())
            job.charsFile = file->second;
        if (!BuildFont(job, args[1]))
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "build")
        return RunBuild(args);
    if (!args.empty() && args[0] == "game")
        return RunGame(args);
    Usage();
    return 2;
}
