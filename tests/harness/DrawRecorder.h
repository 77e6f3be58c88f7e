// What a frame draws, by name: every sprite request the game made through
// the handle calls (which sprite and texture, source and destination
// rectangles, depth, colour, flip, rotation), every font-sprite request, and
// every sprite rendering, each with a sequence number that counts over the
// whole run and the harness frame it belongs to. Scene tests ask for the
// requests on an image by its file name and for the order in which sprites
// were rendered, besides comparing screenshots.
//
// The harness installs one for each boot. Frame n is what the game drew
// after the pump of frame n; after Step the game waits in the next pump, so
// LastFrame() is the frame just drawn. Unless told to keep everything, the
// recorder keeps only that frame and the one in progress.
#pragma once

#include "engine/gfx/KestaDrawRecorder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace harness {

// One request as the engine told it, kept after the call: its texture name
// and text are copied into `texture` and `text` (this `text` hides the
// request's pointer, which is cleared with textureName, as what they pointed
// at may be gone).
struct DrawRecord : KestaDrawRequest {
    uint64_t sequence = 0;  // 1 for the first record of a run
    uint64_t frame = 0;     // 0 before the first pump
    std::string texture;    // stage 0's texture as the engine names it (resolved path), "" none
    std::string text;       // font requests (Shift-JIS)

    // The texture's file name: what follows its last '/' or '\'.
    std::string TextureFile() const;
    // A request (not Begin, End or Render).
    bool IsRequest() const;
};

class DrawRecorder final : public IKestaDrawRecorder {
public:
    void Record(const KestaDrawRequest& request) override;

    // Called by the harness at each pump: what comes next belongs to `frame`.
    void StartFrame(uint64_t frame);
    // Keep every frame instead of the last two.
    void KeepAllFrames(bool keep) { m_keepAll = keep; }
    void Clear();

    uint64_t CurrentFrame() const { return m_frame; }
    // Everything kept, in sequence.
    const std::vector<DrawRecord>& All() const { return m_records; }
    std::vector<DrawRecord> Frame(uint64_t frame) const;
    // The last whole frame (the one before the frame in progress).
    std::vector<DrawRecord> LastFrame() const;

    // Requests of `records` on a texture whose file name, or whole name,
    // is `name` (ASCII letters in any case).
    static std::vector<DrawRecord> OnTexture(const std::vector<DrawRecord>& records, const std::string& name);
    static std::vector<DrawRecord> OfKind(const std::vector<DrawRecord>& records, KestaDrawKind kind);
    // The font strings of `records` (fixed pitch and proportional) on the
    // font whose file name, or whole name, is `font` (any font when empty):
    // each has the font's file in `texture`, the Shift-JIS bytes in `text`,
    // the position in dest.x and dest.y, the depth and the colour; the kind
    // tells fixed pitch (FontString) from proportional (FontStringP).
    static std::vector<DrawRecord> FontStrings(const std::vector<DrawRecord>& records, const std::string& font = "");
    // The texts of `records`, in order.
    static std::vector<std::string> Texts(const std::vector<DrawRecord>& records);
    // The texture file names of the sprites rendered, in order; with
    // `drawnOnly`, only renderings that drew something.
    static std::vector<std::string> RenderOrder(const std::vector<DrawRecord>& records, bool drawnOnly = true);

private:
    std::vector<DrawRecord> m_records;
    uint64_t m_frame = 0;
    uint64_t m_sequence = 0;
    bool m_keepAll = false;
};

}  // namespace harness
