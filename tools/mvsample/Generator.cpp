/*
 * Turns the modules' plans into a finished archive. MakeMembers collects the plans, holds them
 * against the inventory and only then runs each plan's make function on several threads, keeping
 * both the plain content and the stored form. Generate packs the stored forms, writes the optional
 * tree from the plain content, then the archive, then the optional manifest. Errors travel up
 * through one string, which callers prefix with the module, member or inventory path.
 */
#include "tools/mvsample/Generator.h"

#include "engine/file/KestaFile.h"
#include "engine/file/KestaPackWriter.h"
#include "platform/PlatText.h"
#include "tools/common/Sha256.h"
#include "tools/common/ToolFiles.h"
#include "tools/mvsample/Fonts.h"
#include "tools/mvsample/Inventory.h"
#include "tools/mvsample/Modules.h"

#include <png.h>
#include <sched.h>
#include <sys/stat.h>
#include <vorbis/codec.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <thread>

namespace mvsample {
namespace {

int DefaultJobs()
{
    // The affinity mask counts the processors this process may run on, which can be fewer than the
    // machine has.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(i) for every i below n on `jobs` threads; the first failure's
// message wins, the rest of the work is skipped.
bool RunAll(size_t n, int jobs, const std::function<bool(size_t, std::string*)>& work, std::string* error)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    // One slot for each item, so threads never write to the same string and need no lock.
    std::vector<std::string> errors(n);
    const auto worker = [&] {
        // The flag is tested before an index is taken, so a failure stops new work while items
        // already begun run to their end.
        for (size_t i; !failed && (i = next++) < n;)
            if (!work(i, &errors[i]))
                failed = true;
    };
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread works too: 8 jobs and 3 items start 2 threads.
    for (int t = 1; t < jobs && static_cast<size_t>(t) < n; ++t)
        threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads)
        t.join();
    if (!failed)
        return true;
    // Reports the failure with the lowest index, not the earliest in time: if items 3 and 7 both
    // fail, item 3's message is returned.
    for (const std::string& e : errors)
        if (!e.empty()) {
            *error = e;
            break;
        }
    return false;
}

// Tests only whether each path converts to Shift-JIS; the converted text is dropped. Running it
// before anything is made lets a bad name fail early.
bool CheckPaths(const std::vector<MemberPlan>& plans, std::string* error)
{
    for (const MemberPlan& p : plans) {
        std::string sjis;
        if (!toolfiles::ToSjis(p.path, &sjis)) {
            *error = p.path + ": the path has characters Shift-JIS cannot hold";
            return false;
        }
    }
    return true;
}

std::string Hex8(uint32_t v)
{
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

bool MakeFolders(const std::string& path)
{
    // Creates each prefix that ends before a slash, then the whole path: "a/b" makes "a", then
    // "a/b". Starting at 1 keeps the leading slash of an absolute path from yielding an empty
    // name.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        if (mkdir(path.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool WriteTree(const std::string& root, const std::vector<MadeMember>& members, std::string* error)
{
    for (const MadeMember& m : members) {
        const std::string target = root + "/" + m.plan.path;
        // The target always contains the slash added after the root, so rfind cannot miss.
        if (!MakeFolders(target.substr(0, target.rfind('/')))) {
            *error = target + ": cannot create its folder: " + toolfiles::ErrnoText();
            return false;
        }
        // Writes the content, not the stored form, so LZSS members appear unwrapped in the tree.
        if (!toolfiles::WriteWholeFile(target, m.content.data(), m.content.size(), error))
            return false;
    }
    return true;
}

}  // namespace

bool MakeMembers(const Options& options, std::vector<MadeMember>* members, std::string* error)
{
    const Module* modules = options.modules ? options.modules : kModules;
    const size_t moduleCount = options.modules ? options.moduleCount : std::size(kModules);
    const int jobs = options.jobs > 0 ? options.jobs : DefaultJobs();
    // A copy, so that the modules see the resolved job count rather than the 0 that stands for the
    // default.
    Context context = options.context;
    context.jobs = jobs;
    std::vector<MemberPlan> plans;
    for (size_t i = 0; i < moduleCount; ++i)
        if (!modules[i].plan(context, &plans, error)) {
            *error = std::string(modules[i].name) + ": " + *error;
            return false;
        }

    toolfiles::Bytes text;
    const std::string inventoryPath = options.context.sources + "/inventory.tsv";
    if (!toolfiles::ReadWholeFile(inventoryPath, &text, error))
        return false;
    std::vector<InventoryEntry> entries;
    // The order matters: matching needs the parsed entries, and the first check to fail leaves its
    // message for the prefix below.
    if (!ParseInventory(std::string(text.begin(), text.end()), &entries, error) ||
        !MatchInventory(plans, entries, error) || !CheckPaths(plans, error)) {
        *error = inventoryPath + ": " + *error;
        return false;
    }

    std::map<std::string, std::string> uses;
    for (const InventoryEntry& e : entries)
        uses[e.path] = e.use;
    // Sized once before the threads start, so each worker can fill its own element without the
    // vector moving.
    members->assign(plans.size(), MadeMember());
    // The use is looked up before the plan is moved away, as the move may empty its path.
    // MatchInventory has passed, so every path has an entry.
    for (size_t i = 0; i < plans.size(); ++i) {
        (*members)[i].use = uses[plans[i].path];
        (*members)[i].plan = std::move(plans[i]);
    }
    return RunAll(
        members->size(), jobs,
        [members](size_t i, std::string* err) {
            MadeMember& m = (*members)[i];
            if (!m.plan.make(&m.content, err)) {
                *err = m.plan.path + ": " + *err;
                return false;
            }
            KestaFile::PackMember packed;
            bool forced = false;
            if (!KestaFile::MakePackMember(m.plan.path, m.content, m.plan.lzss, &packed, &forced)) {
                *err = m.plan.path + ": too large to encode";
                return false;
            }
            // Content that starts with the LZSS mark would be taken for wrapped data if stored
            // plain. A member planned without wrapping is refused here instead of being wrapped
            // against the inventory.
            if (forced) {
                *err = m.plan.path + ": its bytes begin with \"LZSS\" and would have to be wrapped, which the "
                                     "inventory does not allow";
                return false;
            }
            m.stored = std::move(packed.data);
            return true;
        },
        error);
}

std::string ManifestText(const Options& options, const std::vector<MadeMember>& members, const Bytes& archive,
                         const FontFacts* face)
{
    std::vector<const MadeMember*> sorted;
    for (const MadeMember& m : members)
        sorted.push_back(&m);
    // Sorts pointers by path, so the listing does not depend on the order of the modules and no
    // member's bytes are copied.
    std::sort(sorted.begin(), sorted.end(),
              [](const MadeMember* a, const MadeMember* b) { return a->plan.path < b->plan.path; });
    std::string out = "# mvsample manifest: every member of the archive, as the game reads it\n";
    out += "# seed\t" + std::to_string(options.context.seed) + "\n";
    out += "# archive\t" + std::to_string(archive.size()) + " bytes\t" + std::to_string(members.size()) +
           " members\tsha256 " + toolfiles::Sha256::Hex(archive.data(), archive.size()) + "\n";
    out += std::string("# libpng\t") + png_get_libpng_ver(nullptr) + "\n";
    out += std::string("# zlib\t") + zlibVersion() + "\n";
    out += std::string("# libvorbis\t") + vorbis_version_string() + "\n";
    if (face) {
        out += "# freetype\t" + face->freetype + "\n";
        out += "# font\t" + face->file + "\tsha256 " + face->sha256 + "\n";
    }
    out += "# path\tsize\tstored\tcrc32\tsha256\tread\tlzss\tuse\n";
    for (const MadeMember* m : sorted) {
        // Size, CRC and SHA-256 describe the unwrapped content; only the stored column measures
        // what the archive holds.
        out += m->plan.path + "\t" + std::to_string(m->content.size()) + "\t" + std::to_string(m->stored.size()) +
               "\t" + Hex8(KestaFile::Crc32(m->content.data(), m->content.size())) + "\t" +
               toolfiles::Sha256::Hex(m->content.data(), m->content.size()) + "\t" +
               (m->plan.access == Access::Whole ? "whole" : "handle") + "\t" + (m->plan.lzss ? "lzss" : "-") + "\t" + m->use + "\n";
    }
    return out;
}

bool Generate(const Options& options, std::string* error)
{
    std::vector<MadeMember> members;
    if (!MakeMembers(options, &members, error))
        return false;
    std::vector<KestaFile::PackMember> pack;
    pack.reserve(members.size());
    for (const MadeMember& m : members)
        pack.push_back({m.plan.path, m.stored});
    Bytes archive;
    if (!KestaFile::BuildPack(pack, &archive, error)) {
        *error = plat::Cp932ToUtf8(*error);
        return false;
    }
    // Frees the copies of the stored bytes, which the archive now contains.
    pack.clear();
    if (!options.tree.empty() && !WriteTree(options.tree, members, error))
        return false;
    if (!toolfiles::WriteWholeFile(options.output, archive.data(), archive.size(), error))
        return false;
    if (!options.manifest.empty()) {
        FontFacts face;
        // The face is looked up only when a ZOT member was made, so a module table without fonts
        // needs no installed face for its manifest.
        const bool fonts = std::any_of(members.begin(), members.end(),
                                       [](const MadeMember& m) { return m.plan.type == "zot"; });
        if (fonts && !FindGameFace(&face, error))
            return false;
        const std::string text = ManifestText(options, members, archive, fonts ? &face : nullptr);
        if (!toolfiles::WriteWholeFile(options.manifest, text.data(), text.size(), error))
            return false;
    }
    return true;
}

}  // namespace mvsample
