/*
 * Builds a message box as data: wrapped lines, button rectangles and finally ARGB pixels, with the
 * answer worked out from keys and clicks. Create gets the font, the constructor takes the buttons
 * and first focus from the flags, and Layout then fixes the sizes and positions once. Painting and
 * mouse handling read the same rectangles, so what is drawn and what can be clicked agree. Input
 * changes just the focused and the pressed button, so a change shows after the next Paint.
 */
#include "platform/PlatMessageWindow.h"

#include "platform/PlatFont.h"
#include "platform/PlatMessageBox.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace plat {
namespace {

// The box's measures, in pixels.
constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kLineGap = 4;
constexpr int kMinWidth = 280;
constexpr int kButtonHeight = 28;
constexpr int kButtonMinWidth = 88;
constexpr int kButtonPadding = 16;
constexpr int kButtonGap = 8;
constexpr int kPanelPadding = 12;

// Colours (ARGB).
constexpr uint32_t kBackground = 0xFFFFFFFF;
constexpr uint32_t kPanel = 0xFFF0F0F0;
constexpr uint32_t kPanelLine = 0xFFDFDFDF;
constexpr uint32_t kText = 0xFF000000;
constexpr uint32_t kButtonFace = 0xFFE1E1E1;
constexpr uint32_t kButtonBorder = 0xFFADADAD;
constexpr uint32_t kFocusFace = 0xFFE5F1FB;
constexpr uint32_t kFocusBorder = 0xFF0078D7;
constexpr uint32_t kPressedFace = 0xFFCCE4F7;
constexpr uint32_t kErrorRed = 0xFFE81123;
constexpr uint32_t kWarningYellow = 0xFFFFC83D;
constexpr uint32_t kInfoBlue = 0xFF1E64C8;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Button labels as CP932 (the sources are compiled to it).
const char kLabelOk[] = "OK";
const char kLabelCancel[] = "キャンセル";
const char kLabelAbort[] = "中止";
const char kLabelRetry[] = "再試行";
const char kLabelIgnore[] = "無視";
const char kLabelYes[] = "はい";
const char kLabelNo[] = "いいえ";

// Any answer without a case of its own, MSGBOX_IDOK among them, gets the OK label.
const char* LabelOf(int answer)
{
    switch (answer) {
    case MSGBOX_IDCANCEL: return kLabelCancel;
    case MSGBOX_IDABORT: return kLabelAbort;
    case MSGBOX_IDRETRY: return kLabelRetry;
    case MSGBOX_IDIGNORE: return kLabelIgnore;
    case MSGBOX_IDYES: return kLabelYes;
    case MSGBOX_IDNO: return kLabelNo;
    default: return kLabelOk;
    }
}

// The gap from 0xA0 to 0xDF is left out because CP932 keeps its one-byte half-width katakana
// there.
bool IsCp932Lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// One character of a CP932 string: its code (lead x 256 + trail for two
// bytes) and its length in bytes.
struct Char {
    uint16_t code;
    size_t length;
};

// The bytes 0x82 0xA0 give code 0x82A0 and length 2. A lead byte that ends the string counts as a
// single character, so the length never reaches past the end, and it is at least 1, so loops that
// step by it finish. The index must be inside the string.
Char CharAt(std::string_view s, size_t i)
{
    const auto b = static_cast<uint8_t>(s[i]);
    if (IsCp932Lead(b) && i + 1 < s.size())
        return {static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(s[i + 1])), 2};
    return {b, 1};
}

// Characters that may not begin a line: they stay at the end of the one
// before, even past the wrapping width.
bool ClosesLine(uint16_t code)
{
    static const uint16_t kClosing[] = {
        '.', ',', '!', '?', ')', ']', ':', ';',
        0x8141, 0x8142, 0x8143, 0x8144, 0x8148, 0x8149, 0x815B, 0x8166, 0x8168,  // 、。，．？！ー’”
        0x816A, 0x816E, 0x8170, 0x8172, 0x8174, 0x8176, 0x8178, 0x817A,          // ）］｝〉》」』】
        0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5,  // small hiragana
        0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387,  // small katakana
    };
    return std::find(std::begin(kClosing), std::end(kClosing), code) != std::end(kClosing);
}

// Blends `color` over the pixel by `coverage` (0 to 1).
void Blend(uint32_t& pixel, uint32_t color, float coverage)
{
    if (coverage <= 0.0f)
        return;
    if (coverage >= 1.0f) {
        pixel = color;
        return;
    }
    // Alpha is set to opaque and only the three colour channels are mixed. Black at coverage 0.25
    // over a channel of 255 gives 191.25, rounded to 191.
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const float a = static_cast<float>((pixel >> shift) & 0xFF);
        const float b = static_cast<float>((color >> shift) & 0xFF);
        out |= static_cast<uint32_t>(std::lround(a + (b - a) * coverage)) << shift;
    }
    pixel = out;
}

// ARGB pixels with the few drawing operations a box needs.
class Canvas {
public:
    Canvas(int width, int height, uint32_t fill)
        : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, fill)
    {
    }

    // The rectangle is clipped to the canvas first, so one that lies partly or wholly outside is
    // allowed. Its right and bottom edges are exclusive.
    void Fill(const MessageRect& r, uint32_t color)
    {
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, m_height); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, m_width); ++x)
                At(x, y) = color;
    }

    // The four strips lie inside the rectangle, so a thicker frame grows inwards and the outer
    // size stays the same.
    void Frame(const MessageRect& r, uint32_t color, int thickness)
    {
        Fill({r.x, r.y, r.width, thickness}, color);
        Fill({r.x, r.y + r.height - thickness, r.width, thickness}, color);
        Fill({r.x, r.y, thickness, r.height}, color);
        Fill({r.x + r.width - thickness, r.y, thickness, r.height}, color);
    }

    // A shape given by whether a point lies inside it, sampled 4 x 4 times a
    // pixel over the rectangle.
    void Shape(const MessageRect& r, uint32_t color, const std::function<bool(float, float)>& inside)
    {
        // Samples sit at 0.125, 0.375, 0.625 and 0.875 of a pixel each way, and 8 hits of 16 blend
        // at 0.5, which smooths the edges. The points are relative to the rectangle's corner, so a
        // shape is written in its own coordinates wherever it is placed.
        constexpr int kSamples = 4;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                int hits = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        hits += inside(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples) ? 1 : 0;
                if (InBounds(r.x + x, r.y + y))
                    Blend(At(r.x + x, r.y + y), color, hits / float(kSamples * kSamples));
            }
    }

    // A 65-level glyph bitmap with its top left at (x, y).
    void Glyph(int x, int y, const GlyphMetrics& m, const uint8_t* bits, uint32_t pitch, uint32_t color)
    {
        // Rows start `pitch` bytes apart, which can be more than the glyph's width. Levels run
        // from 0 to 64, so 64 paints the full colour and 16 a quarter of it.
        for (uint32_t gy = 0; gy < m.blackBoxY; ++gy)
            for (uint32_t gx = 0; gx < m.blackBoxX; ++gx) {
                const int px = x + static_cast<int>(gx), py = y + static_cast<int>(gy);
                if (InBounds(px, py))
                    Blend(At(px, py), color, bits[gy * pitch + gx] / 64.0f);
            }
    }

    // Gives the pixels away, so it must be the last call on a canvas: the width and height stay,
    // but the storage they index is gone.
    std::vector<uint32_t> Take() { return std::move(m_pixels); }

private:
    bool InBounds(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    uint32_t& At(int x, int y) { return m_pixels[static_cast<size_t>(y) * m_width + x]; }

    int m_width, m_height;
    std::vector<uint32_t> m_pixels;
};

float Distance(float x0, float y0, float x1, float y1) { return std::hypot(x1 - x0, y1 - y0); }

// Distance from (x, y) to the segment (x0, y0)-(x1, y1).
float SegmentDistance(float x, float y, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0;
    // Projects the point onto the line and clamps to the ends, which rounds the ends of a stroke.
    // For (16, 11)-(16, 19.5) and the point (16, 25), t is about 1.65, becomes 1, and the distance
    // is 5.5. The two ends must differ, or this divides by zero.
    const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return Distance(x, y, x0 + t * dx, y0 + t * dy);
}

// The icons, drawn in a 32 x 32 square: a disc or a triangle, and a sign.
void PaintIcon(Canvas& canvas, const MessageRect& r, uint32_t icon)
{
    const float c = kIconSize / 2.0f;
    // The radius is 15.5 around (16, 16), which leaves half a pixel inside the square on each
    // side.
    auto disc = [c](float x, float y) { return Distance(x, y, c, c) <= c - 0.5f; };
    switch (icon) {
    case MSGBOX_ICONERROR:
        canvas.Shape(r, kErrorRed, disc);
        canvas.Shape(r, kWhite, [](float x, float y) {
            return SegmentDistance(x, y, 10.5f, 10.5f, 21.5f, 21.5f) <= 1.7f ||
                   SegmentDistance(x, y, 21.5f, 10.5f, 10.5f, 21.5f) <= 1.7f;
        });
        break;
    case MSGBOX_ICONWARNING:
        // The width follows from the two slanted edges: at y = 2 only x = 16 passes, at y = 29
        // everything from 1 to 31.
        canvas.Shape(r, kWarningYellow, [](float x, float y) {
            // Inside all three edges of the triangle (16, 2), (31, 29), (1, 29).
            return y <= 29.0f && (x - 16.0f) * 27.0f - (y - 2.0f) * 15.0f <= 0.0f &&
                   (x - 16.0f) * 27.0f + (y - 2.0f) * 15.0f >= 0.0f;
        });
        canvas.Shape(r, kText, [](float x, float y) {
            return SegmentDistance(x, y, 16.0f, 11.0f, 16.0f, 19.5f) <= 1.6f || Distance(x, y, 16.0f, 24.5f) <= 1.9f;
        });
        break;
    case MSGBOX_ICONINFORMATION:
        canvas.Shape(r, kInfoBlue, disc);
        canvas.Shape(r, kWhite, [](float x, float y) {
            return Distance(x, y, 16.0f, 9.5f) <= 2.2f || SegmentDistance(x, y, 16.0f, 14.5f, 16.0f, 24.0f) <= 1.8f;
        });
        break;
    case MSGBOX_ICONQUESTION:
        canvas.Shape(r, kInfoBlue, disc);
        canvas.Shape(r, kWhite, [](float x, float y) {
            // A hook over the top from the left to below the right, a stem and a dot.
            const float ring = std::fabs(Distance(x, y, 16.0f, 12.0f) - 4.5f);
            // y grows downwards, so angles below the centre are positive. The ring is kept over
            // the top, on the left down to 3.0, and on the right down to 1.0, near (18.4, 15.8),
            // where the stem takes over.
            const float angle = std::atan2(y - 12.0f, x - 16.0f);
            const bool hook = ring <= 1.7f && (angle <= 1.0f || angle >= 3.0f || y < 12.0f);
            return hook || SegmentDistance(x, y, 18.2f, 15.9f, 16.0f, 19.0f) <= 1.7f ||
                   Distance(x, y, 16.0f, 24.0f) <= 1.9f;
        });
        break;
    default: break;
    }
}

// A line's characters with their advances, for wrapping.
struct Placed {
    Char ch;
    int advance;
};

// A null buffer of size 0 asks for the metrics alone. A glyph the font cannot give counts as zero
// wide, matching Paint, which skips it without moving on.
int Advance(GlyphFont& font, uint16_t code)
{
    GlyphMetrics m{};
    if (font.GetGlyph(code, GLYPH_GRAY65, &m, 0, nullptr) == kGlyphError)
        return 0;
    return m.cellIncX;
}

// Adds up the same advances that Paint steps by, so centred labels and the box's width fit what is
// drawn.
int TextWidth(GlyphFont& font, std::string_view s)
{
    int width = 0;
    for (size_t i = 0; i < s.size();) {
        const Char c = CharAt(s, i);
        width += Advance(font, c.code);
        i += c.length;
    }
    return width;
}

// Where a line that has grown past the width breaks: after the last space
// before the word it is in (a line of Latin words), else before the
// character that no longer fits.
size_t BreakPoint(const std::vector<Placed>& line)
{
    // For "ab cd" overflowing at the d, the scan finds the space and returns 3, so "cd" moves down
    // whole. The line must hold at least two characters; the result is then at least 1, and Wrap
    // always makes progress.
    if (line.back().ch.code != ' ' && line.back().ch.code < 0x80)
        for (size_t i = line.size() - 1; i > 0; --i) {
            if (line[i - 1].ch.code == ' ')
                return i;
            // A character of 0x80 or above before the word ends the search, and the word is cut
            // where it overflows instead of moving down whole.
            if (line[i - 1].ch.code >= 0x80)
                break;
        }
    return line.size() - 1;
}

// Rebuilds the bytes from the stored codes, 0x82A0 becoming 0x82 and 0xA0, because Wrap may have
// changed a tab to a space. `to` is exclusive.
std::string Text(const std::vector<Placed>& line, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to; ++i)
        for (size_t b = 0; b < line[i].ch.length; ++b)
            out += static_cast<char>(line[i].ch.length == 2 && b == 0 ? line[i].ch.code >> 8 : line[i].ch.code & 0xFF);
    return out;
}

// The paragraph cut into lines no wider than the width (a single character
// wider than that stands alone).
void Wrap(GlyphFont& font, std::string_view paragraph, std::vector<std::string>* lines)
{
    std::vector<Placed> line;
    int width = 0;
    for (size_t i = 0; i < paragraph.size();) {
        const Char c = CharAt(paragraph, i);
        i += c.length;
        // A tab is measured and drawn as one space, and a line may break at it.
        const uint16_t code = c.code == '\t' ? ' ' : c.code;
        const int advance = Advance(font, code);
        line.push_back({{code, c.length}, advance});
        width += advance;
        // With characters 18 pixels wide, 24 make 432 and stay; the 25th makes 450 and starts the
        // next line. A closing character stays beyond the limit, and the next one that is not
        // closing causes the break.
        if (width <= MessageWindow::kMaxTextWidth || line.size() == 1 || ClosesLine(code))
            continue;
        size_t cut = BreakPoint(line);
        size_t end = cut;
        while (end > 0 && line[end - 1].ch.code == ' ')
            --end;
        lines->push_back(Text(line, 0, end));
        // Spaces at the break are dropped on both sides of it.
        while (cut < line.size() && line[cut].ch.code == ' ')
            ++cut;
        // What follows the break becomes the start of the next line, and its width is summed again
        // from the stored advances without asking the font.
        line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(cut));
        width = 0;
        for (const Placed& p : line)
            width += p.advance;
    }
    // Also runs for an empty paragraph, which gives one empty line, so blank lines within the text
    // are kept.
    lines->push_back(Text(line, 0, line.size()));
}

}  // namespace

MessageWindow::MessageWindow(std::unique_ptr<GlyphFont> font, uint32_t flags)
    : m_font(std::move(font)), m_icon(flags & MSGBOX_ICONMASK)
{
    const std::vector<int> answers = MessageBoxAnswers(flags);
    for (int answer : answers)
        m_buttons.push_back({answer, LabelOf(answer), {}});
    // Comes from the same flags as the buttons, so it indexes m_buttons. OnKey uses it without a
    // range check.
    m_focus = MessageBoxDefaultButton(flags);
}

MessageWindow::~MessageWindow() = default;

std::unique_ptr<MessageWindow> MessageWindow::Create(uint32_t flags, std::string_view textCp932, std::string* error)
{
    FontRequest request;
    request.faceUtf8 = kFace;
    request.height = kTextHeight;
    auto font = GlyphFont::Create(request, error);
    if (!font)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it. Layout has to run before
    // the box is handed out, as the sizes and button rectangles are empty until then.
    std::unique_ptr<MessageWindow> box(new MessageWindow(std::move(font), flags));
    box->Layout(textCp932);
    return box;
}

void MessageWindow::Layout(std::string_view text)
{
    // "\r\n" and "\n" break lines alike.
    size_t start = 0;
    // The <= gives an empty text its one line, which the code below counts on. The line count is
    // checked between paragraphs only, so one long paragraph can pass the limit and is trimmed
    // after the loop.
    while (start <= text.size() && m_lines.size() < static_cast<size_t>(kMaxLines)) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.remove_suffix(1);
        Wrap(*m_font, paragraph, &m_lines);
        start = end + 1;
    }
    if (m_lines.size() > static_cast<size_t>(kMaxLines))
        m_lines.resize(kMaxLines);
    // A text that ends in line breaks ends with its last words.
    while (m_lines.size() > 1 && m_lines.back().empty())
        m_lines.pop_back();

    int textWidth = 0;
    for (const std::string& line : m_lines)
        textWidth = std::max(textWidth, TextWidth(*m_font, line));
    m_lineHeight = m_font->Metrics().height + kLineGap;
    // The gap belongs between lines, not after the last: three lines of an 18-pixel font take 3 x
    // 22 - 4 = 62.
    const int textHeight = static_cast<int>(m_lines.size()) * m_lineHeight - kLineGap;

    int buttonsWidth = 0;
    for (MessageButton& b : m_buttons) {
        // A label 90 pixels wide makes a button of 122, while a short one keeps the minimum of 88.
        b.rect.width = std::max(kButtonMinWidth, TextWidth(*m_font, b.labelCp932) + 2 * kButtonPadding);
        b.rect.height = kButtonHeight;
        // The gap is added before each button but the first: three of 88 take 88 + 96 + 96 = 280.
        buttonsWidth += b.rect.width + (buttonsWidth > 0 ? kButtonGap : 0);
    }

    const int iconSpace = m_icon ? kIconSize + kIconGap : 0;
    // The widest need wins: 280 pixels of buttons ask for 312 with the margins, more than the
    // minimum width.
    m_width = std::max({kMinWidth, kMargin + iconSpace + textWidth + kMargin, buttonsWidth + 2 * kMargin});
    // The taller of icon and text sets the body, and the other is centred in it. One 18-pixel line
    // beside an icon gives a body of 32, text at y = 23, the strip at 64 and a box 116 high.
    const int bodyHeight = std::max(m_icon ? kIconSize : 0, textHeight);
    m_iconRect = {kMargin, kMargin + (bodyHeight - kIconSize) / 2, kIconSize, kIconSize};
    m_textX = kMargin + iconSpace;
    m_textY = kMargin + (bodyHeight - textHeight) / 2;
    m_panelY = kMargin + bodyHeight + kMargin;
    m_height = m_panelY + kPanelPadding + kButtonHeight + kPanelPadding;

    // The buttons sit at the right of the strip, in the set's order.
    int x = m_width - kMargin - buttonsWidth;
    for (MessageButton& b : m_buttons) {
        b.rect.x = x;
        b.rect.y = m_panelY + kPanelPadding;
        x += b.rect.width + kButtonGap;
    }
}

std::optional<int> MessageWindow::EscapeAnswer() const
{
    for (const MessageButton& b : m_buttons)
        if (b.answer == MSGBOX_IDCANCEL)
            return MSGBOX_IDCANCEL;
    // An OK box has a single outcome, so Escape and the close button may give it.
    if (m_buttons.size() == 1 && m_buttons[0].answer == MSGBOX_IDOK)
        return MSGBOX_IDOK;
    return std::nullopt;  // a box without Cancel waits for one of its buttons
}

std::optional<int> MessageWindow::OnKey(MessageKey key)
{
    const size_t n = m_buttons.size();
    switch (key) {
    case MessageKey::Enter:
    case MessageKey::Space: return m_buttons[m_focus].answer;
    case MessageKey::Escape: return EscapeAnswer();
    case MessageKey::Left:
    case MessageKey::Up:
    // Adding n first keeps the unsigned index from going below zero: from button 0 of 3 it gives
    // (0 + 3 - 1) % 3 = 2, the last one.
    case MessageKey::BackTab: m_focus = (m_focus + n - 1) % n; break;
    case MessageKey::Right:
    case MessageKey::Down:
    case MessageKey::Tab: m_focus = (m_focus + 1) % n; break;
    }
    return std::nullopt;
}

std::optional<int> MessageWindow::OnMouseDown(int x, int y)
{
    // A press outside the buttons leaves none pressed, so dragging onto a button and releasing
    // there does not answer.
    m_pressed.reset();
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].rect.Contains(x, y)) {
            m_pressed = i;
            m_focus = i;
        }
    return std::nullopt;
}

std::optional<int> MessageWindow::OnMouseUp(int x, int y)
{
    // Copied before the reset because the test below needs it. Any release ends the press, even
    // one off the button, which then answers nothing but keeps the focus.
    const std::optional<size_t> pressed = m_pressed;
    m_pressed.reset();
    if (pressed && m_buttons[*pressed].rect.Contains(x, y))
        return m_buttons[*pressed].answer;
    return std::nullopt;
}

std::vector<uint32_t> MessageWindow::Paint()
{
    Canvas canvas(m_width, m_height, kBackground);
    // x is the lambda's own copy and serves as the pen position; `top` is the upper edge of the
    // line, from which the baseline follows.
    auto drawText = [&](int x, int top, std::string_view s, uint32_t color) {
        const int baseline = top + m_font->Metrics().ascent;
        std::vector<uint8_t> bits;
        for (size_t i = 0; i < s.size();) {
            const Char c = CharAt(s, i);
            i += c.length;
            GlyphMetrics m{};
            // The first call gives the size and metrics, the second fills a buffer of that size. A
            // size of 0, as for a blank glyph, draws nothing but still advances the pen.
            const uint32_t size = m_font->GetGlyph(c.code, GLYPH_GRAY65, &m, 0, nullptr);
            if (size == kGlyphError)
                continue;
            if (size > 0) {
                bits.resize(size);
                m_font->GetGlyph(c.code, GLYPH_GRAY65, &m, size, bits.data());
                // Bitmap rows are padded to a multiple of four bytes: a glyph 13 wide has a pitch
                // of 16.
                const uint32_t pitch = (m.blackBoxX + 3) & ~3u;
                // originY counts upwards from the baseline, so it is subtracted: baseline 40 and
                // originY 14 put the top row at 26.
                canvas.Glyph(x + m.originX, baseline - m.originY, m, bits.data(), pitch, color);
            }
            x += m.cellIncX;
        }
    };

    if (m_icon)
        PaintIcon(canvas, m_iconRect, m_icon);
    for (size_t i = 0; i < m_lines.size(); ++i)
        drawText(m_textX, m_textY + static_cast<int>(i) * m_lineHeight, m_lines[i], kText);

    // The strip has to be painted before the buttons, which lie on top of it.
    canvas.Fill({0, m_panelY, m_width, m_height - m_panelY}, kPanel);
    canvas.Fill({0, m_panelY, m_width, 1}, kPanelLine);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const MessageButton& b = m_buttons[i];
        const bool focused = i == m_focus;
        // The pressed face wins over the focused one. An empty m_pressed equals no index.
        canvas.Fill(b.rect, m_pressed == i ? kPressedFace : focused ? kFocusFace : kButtonFace);
        canvas.Frame(b.rect, focused ? kFocusBorder : kButtonBorder, focused ? 2 : 1);
        const int labelWidth = TextWidth(*m_font, b.labelCp932);
        drawText(b.rect.x + (b.rect.width - labelWidth) / 2,
                 b.rect.y + (b.rect.height - m_font->Metrics().height) / 2, b.labelCp932, kText);
    }
    return canvas.Take();
}

}  // namespace plat
