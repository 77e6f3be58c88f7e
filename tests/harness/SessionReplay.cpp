/*
 * Drives a harness run from a session's event list: input goes to ApplySessionInput, checks are
 * compared with the engine's state or handed to the caller's callback, and screenshots are saved.
 * Frame 0 events are applied ahead of Boot, the rest between single steps. A failed check or
 * screenshot adds a line to the result and the run goes on, while a program that ends early cuts
 * it short.
 */
#include "tests/harness/SessionReplay.h"

#include "engine/input/KestaInput.h"
#include "tests/harness/HarnessInput.h"

#include <cerrno>
#include <cstdlib>

namespace harness {
namespace {

// Base 0 takes decimal, hex and octal: "0x10" is 16 and "010" is 8. The whole word must be used
// up, and *out is left alone on failure.
bool ReadNumber(const std::string& word, int64_t* out)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old value would look like a
    // failure.
    errno = 0;
    const long long value = std::strtoll(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0' || errno != 0)
        return false;
    *out = value;
    return true;
}

std::string Describe(const SessionEvent& e) { return "line " + std::to_string(e.line) + " (" + FormatEvent(e) + ")"; }

// The checks of the engine's input state. Answers whether it knows the
// check; *failure is empty when it holds.
bool CheckInput(const std::vector<std::string>& w, std::string* failure)
{
    // Answers true even when the check fails, since true means the check was known; the outcome
    // travels in *failure.
    const auto expect = [failure](bool holds, const std::string& actual) {
        if (!holds)
            *failure = "found " + actual;
        return true;
    };
    if (w[0] == "key" && w.size() == 3 && (w[2] == "down" || w[2] == "up")) {
        const int code = KeyCodeFromText(w[1]);
        if (!code)
            return expect(false, "no such key");
        const bool down = KestaInput::GetKeyData(code);
        return expect(down == (w[2] == "down"), down ? "down" : "up");
    }
    if (w[0] == "mouse" && w.size() == 3) {
        int64_t x = 0, y = 0;
        KestaMouseState m;
        KestaInput::GetMouseData(&m);
        const std::string actual = std::to_string(m.x) + " " + std::to_string(m.y);
        // A word that is no number fails the check here, whereas a malformed pad number makes the
        // check unknown.
        return expect(ReadNumber(w[1], &x) && ReadNumber(w[2], &y) && x == m.x && y == m.y, actual);
    }
    int64_t pad = 0;
    if (w[0] != "pad" || w.size() < 3 || !ReadNumber(w[1], &pad))
        return false;
    KestaPadState state;
    const bool connected = KestaInput::GetJoystickData(static_cast<int>(pad), &state);
    if (w.size() == 3 && (w[2] == "connected" || w[2] == "absent"))
        return expect(connected == (w[2] == "connected"), connected ? "connected" : "absent");
    int64_t index = 0, value = 0;
    if (w.size() != 5 || !ReadNumber(w[3], &index))
        return false;
    // The bounds guard the array access; an index outside them falls through to the unknown
    // answer.
    if (w[2] == "button" && index >= 0 && index < 48 && (w[4] == "down" || w[4] == "up"))
        return expect((state.buttons[index] == 1) == (w[4] == "down"), std::to_string(state.buttons[index]));
    if (w[2] == "axis" && index >= 0 && index < 24 && ReadNumber(w[4], &value))
        return expect(state.axes[index] == value, std::to_string(state.axes[index]));
    if (w[2] == "hat" && index >= 0 && index < 4 && ReadNumber(w[4], &value))
        return expect(state.pov[index] == value, std::to_string(state.pov[index]));
    return false;
}

class Player {
public:
    Player(Harness& harness, const ReplayOptions& options, ReplayResult* result)
        : m_harness(harness), m_options(options), m_result(result)
    {
    }

    void Apply(const SessionEvent& e)
    {
        if (e.action == SessionAction::Check)
            Check(e);
        else if (e.action == SessionAction::Screenshot)
            Screenshot(e);
        else
            ApplySessionInput(e);
    }

private:
    void Check(const SessionEvent& e)
    {
        std::string failure;
        bool known = CheckInput(e.words, &failure);
        // The callback is asked only about checks that CheckInput does not know. Text it leaves in
        // failure counts as a failure even if it answers true.
        if (!known && m_options.check) {
            known = true;
            if (!m_options.check(e, &failure) && failure.empty())
                failure = "does not hold";
        }
        if (!known)
            failure = "no such check";
        if (!failure.empty())
            m_result->failures.push_back(Describe(e) + ": " + failure);
    }

    void Screenshot(const SessionEvent& e)
    {
        const std::string path = m_options.screenshotDir + "/" + e.words[0];
        if (m_harness.SaveScreenshot(path))
            m_result->screenshots.push_back(path);
        else
            m_result->failures.push_back(Describe(e) + ": cannot write " + path);
    }

    Harness& m_harness;
    const ReplayOptions& m_options;
    ReplayResult* m_result;
};

}  // namespace

ReplayResult Replay(const KestaGameHooks& game, const InputSession& session, const ReplayOptions& options)
{
    ReplayResult result;
    Harness harness(game, options.harness);
    Player player(harness, options, &result);
    for (const plat::VirtualPadDesc& pad : session.pads)
        AttachPad(pad);
    // One iterator walks the whole list, so events must be sorted by frame: one out of order would
    // never match and would hold up those behind it.
    auto next = session.events.begin();
    // Frame 0: before the game starts.
    for (; next != session.events.end() && next->frame == 0; ++next)
        player.Apply(*next);
    if (!harness.Boot()) {
        result.failures.push_back("the program ended before its first frame");
        harness.Finish();
        return result;
    }
    const uint64_t last = session.LastFrame();
    for (uint64_t frame = 1;; ++frame) {
        for (; next != session.events.end() && next->frame == frame; ++next)
            player.Apply(*next);
        result.frames = harness.FrameCount();
        // The last frame's events are applied but no step follows them. With a last frame of 3,
        // Boot is followed by two steps; with 0, by none.
        if (frame >= last) {
            result.completed = true;
            break;
        }
        if (!harness.Step(1)) {
            result.failures.push_back("the program ended in frame " + std::to_string(harness.FrameCount()));
            break;
        }
    }
    harness.Finish();
    return result;
}

}  // namespace harness
