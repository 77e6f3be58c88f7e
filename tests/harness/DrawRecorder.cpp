/*
 * Stores each draw call the engine reports as a self-contained record and answers questions about
 * the stored list. Record stamps a record with the next sequence number and the frame last set by
 * StartFrame, which also discards old frames. The static queries take a list and return a new one,
 * so they can be chained, for example LastFrame, then FontStrings, then Texts.
 */
#include "tests/harness/DrawRecorder.h"

#include <algorithm>
#include <cctype>

namespace harness {
namespace {

// The size test must come first, as std::equal reads as many characters of b as a has. The casts
// matter for Shift-JIS bytes, since std::tolower is undefined for negative values.
bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

template <class Keep>
std::vector<DrawRecord> Filter(const std::vector<DrawRecord>& records, Keep keep)
{
    std::vector<DrawRecord> out;
    std::copy_if(records.begin(), records.end(), std::back_inserter(out), keep);
    return out;
}

}  // namespace

std::string DrawRecord::TextureFile() const
{
    const size_t slash = texture.find_last_of("/\\");
    return slash == std::string::npos ? texture : texture.substr(slash + 1);
}

bool DrawRecord::IsRequest() const
{
    return kind != KestaDrawKind::Begin && kind != KestaDrawKind::End && kind != KestaDrawKind::Render;
}

void DrawRecorder::Record(const KestaDrawRequest& r)
{
    DrawRecord record;
    static_cast<KestaDrawRequest&>(record) = r;
    record.KestaDrawRequest::textureName = "";
    record.KestaDrawRequest::text = "";
    record.sequence = ++m_sequence;
    record.frame = m_frame;
    // A null name or text is stored as an empty string, so queries need no null checks.
    record.texture = r.textureName ? r.textureName : "";
    record.text = r.text ? r.text : "";
    m_records.push_back(std::move(record));
}

void DrawRecorder::StartFrame(uint64_t frame)
{
    m_frame = frame;
    if (m_keepAll || frame < 2)
        return;
    // Starting frame 5 drops frames 0 to 3 and keeps 4. Adding 1 on the left avoids an unsigned
    // subtraction.
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [&](const DrawRecord& r) { return r.frame + 1 < frame; }),
                    m_records.end());
}

// The keep-all setting survives a clear.
void DrawRecorder::Clear()
{
    m_records.clear();
    m_sequence = 0;
    m_frame = 0;
}

std::vector<DrawRecord> DrawRecorder::Frame(uint64_t frame) const
{
    return Filter(m_records, [&](const DrawRecord& r) { return r.frame == frame; });
}

// Before the first pump there is no earlier frame, and 0 - 1 would wrap around.
std::vector<DrawRecord> DrawRecorder::LastFrame() const { return m_frame == 0 ? Frame(0) : Frame(m_frame - 1); }

std::vector<DrawRecord> DrawRecorder::FontStrings(const std::vector<DrawRecord>& records, const std::string& font)
{
    return Filter(font.empty() ? records : OnTexture(records, font), [](const DrawRecord& r) {
        return r.kind == KestaDrawKind::FontString || r.kind == KestaDrawKind::FontStringP;
    });
}

std::vector<std::string> DrawRecorder::Texts(const std::vector<DrawRecord>& records)
{
    // Records without text add an empty string, so filter with FontStrings first.
    std::vector<std::string> texts;
    for (const DrawRecord& r : records)
        texts.push_back(r.text);
    return texts;
}

std::vector<DrawRecord> DrawRecorder::OnTexture(const std::vector<DrawRecord>& records, const std::string& name)
{
    return Filter(records, [&](const DrawRecord& r) {
        // Renderings carry a texture too but are left out here; RenderOrder lists those.
        return r.IsRequest() && (SameIgnoringCase(r.TextureFile(), name) || SameIgnoringCase(r.texture, name));
    });
}

std::vector<DrawRecord> DrawRecorder::OfKind(const std::vector<DrawRecord>& records, KestaDrawKind kind)
{
    return Filter(records, [&](const DrawRecord& r) { return r.kind == kind; });
}

std::vector<std::string> DrawRecorder::RenderOrder(const std::vector<DrawRecord>& records, bool drawnOnly)
{
    std::vector<std::string> out;
    for (const DrawRecord& r : records)
        if (r.kind == KestaDrawKind::Render && (!drawnOnly || r.vertices > 0))
            out.push_back(r.TextureFile());
    return out;
}

}  // namespace harness
