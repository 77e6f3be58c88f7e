#include "game/shell/KeyMap.h"

#include "engine/input/KestaInput.h"
#include "game/save/SaveFolder.h"
#include "platform/PlatProfile.h"
#include "platform/PlatTextFile.h"

int8_t g_PadNumber = 0;
uint8_t g_KeyboardFlag = 0;
uint8_t g_PadButtonMap[kKeyMapPadButtonCount] = {};
uint8_t g_KeyboardKeyMap[kKeyMapKeyCount] = {};

// UP, DOWN, LEFT, RIGHT, Z, X, C, V, A, S, SPACE, ESCAPE.
const uint8_t kDefaultKeys[kKeyMapKeyCount] = {200, 208, 203, 205, 44, 45, 46, 47, 30, 31, 57, 1};
const uint8_t kDefaultPadButtons[kKeyMapPadButtonCount] = {0, 1, 2, 3, 6, 7, 8, 9};

namespace {

constexpr char kSection[] = "CONTROLLER";
constexpr char kFileName[] = "KeyMap.ini";

// The file's keys in the order they are written; KEY_RIGHT comes before
// KEY_LEFT in the file while the map keeps left before right.
struct NamedEntry {
    const char* name;
    int entry;
};

constexpr NamedEntry kPadRows[kKeyMapPadButtonCount] = {
    {"PAD_1", 0}, {"PAD_2", 1}, {"PAD_3", 2}, {"PAD_4", 3}, {"PAD_5", 4}, {"PAD_6", 5}, {"PAD_7", 6}, {"PAD_8", 7},
};

constexpr NamedEntry kKeyRows[kKeyMapKeyCount] = {
    {"KEY_UP", KEYMAP_UP},
    {"KEY_DOWN", KEYMAP_DOWN},
    {"KEY_RIGHT", KEYMAP_RIGHT},
    {"KEY_LEFT", KEYMAP_LEFT},
    {"KEY_1", KEYMAP_BUTTON1 + 0},
    {"KEY_2", KEYMAP_BUTTON1 + 1},
    {"KEY_3", KEYMAP_BUTTON1 + 2},
    {"KEY_4", KEYMAP_BUTTON1 + 3},
    {"KEY_5", KEYMAP_BUTTON1 + 4},
    {"KEY_6", KEYMAP_BUTTON1 + 5},
    {"KEY_7", KEYMAP_BUTTON1 + 6},
    {"KEY_8", KEYMAP_BUTTON1 + 7},
};

// Each value is cut to its low 8 bits.
uint8_t Byte(const plat::ProfileFile& profile, const char* key, uint8_t defaultValue)
{
    return static_cast<uint8_t>(profile.GetInt(kSection, key, defaultValue));
}

template <size_t N>
void ReadRows(const plat::ProfileFile& profile, const NamedEntry (&rows)[N], uint8_t* map, const uint8_t* defaults)
{
    for (const NamedEntry& row : rows)
        map[row.entry] = Byte(profile, row.name, defaults[row.entry]);
}

template <size_t N>
void WriteRows(std::string& text, const NamedEntry (&rows)[N], const uint8_t* map)
{
    for (const NamedEntry& row : rows)
        text += std::string(row.name) + "=" + std::to_string(map[row.entry]) + "\r\n";
}

}  // namespace

std::string KeyMapPath() { return SaveFilePath(kFileName); }

int CountConnectedPads()
{
    int count = 0;
    KestaPadState pad{};
    while (count < kKeyMapPadsCounted && KestaInput::GetJoystickData(count, &pad))
        ++count;
    return count;
}

void ApplyKeyMapProfile(const plat::ProfileFile& profile, int connectedPads)
{
    g_PadNumber = static_cast<int8_t>(Byte(profile, "PAD", 0));
    g_KeyboardFlag = Byte(profile, "KEYBOARD", 0);
    // Any stored number that is not a connected pad (a negative one
    // included) leaves the keyboard alone.
    if (g_PadNumber < 0 || g_PadNumber >= connectedPads)
        g_KeyboardFlag = 1;
    ReadRows(profile, kPadRows, g_PadButtonMap, kDefaultPadButtons);
    ReadRows(profile, kKeyRows, g_KeyboardKeyMap, kDefaultKeys);
}

void LoadKeyMap()
{
    g_KeyboardFlag = 0;
    g_PadNumber = -1;
    ApplyKeyMapProfile(plat::ProfileFile::Load(KeyMapPath()), CountConnectedPads());
}

std::string KeyMapText()
{
    std::string text = "[CONTROLLER]\r\n";
    text += "PAD=" + std::to_string(static_cast<int>(g_PadNumber)) + "\r\n";
    WriteRows(text, kPadRows, g_PadButtonMap);
    WriteRows(text, kKeyRows, g_KeyboardKeyMap);
    return text;
}

void SaveKeyMap()
{
    // The lines carry their own CR LF. A failed write keeps the old file and
    // tells the player nothing.
    plat::TextOutFile out(KeyMapPath(), plat::FileMode::Binary);
    out << KeyMapText();
    out.Commit();
}

bool IsKeyAssigned(int32_t keyCode)
{
    if (g_KeyboardFlag == 0)
        return false;
    for (uint8_t key : g_KeyboardKeyMap)
        if (key == keyCode)
            return true;
    return false;
}

void ResetKeyMap()
{
    g_PadNumber = 0;
    g_KeyboardFlag = 0;
    for (uint8_t& b : g_PadButtonMap)
        b = 0;
    for (uint8_t& k : g_KeyboardKeyMap)
        k = 0;
}
