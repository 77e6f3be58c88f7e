/*
 * Turns the text of an input session into pads and frame-stamped events, and turns them back into
 * text. ParseSession cuts the text into lines and words, hands each line to the pad or the event
 * parser, then checks pad references and sorts by frame once every line is read. The line parsers
 * return the reason for a refusal as a string, empty on success, and ParseSession adds the line
 * number. FormatSession writes lines in the same grammar, so key names, buttons and pad names are
 * put in a form the parser reads back. Nothing here touches a device or keeps state between calls.
 */
#include "tests/harness/InputSession.h"

#include "engine/input/KestaInput.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace harness {
namespace {

using Words = std::vector<std::string_view>;

// Cuts a line at runs of white space and returns no empty words, so callers may read a word's
// first character. The words are views into the line and are valid only as long as its text is.
Words Split(std::string_view line)
{
    Words words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The sizes are compared first, since std::equal is given no end for the second range. Characters
// go through unsigned char because tolower is undefined for negative values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A whole word as a number: decimal with an optional minus, or 0x hexadecimal.
bool ParseNumber(std::string_view word, int64_t min, int64_t max, int64_t* out)
{
    int base = 10;
    // The prefix counts only with something after it. A bare \"0x\" is read as decimal and refused
    // at the x.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        base = 16;
    }
    if (word.empty() || word[0] == '+')
        return false;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // The whole word must be used up and in range: \"12a\" stops early, and a number too large for
    // 64 bits sets the error code. The output is written only on success.
    if (ec != std::errc() || end != word.data() + word.size() || value < min || value > max)
        return false;
    *out = value;
    return true;
}

// Takes the limits from the type of the output, so a caller gets its range check by choosing the
// type: 40000 is refused for an int16_t and accepted for an int32_t. The type's limits must fit in
// int64_t.
template <class T>
bool ParseInt(std::string_view word, T* out)
{
    int64_t value = 0;
    if (!ParseNumber(word, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &value))
        return false;
    *out = static_cast<T>(value);
    return true;
}

struct MouseButtonName {
    const char* name;
    uint32_t bit;
};
// The order of this table is also the order in which the buttons are written out.
constexpr MouseButtonName kMouseButtons[] = {
    {"left", plat::MOUSE_LEFT}, {"right", plat::MOUSE_RIGHT}, {"middle", plat::MOUSE_MIDDLE}};

// Returns 0 for an unknown word, which callers take as an error. The names are case-sensitive,
// unlike key names.
uint32_t MouseButtonBit(std::string_view word)
{
    for (const MouseButtonName& b : kMouseButtons)
        if (word == b.name)
            return b.bit;
    return 0;
}

// Screenshots are written into the replay's folder: a plain file name.
bool IsPlainPngName(std::string_view name)
{
    const auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'; };
    // More than four characters means that something stands before \".png\". Path separators are
    // not among the allowed characters, so the name can't point into another folder.
    return name.size() > 4 && name.size() <= 128 && name[0] != '.' && std::all_of(name.begin(), name.end(), plain) &&
           name.substr(name.size() - 4) == ".png";
}

// Leaves the output alone when the word is neither of the two.
bool ParseDown(std::string_view word, bool* down)
{
    if (word != "down" && word != "up")
        return false;
    *down = word == "down";
    return true;
}

// The reason a line is not understood, or empty.
using Error = std::string;

// Reads key and value pairs after the word \"pad\". What a line does not mention keeps the
// descriptor's default, and a repeated key overrides the earlier one.
Error ParsePadDeclaration(const Words& w, plat::VirtualPadDesc* pad)
{
    size_t i = 1;
    while (i < w.size()) {
        const std::string_view key = w[i];
        // The name takes the rest of the line, so it has to come last: in \"pad name My pad axes
        // 2\" the name is \"My pad axes 2\".
        if (key == "name") {
            if (i + 1 == w.size())
                return "a pad's name is missing";
            std::string name;
            for (size_t j = i + 1; j < w.size(); ++j)
                name += (j > i + 1 ? " " : "") + std::string(w[j]);
            pad->name = name;
            return {};
        }
        if (i + 1 >= w.size())
            return "\"" + std::string(key) + "\" needs a value";
        int count = 0;
        // A value that is not a number or is out of range fails its branch and falls through to
        // the final error, which names the key.
        if (key == "axes" && ParseInt(w[i + 1], &count) && count >= 0 && count <= plat::kMaxPadAxes)
            pad->axes = count;
        else if (key == "buttons" && ParseInt(w[i + 1], &count) && count >= 0 && count <= plat::kMaxPadButtons)
            pad->buttons = count;
        else if (key == "hats" && ParseInt(w[i + 1], &count) && count >= 0 && count <= plat::kMaxPadHats)
            pad->hats = count;
        else if (key == "range" && i + 2 < w.size() && ParseInt(w[i + 1], &pad->range.min) &&
                 ParseInt(w[i + 2], &pad->range.max)) {
            // A range takes two values, so it moves on by three words where the other keys move by
            // two.
            i += 3;
            continue;
        } else
            return "a pad is declared with axes, buttons, hats, range and name; not understood: " + std::string(key);
        i += 2;
    }
    return {};
}

// Checks only the form of the line. Whether the pad and its parts exist is left to
// CheckPadReference, as pads may be declared further down.
Error ParsePadEvent(const Words& w, SessionEvent* e)
{
    // FRAME pad P what ...
    if (w.size() < 4 || !ParseInt(w[2], &e->pad) || e->pad < 0)
        return "a pad event names a pad number and what happens";
    const std::string_view what = w[3];
    if (what == "plug" || what == "unplug") {
        e->action = SessionAction::PadConnect;
        e->down = what == "plug";
        return w.size() == 4 ? Error() : Error("too many words");
    }
    // The remaining events all have six words, with the index fifth and the value last.
    if (w.size() != 6 || !ParseInt(w[4], &e->index) || e->index < 0)
        return "pad events: axis A VALUE, button B down|up, hat H HUNDREDTHS|centre, plug, unplug";
    int32_t value = 0;
    if (what == "axis" && ParseInt(w[5], &value)) {
        e->action = SessionAction::PadAxis;
        e->value = value;
    } else if (what == "button" && ParseDown(w[5], &e->down)) {
        e->action = SessionAction::PadButton;
    } else if (what == "hat" && (w[5] == "centre" || (ParseInt(w[5], &value) && value >= 0 && value < 36000))) {
        // A direction is given in hundredths of a degree, so 35999 is the largest and 36000 would
        // be a full turn. The word \"centre\" is stored as plat::kHatCentred.
        e->action = SessionAction::PadHat;
        e->value = w[5] == "centre" ? int64_t{plat::kHatCentred} : value;
    } else {
        return "pad events: axis A VALUE, button B down|up, hat H HUNDREDTHS|centre, plug, unplug";
    }
    return {};
}

// Needs at least one word. The frame number is read first, then the second word picks the kind of
// event.
Error ParseEvent(const Words& w, SessionEvent* e)
{
    int64_t frame = 0;
    if (!ParseNumber(w[0], 0, static_cast<int64_t>(kMaxSessionFrame), &frame))
        return "a line starts with a frame number (0 to 100000000) or \"pad\"";
    e->frame = static_cast<uint64_t>(frame);
    if (w.size() < 2)
        return "a frame number without an event";
    const std::string_view what = w[1];
    if (what == "key") {
        e->action = SessionAction::Key;
        if (w.size() != 4 || !ParseDown(w[2], &e->down))
            return "key events: key down|up KEY";
        // KeyCodeFromText returns 0 for an unknown key, so a parsed key event carries a code from
        // 1 to 255.
        e->code = KeyCodeFromText(w[3]);
        return e->code ? Error() : "no such key: " + std::string(w[3]);
    }
    if (what == "pad")
        return ParsePadEvent(w, e);
    if (what == "mouse") {
        e->action = SessionAction::Mouse;
        int32_t x = 0, y = 0;
        if (w.size() < 4 || !ParseInt(w[2], &x) || !ParseInt(w[3], &y))
            return "mouse events: mouse X Y [left] [right] [middle]";
        e->value = x;
        e->value2 = y;
        // The line gives the complete set of buttons held, so \"mouse 10 20\" with no names means
        // that none is. Repeating a name changes nothing.
        for (size_t i = 4; i < w.size(); ++i) {
            const uint32_t bit = MouseButtonBit(w[i]);
            if (!bit)
                return "no such mouse button: " + std::string(w[i]);
            e->bits |= bit;
        }
        return {};
    }
    if (what == "dblclick") {
        e->action = SessionAction::DoubleClick;
        // A wrong number of words and an unknown button both leave 0 and share one message.
        e->bits = w.size() == 3 ? MouseButtonBit(w[2]) : 0;
        return e->bits ? Error() : "double clicks: dblclick left|right|middle";
    }
    if (what == "wheel") {
        e->action = SessionAction::Wheel;
        // The narrow type makes ParseInt enforce the range named in the message.
        int16_t delta = 0;
        if (w.size() != 3 || !ParseInt(w[2], &delta))
            return "wheel turns: wheel DELTA (-32768 to 32767)";
        e->value = delta;
        return {};
    }
    if (what == "screenshot" || what == "check") {
        // Input on frame 0 is allowed, since it is given before the game starts, but there is no
        // picture or state to look at yet.
        if (e->frame == 0)
            return "frame 0 comes before the game runs: nothing to check or show";
        e->action = what == "check" ? SessionAction::Check : SessionAction::Screenshot;
        // The words are copied into strings because the event outlives the text being parsed. \"5
        // check score 10\" keeps \"score\" and \"10\", and what they mean is not judged here.
        for (size_t i = 2; i < w.size(); ++i)
            e->words.emplace_back(w[i]);
        if (e->action == SessionAction::Check)
            return e->words.empty() ? "a check names what it checks" : Error();
        return e->words.size() == 1 && IsPlainPngName(e->words[0])
                   ? Error()
                   : "screenshots: screenshot NAME.png (letters, digits, '.', '-', '_')";
    }
    return "no such event: " + std::string(what);
}

// An event's pad, axis, button or hat exists in the session's pads.
Error CheckPadReference(const SessionEvent& e, const std::vector<plat::VirtualPadDesc>& pads)
{
    // Other events have no pad number, so they pass without a look at the pads.
    if (e.action != SessionAction::PadAxis && e.action != SessionAction::PadButton &&
        e.action != SessionAction::PadHat && e.action != SessionAction::PadConnect)
        return {};
    if (e.pad >= static_cast<int>(pads.size()))
        return "pad " + std::to_string(e.pad) + " is not declared";
    const plat::VirtualPadDesc& pad = pads[static_cast<size_t>(e.pad)];
    // Plug and unplug lines carry no index, so their limit of 1 lets index 0 through. Negative
    // indexes were refused when the line was parsed.
    const int limit = e.action == SessionAction::PadAxis     ? pad.axes
                      : e.action == SessionAction::PadButton ? pad.buttons
                      : e.action == SessionAction::PadHat    ? pad.hats
                                                             : 1;
    return e.index < limit ? Error() : "pad " + std::to_string(e.pad) + " has no such axis, button or hat";
}

std::string KeyText(int code)
{
    const char* name = GetKeyName(code);
    // A name is used only if it reads back as the same code. Where it would give another code or
    // none, the code is written in hexadecimal, which KeyCodeFromText also accepts.
    if (KeyCodeFromText(name) == code)
        return name;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(code));
    return hex;
}

// Puts a space before each name, so the result can follow a number or a word directly and is empty
// when no button is held.
std::string MouseButtonsText(uint32_t bits)
{
    std::string text;
    for (const MouseButtonName& b : kMouseButtons)
        if (bits & b.bit)
            text += std::string(" ") + b.name;
    return text;
}

std::string PadText(const plat::VirtualPadDesc& pad)
{
    std::string text = "pad axes " + std::to_string(pad.axes) + " buttons " + std::to_string(pad.buttons) + " hats " +
                       std::to_string(pad.hats) + " range " + std::to_string(pad.range.min) + " " +
                       std::to_string(pad.range.max);
    // Splitting and joining turns any run of white space, line breaks included, into one space, so
    // the name stays on its line. An empty name is left out, because the parser refuses \"name\"
    // with nothing after it.
    std::string name;
    for (const std::string_view word : Split(pad.name))
        name += (name.empty() ? "" : " ") + std::string(word);
    return name.empty() ? text : text + " name " + name;
}

}  // namespace

// Relies on the events being sorted by frame, as ParseSession leaves them. Code that adds events
// has to keep that order.
uint64_t InputSession::LastFrame() const { return events.empty() ? 0 : events.back().frame; }

int KeyCodeFromText(std::string_view text)
{
    // Text equal to the name of code 0 skips the search, so it can't match another code that has
    // the same name. If several codes share a name, the lowest wins.
    if (!EqualsIgnoreCase(text, GetKeyName(0)))
        for (int code = 1; code < 256; ++code)
            if (EqualsIgnoreCase(text, GetKeyName(code)))
                return code;
    // Names are tried before numbers, so a key whose name is a digit is found by its name.
    // Otherwise \"0x2C\" gives 44, while \"300\" gives 0.
    int code = 0;
    return ParseInt(text, &code) && code > 0 && code < 256 ? code : 0;
}

// Stops at the first line it can't accept. The session is built in a local and moved out at the
// end, so the caller's is unchanged on failure. The error pointer may be null.
bool ParseSession(std::string_view text, InputSession* session, std::string* error)
{
    InputSession parsed;
    int lineNumber = 0;
    // Reads the line number by reference, so it reports whichever line is current when it is
    // called.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // The minimum covers a last line without a line break. For \"a\\nb\" the first pass
        // removes 2 characters, and the second finds end = 1 and removes 1 rather than 2.
        text.remove_prefix(std::min(end + 1, text.size()));
        const Words words = Split(line);
        // Blank lines and comments are skipped but have been counted, so error messages match the
        // line numbers of the text.
        if (words.empty() || words[0][0] == '#')
            continue;
        if (words[0] == "pad") {
            // Pads are numbered in the order of their lines, so the first one declared is pad 0
            // for the events.
            if (parsed.pads.size() == plat::kMaxVirtualPads)
                return fail("a session has at most 16 pads");
            plat::VirtualPadDesc pad;
            if (Error why = ParsePadDeclaration(words, &pad); !why.empty())
                return fail(why);
            parsed.pads.push_back(pad);
            continue;
        }
        SessionEvent e;
        e.line = lineNumber;
        if (Error why = ParseEvent(words, &e); !why.empty())
            return fail(why);
        parsed.events.push_back(std::move(e));
    }
    // Done after all lines are read, so an event may stand above the declaration of its pad. The
    // event's own line is restored first, for the error message.
    for (const SessionEvent& e : parsed.events) {
        lineNumber = e.line;
        if (Error why = CheckPadReference(e, parsed.pads); !why.empty())
            return fail(why);
    }
    // The sort must be stable: a key's down and up on the same frame have to stay in the order
    // written.
    std::stable_sort(parsed.events.begin(), parsed.events.end(),
                     [](const SessionEvent& a, const SessionEvent& b) { return a.frame < b.frame; });
    *session = std::move(parsed);
    return true;
}

// Writes one event as a line without a line break, for example \"3 pad 0 hat 1 27000\".
std::string FormatEvent(const SessionEvent& e)
{
    std::string text = std::to_string(e.frame) + " ";
    const std::string pad = "pad " + std::to_string(e.pad) + " ";
    switch (e.action) {
    case SessionAction::Key: return text + "key " + (e.down ? "down " : "up ") + KeyText(e.code);
    case SessionAction::PadAxis: return text + pad + "axis " + std::to_string(e.index) + " " + std::to_string(e.value);
    case SessionAction::PadButton:
        return text + pad + "button " + std::to_string(e.index) + (e.down ? " down" : " up");
    case SessionAction::PadHat:
        // The centred value lies outside the numbers the parser takes for a direction, so it is
        // written as a word.
        return text + pad + "hat " + std::to_string(e.index) + " " +
               (e.value == int64_t{plat::kHatCentred} ? std::string("centre") : std::to_string(e.value));
    case SessionAction::PadConnect: return text + pad + (e.down ? "plug" : "unplug");
    case SessionAction::Mouse:
        return text + "mouse " + std::to_string(e.value) + " " + std::to_string(e.value2) + MouseButtonsText(e.bits);
    // The line reads back only with exactly one button set, as in the events ParseEvent makes.
    case SessionAction::DoubleClick: return text + "dblclick" + MouseButtonsText(e.bits);
    case SessionAction::Wheel: return text + "wheel " + std::to_string(e.value);
    case SessionAction::Screenshot:
    case SessionAction::Check:
        text += e.action == SessionAction::Check ? "check" : "screenshot";
        // Words are joined by single spaces, so a word with white space inside would read back as
        // several.
        for (const std::string& word : e.words)
            text += " " + word;
        return text;
    }
    return text;
}

// The heading starts with #, so the parser skips it. Events are written in the order they are
// held, without sorting.
std::string FormatSession(const InputSession& session)
{
    std::string text = "# Miraveth input session: pads, then frame and event\n";
    for (const plat::VirtualPadDesc& pad : session.pads)
        text += PadText(pad) + "\n";
    for (const SessionEvent& e : session.events)
        text += FormatEvent(e) + "\n";
    return text;
}

}  // namespace harness
