// The message box the program draws itself: the text in the game's Japanese
// face (IPAGothic through fontconfig and FreeType, so it never depends on the
// X server's core fonts), wrapped to the box, an icon of the box's kind and
// the buttons of its button set. This module lays the box out, paints it
// into plain ARGB pixels and turns keys and clicks into the answer; showing
// it in a window of its own is PlatMessageBox's business.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class GlyphFont;

struct MessageRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct MessageButton {
    int answer;              // MSGBOX_ID*
    std::string labelCp932;
    MessageRect rect;
};

// The keys a box answers to (Tab and Shift+Tab move the focus as the arrows).
enum class MessageKey { Enter, Space, Escape, Left, Right, Up, Down, Tab, BackTab };

class MessageWindow {
public:
    // The face every box is drawn in.
    static constexpr const char* kFace = "IPAGothic";
    // Pixel height of a line of text (ascent plus descent).
    static constexpr int kTextHeight = 18;
    // Lines wrap at this width.
    static constexpr int kMaxTextWidth = 440;
    // Lines past this many are left out.
    static constexpr int kMaxLines = 40;

    // A box for `flags` (icon, button set and default button, as
    // PlatMessageBox.h numbers them) and the CP932 text. Null, with the
    // reason in `error`, when the face cannot be had.
    static std::unique_ptr<MessageWindow> Create(uint32_t flags, std::string_view textCp932, std::string* error);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The text as it is drawn: one CP932 string a line.
    const std::vector<std::string>& Lines() const { return m_lines; }
    const std::vector<MessageButton>& Buttons() const { return m_buttons; }
    // The index of the button that Enter and Space press.
    size_t Focus() const { return m_focus; }

    // Input. Each gives the answer once the box is answered, nothing while
    // it stays up. A press moves the focus to the button under the mouse;
    // the click is the release over the same button.
    std::optional<int> OnKey(MessageKey key);
    std::optional<int> OnMouseDown(int x, int y);
    std::optional<int> OnMouseUp(int x, int y);
    // The window's close button: as Escape.
    std::optional<int> OnClose() { return OnKey(MessageKey::Escape); }

    // The box as ARGB pixels, rows top down, Width() x Height().
    std::vector<uint32_t> Paint();

private:
    MessageWindow(std::unique_ptr<GlyphFont> font, uint32_t flags);
    void Layout(std::string_view textCp932);
    std::optional<int> EscapeAnswer() const;

    std::unique_ptr<GlyphFont> m_font;
    uint32_t m_icon;
    std::vector<std::string> m_lines;
    std::vector<MessageButton> m_buttons;
    MessageRect m_iconRect;
    int m_textX = 0, m_textY = 0;
    int m_lineHeight = 0;
    int m_panelY = 0;  // top of the button strip
    int m_width = 0, m_height = 0;
    size_t m_focus = 0;
    std::optional<size_t> m_pressed;
};

}  // namespace plat
