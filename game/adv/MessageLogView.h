// The message log page both talk windows show: a full-screen background,
// and up to three entries from the page's top index, each with its name,
// text and entry box, the newest in blue and the oldest in red.
#pragma once

#include "game/adv/ADVLayer.h"
#include "game/adv/DrawFunctionLayer.h"

#include <cstdint>
#include <deque>
#include <memory>

class CTexture;

// The sheet of the log's background, entry boxes and markers.
constexpr const char* kLogSheet = "talk/backlog.png";

class MessageLogView {
public:
    // Container priorities of the log (it lies over everything else).
    enum Priority : int32_t {
        kTextPriority = -12,
        kBoxPriority = -11,
        kBackgroundPriority = -10,
    };
    static constexpr int32_t kPageEntries = 3;

    // The background of "talk/backlog.png"; scroll position and top index 0.
    void open(DrawFunctionLayer& container, CTexture* sheet);
    // Towards newer: one back unless below 0; towards older: one on while
    // the result stays below (entry count - 2). The top follows.
    void scroll(int32_t entryCount, bool towardsNewer);
    // Lays the page out anew; a top index outside 0 to the entry count
    // keeps the old page.
    void showPage(DrawFunctionLayer& container, CTexture* sheet, const std::deque<MessageLogEntry>& log,
                  const MessageSettings& settings);
    void close(DrawFunctionLayer& container);
    // Forgets the background (the caller clears the container) and scrolls
    // back to the top.
    void reset();

    const std::shared_ptr<IDrawObject>& background() const { return m_background; }
    int32_t scrollPosition() const { return m_scroll; }
    int32_t top() const { return m_top; }

private:
    void erasePage(DrawFunctionLayer& container);

    std::shared_ptr<IDrawObject> m_background;
    int32_t m_scroll = 0;
    int32_t m_top = 0;
};
