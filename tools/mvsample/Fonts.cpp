// The game's fonts: the font builder (tools/mvzot) renders the eight fonts
// of the game's font table from IPA Gothic, with the character list, into a
// scratch folder, one process a font and several at once; every ZOT file and
// TGA sheet it writes becomes a member, LZSS-wrapped, since the game reads
// them whole. The builder runs while the members are planned, because only
// it knows how many sheets a font takes.
#include "tools/mvsample/Fonts.h"

#include "platform/PlatFont.h"
#include "tools/common/GameFonts.h"
#include "tools/common/Sha256.h"
#include "tools/common/ToolFiles.h"
#include "tools/mvsample/CharList.h"
#include "tools/mvsample/Modules.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

extern char** environ;

namespace mvsample {
namespace {

// Where Debian's fonts-ipafont-gothic puts the face, for the message when it
// is missing.
constexpr const char* kExpectedFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// A scratch folder, removed with everything in it when it goes.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mvsample-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        if (!m_path.empty())
            Remove(m_path);
    }
    const std::string& Path() const { return m_path; }

private:
    static void Remove(const std::string& path)
    {
        if (DIR* d = opendir(path.c_str())) {
            while (const dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                const std::string child = path + "/" + name;
                struct stat st;
                if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    Remove(child);
                else
                    unlink(child.c_str());
            }
            closedir(d);
        }
        rmdir(path.c_str());
    }
    std::string m_path;
};

// Starts the builder for one font; the process id, or -1.
pid_t StartBuilder(const std::string& builder, const std::string& out, const std::string& chars, const char* stem)
{
    std::vector<std::string> args = {builder, "game", out, "--only", stem};
    if (!chars.empty()) {
        args.push_back("--chars");
        args.push_back(std::string(gamefonts::kGameCharacters) + "=" + chars);
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The builder's progress lines are not ours to print; its errors are.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid, builder.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs the builder for every font, `jobs` at a time.
bool RunBuilders(const Context& context, const std::string& out, std::string* error)
{
    std::map<pid_t, const char*> running;
    std::set<std::string> failed;
    const auto waitOne = [&] {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        const auto it = running.find(pid);
        if (it == running.end())
            return;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failed.insert(it->second);
        running.erase(it);
    };
    for (const gamefonts::GameFont& font : gamefonts::kGameFonts) {
        while (static_cast<int>(running.size()) >= std::max(1, context.jobs))
            waitOne();
        const pid_t pid = StartBuilder(context.fontBuilder, out, context.charList, font.stem);
        if (pid < 0) {
            *error = context.fontBuilder + ": the font builder cannot be started: " + toolfiles::ErrnoText();
            while (!running.empty())
                waitOne();
            return false;
        }
        running[pid] = font.stem;
    }
    while (!running.empty())
        waitOne();
    if (!failed.empty()) {
        std::string names;
        for (const gamefonts::GameFont& font : gamefonts::kGameFonts)
            if (failed.count(font.stem))
                names += std::string(names.empty() ? "" : ", ") + font.stem;
        *error = "the font builder (" + context.fontBuilder + ") failed for " + names;
        return false;
    }
    return true;
}

std::vector<std::string> FilesIn(const std::string& folder, const char* suffix)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, suffix) == 0)
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool AddFile(const std::string& disk, const std::string& path, const char* type, std::vector<MemberPlan>* plans,
             std::string* error)
{
    auto bytes = std::make_shared<Bytes>();
    if (!toolfiles::ReadWholeFile(disk, bytes.get(), error))
        return false;
    MemberPlan p;
    p.path = path;
    p.type = type;
    p.lzss = true;
    p.make = [bytes](Bytes* out, std::string*) {
        *out = *bytes;
        return true;
    };
    plans->push_back(std::move(p));
    return true;
}

}  // namespace

bool WriteCharacterList(const Context& context, const std::string& path, std::string* error)
{
    std::set<std::string> characters;
    std::vector<std::string> folders;
    for (const char* folder : {"app", "engine", "game", "platform"})
        folders.push_back(context.sourceRoot + "/" + folder);
    if (!ScanProject(folders, context.sources + "/text", &characters, error))
        return false;
    const std::string text = CharacterListText(characters);
    // Written only when it changes, so the build need not remake the fonts.
    Bytes old;
    std::string ignored;
    if (toolfiles::ReadWholeFile(path, &old, &ignored) && std::string(old.begin(), old.end()) == text)
        return true;
    return toolfiles::WriteWholeFile(path, text.data(), text.size(), error);
}

bool FindGameFace(FontFacts* facts, std::string* error)
{
    plat::FontRequest request;
    request.faceUtf8 = gamefonts::kFace;
    request.height = 20;
    std::string why;
    const std::unique_ptr<plat::GlyphFont> face = plat::GlyphFont::Create(request, &why);
    if (!face) {
        *error = std::string("the game's fonts are drawn from ") + gamefonts::kFace + " (" + kExpectedFontFile +
                 "), which is missing (" + why + "): install the Debian package " + gamefonts::kFacePackage;
        return false;
    }
    // The file itself, not the link the font configuration may name.
    char* real = realpath(face->FilePath().c_str(), nullptr);
    facts->file = real ? real : face->FilePath();
    std::free(real);
    Bytes file;
    if (!toolfiles::ReadWholeFile(facts->file, &file, error))
        return false;
    facts->sha256 = toolfiles::Sha256::Hex(file.data(), file.size());
    facts->freetype = plat::FreeTypeVersion();
    return true;
}

bool PlanFonts(const Context& context, std::vector<MemberPlan>* plans, std::string* error)
{
    FontFacts facts;
    if (!FindGameFace(&facts, error))
        return false;
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        *error = "no scratch folder for the font builder: " + toolfiles::ErrnoText();
        return false;
    }
    Context run = context;
    if (run.charList.empty() && !WriteCharacterList(context, scratch.Path() + "/chars.txt", error))
        return false;
    if (run.charList.empty())
        run.charList = scratch.Path() + "/chars.txt";
    if (!RunBuilders(run, scratch.Path() + "/out", error))
        return false;
    const std::string out = scratch.Path() + "/out";
    for (const std::string& name : FilesIn(out, ".zot"))
        if (!AddFile(out + "/" + name, name, "zot", plans, error))
            return false;
    for (const std::string& name : FilesIn(out + "/font", ".tga"))
        if (!AddFile(out + "/font/" + name, "font/" + name, "tga", plans, error))
            return false;
    return true;
}

}  // namespace mvsample
