/*
 * Builds the crash report by joining text sections, each returned as a string and each reading the
 * dump's own flags, so a dump without an exception record, registers or stack still gives a report
 * that says so. DescribeCrashDump parses the maps text once and passes the same vector to the
 * lookups for single addresses and to the stack scan. The scan builds a sorted index of pointers
 * into that vector, which must therefore stay unchanged while the index lives.
 */
#include "tools/mvdump/DumpReport.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace mvdump {
namespace {

constexpr size_t kInstructionPointer = 16;  // rip in the register section

std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    // vsnprintf cuts the result at 511 characters. Mapping paths are joined on with + by the
    // callers, so a long path is not cut here.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string DescribeMapping(const plat::CrashMapping& m)
{
    return Printf("%" PRIx64 "-%" PRIx64 " %s %08" PRIx64 " ", m.start, m.end, m.permissions.c_str(), m.offset) +
           (m.path.empty() ? "[anonymous]" : m.path);
}

// Executable mappings sorted by start, for the stack words: a maps copy
// lists mappings that do not overlap.
class ExecutableMappings {
public:
    // Stores pointers to the elements of `all`, so that vector must outlive this object and must
    // not be resized.
    explicit ExecutableMappings(const std::vector<plat::CrashMapping>& all)
    {
        for (const plat::CrashMapping& m : all)
            if (m.Executable())
                sorted_.push_back(&m);
        std::sort(sorted_.begin(), sorted_.end(),
                  [](const plat::CrashMapping* a, const plat::CrashMapping* b) { return a->start < b->start; });
    }
    const plat::CrashMapping* Find(uint64_t address) const
    {
        // Finds the first mapping that starts after the address; the one before it is then the
        // only candidate. With starts 0x1000 and 0x5000, address 0x5000 gives the end, and the
        // step back lands on 0x5000.
        auto it = std::upper_bound(sorted_.begin(), sorted_.end(), address,
                                   [](uint64_t a, const plat::CrashMapping* m) { return a < m->start; });
        if (it == sorted_.begin())
            return nullptr;
        --it;
        // The candidate may end before the address, which then lies in a gap between mappings.
        return (*it)->Contains(address) ? *it : nullptr;
    }

private:
    std::vector<const plat::CrashMapping*> sorted_;
};

std::string Header(const plat::CrashDump& d)
{
    const plat::CrashTime& t = d.time;
    const int offset = t.utcOffsetSeconds;
    // The sign is printed apart from the digits, so -19800 seconds gives '-', 19800 / 3600 = 5 and
    // 330 % 60 = 30: UTC-05:30.
    const int offsetAbs = offset < 0 ? -offset : offset;
    std::string out = Printf("dump format %u, kind %d (type flags 0x%08x)\n", d.version, d.selector, d.typeFlags);
    out += Printf("time %04d-%02d-%02d %02d:%02d:%02d.%03d UTC%c%02d:%02d\n", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond, offset < 0 ? '-' : '+', offsetAbs / 3600, offsetAbs / 60 % 60);
    out += Printf("process %u, thread %u\n", d.processId, d.threadId);
    if (!d.hasExceptionRecord)
        return out + "no exception record\n";
    out += Printf("signal %d (%s), code %d\n", d.signal, plat::CrashSignalName(d.signal).c_str(), d.signalCode);
    out += "fault address " + Hex(d.faultAddress) + "\n";
    return out;
}

std::string Registers(const plat::CrashDump& d)
{
    if (!d.hasRegisters)
        return "no registers\n";
    if (d.architecture != plat::kCrashArchX86_64)
        return Printf("registers: raw machine context of %zu bytes\n", d.rawContext.size());
    std::string out = "registers\n";
    for (size_t i = 0; i < plat::kCrashRegisterCount; ++i) {
        out += Printf("  %-6s %s", plat::kCrashRegisterNames[i], Hex(d.registers[i]).c_str());
        // Three registers go on a row; the second test ends the last row when it is not full.
        out += (i % 3 == 2 || i + 1 == plat::kCrashRegisterCount) ? "\n" : "";
    }
    return out;
}

std::string Holder(const char* what, uint64_t address, const std::vector<plat::CrashMapping>& maps)
{
    const plat::CrashMapping* m = plat::FindCrashMapping(maps, address);
    return std::string(what) + " " + Hex(address) + ": " + (m ? DescribeMapping(*m) : "in no mapping") + "\n";
}

std::string Stack(const plat::CrashDump& d, const std::vector<plat::CrashMapping>& maps)
{
    if (!d.hasStack)
        return "no stack\n";
    std::string out = Printf("stack: %zu bytes from %s\n", d.stack.size(), Hex(d.stackStart).c_str());
    const ExecutableMappings code(maps);
    // Words at 8-byte aligned addresses.
    size_t first = static_cast<size_t>((8 - (d.stackStart & 7)) & 7);
    // The first offset rounds the start up to a multiple of 8: a stack from 0x1003 begins at
    // offset 5, address 0x1008, and an aligned one at 0. A tail shorter than 8 bytes is left out.
    for (size_t i = first; i + 8 <= d.stack.size(); i += 8) {
        uint64_t word = 0;
        // Going from the highest byte down reads the word as little-endian whatever the host's
        // byte order.
        for (int b = 7; b >= 0; --b)
            word = (word << 8) | d.stack[i + static_cast<size_t>(b)];
        // A match is a possible return address, but it may also be left over from a finished call,
        // so the list is not an exact call chain.
        if (const plat::CrashMapping* m = code.Find(word))
            out += Printf("  %s +0x%04zx: %s ", Hex(d.stackStart + i).c_str(), i, Hex(word).c_str()) +
                   (m->path.empty() ? "[anonymous]" : m->path) + "\n";
    }
    return out;
}

}  // namespace

std::string DescribeCrashDump(const plat::CrashDump& dump)
{
    std::string out = Header(dump) + Registers(dump);
    const std::vector<plat::CrashMapping> maps = plat::ParseCrashMaps(dump.maps);
    out += Printf("mappings: %zu\n", maps.size());
    if (dump.hasExceptionRecord)
        out += Holder("fault address", dump.faultAddress, maps);
    // The index means rip only in the x86-64 register layout, hence the same architecture test as
    // in Registers.
    if (dump.hasRegisters && dump.architecture == plat::kCrashArchX86_64)
        out += Holder("instruction pointer", dump.registers[kInstructionPointer], maps);
    return out + Stack(dump, maps);
}

}  // namespace mvdump
