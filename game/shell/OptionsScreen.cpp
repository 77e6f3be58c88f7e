/*
 * Runs and draws the title's options panel: three volume rows, the key configuration entry and the
 * way back. UpdateOptionsScreen moves the row by the triggered buttons, steps the stored volumes
 * in g_SaveData directly, and hands over to another screen by setting g_TitleState and zeroing
 * g_TitleStateFrames. DrawOptionsScreen also changes state: each call moves the panel's alpha and
 * cursor one step on, so it belongs once in a frame. Outside TITLE_OPTIONS it leaves out the
 * cursor bands and the help line.
 */
#include "game/shell/OptionsScreen.h"

#include "engine/sound/KestaSound.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/KeyConfigManager.h"
#include "game/shell/SharedResources.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"

int32_t g_OptionsRow = 0;
float g_OptionsCursorY = 0.0f;
int32_t g_OptionsAlpha = 0;

namespace {

constexpr int kHelpFont = 0;
constexpr float kHelpDepth = 32767.0f;

struct Help {
    int32_t x;
    const char* text;
};
// Indexed by the row, so the order must follow the OPTIONS_ constants.
const Help kHelps[kOptionsRowCount] = {
    {210, "音楽の音量を←→キーで変更します"},
    {200, "効果音の音量を←→キーで変更します"},
    {190, "ナレーションの音量を←→キーで変更します"},
    {190, "キーボード・ゲームパッドの設定をします"},
    {190, "コンフィグを終了してタイトルに戻ります"},
};

// The stored volume of each volume row.
int& VolumeOfRow(int32_t row)
{
    // Returns a reference, so callers write the save data itself. Rows past narration would also
    // land on the voice volume; callers pass only the three volume rows.
    switch (row) {
    case OPTIONS_MUSIC: return g_SaveData.bgmVolume;
    case OPTIONS_EFFECTS: return g_SaveData.seVolume;
    default: return g_SaveData.voiceVolume;
    }
}

// What a change of each volume does at once: the music player takes the
// music volume; each preview sound plays at its new level.
void MakeAudible(int32_t row)
{
    // Sets the level of this one handle only; ApplySeVolume waits until Leave.
    const auto preview = [](int32_t handle, int volume) {
        KestaSound::SetVolume(static_cast<uint32_t>(handle), static_cast<float>(VolumeShown(volume)), 0);
        KestaSound::Play(static_cast<uint32_t>(handle), 0);
    };
    switch (row) {
    case OPTIONS_MUSIC: ApplyBgmVolume(); break;
    case OPTIONS_EFFECTS: preview(g_SeTitleFocus, g_SaveData.seVolume); break;
    default: preview(g_VoiceTitlecall, g_SaveData.voiceVolume); break;
    }
}

void StepVolume(int32_t row)
{
    const bool left = (g_InputTrigger & INPUT_LEFT) != 0;
    const bool right = (g_InputTrigger & INPUT_RIGHT) != 0;
    if (!left && !right)
        return;
    int& volume = VolumeOfRow(row);
    // Left and right together cancel out in mid-range, but at 0 left does nothing and right still
    // adds a step.
    if (left)
        volume = VolumeStepped(volume, -1);
    if (right)
        volume = VolumeStepped(volume, +1);
    // Also runs when the volume is already at its limit, so the preview still sounds.
    MakeAudible(row);
}

void Leave()
{
    ApplySeVolume();
    g_TitleState = TITLE_MENU;
    g_TitleStateFrames = 0;
    KestaSound::Play(static_cast<uint32_t>(g_SeFocusCancel), 0);
}

// Hundreds, tens and ones from the strip of digits.
void DrawVolume(int volume, float y, KestaColor color, float depth)
{
    // Leading zeros are drawn: a shown 75 uses cells 0, 7 and 5. Digits stand 16 apart but are 23
    // wide, so neighbours overlap by 7.
    const int shown = VolumeShown(volume);
    const int digits[3] = {shown / 100, shown / 10 % 10, shown % 10};
    for (int i = 0; i < 3; ++i)
        ColorQuad(ColorCell("vol", digits[i]), {519.0f + 16.0f * static_cast<float>(i), y, 23.0f, 33.0f}, color, depth);
}

}  // namespace

int VolumeShown(int volume) { return volume < 0 ? 0 : volume > kVolumeMax ? kVolumeMax : volume; }

// Clamps first, then moves only if a whole step fits; a remainder smaller than a step stays as it
// is. A stored -5 counts as 0.
int VolumeStepped(int volume, int direction)
{
    const int v = VolumeShown(volume);
    if (direction < 0)
        return v >= kVolumeStep ? v - kVolumeStep : v;
    return v <= kVolumeMax - kVolumeStep ? v + kVolumeStep : v;
}

// Wraps one step past either end: 5 gives 0, -1 gives 4.
int32_t OptionsRowWrapped(int32_t row)
{
    if (row >= kOptionsRowCount)
        return 0;
    if (row < 0)
        return kOptionsRowCount - 1;
    return row;
}

float OptionsCursorTarget(int32_t row)
{
    // Row 3 gives 131 + 228 = 359; the back row sits apart from the 76-pixel spacing, at 495
    // instead of 435.
    return row == OPTIONS_BACK ? 495.0f : 131.0f + 76.0f * static_cast<float>(row);
}

void UpdateOptionsScreen()
{
    const uint16_t trigger = g_InputTrigger;
    if (trigger & INPUT_DOWN) {
        ++g_OptionsRow;
        KestaSound::Play(static_cast<uint32_t>(g_SeTitleFocus), 0);
    }
    if (trigger & INPUT_UP) {
        --g_OptionsRow;
        KestaSound::Play(static_cast<uint32_t>(g_SeTitleFocus), 0);
    }
    g_OptionsRow = OptionsRowWrapped(g_OptionsRow);
    // Tested after the move, so left or right in the same frame acts on the new row.
    if (g_OptionsRow <= OPTIONS_NARRATION)
        StepVolume(g_OptionsRow);
    if ((trigger & INPUT_BUTTON1) && g_OptionsRow == OPTIONS_KEYS) {
        g_TitleState = TITLE_KEY_CONFIG;
        g_TitleStateFrames = 0;
        g_KeyConfigManager.ResetCursor();
    }
    // Comes last, so button 2 wins over opening the key configuration in the same frame.
    if (((trigger & INPUT_BUTTON1) && g_OptionsRow == OPTIONS_BACK) || (trigger & INPUT_BUTTON2))
        Leave();
}

void DrawOptionsScreen()
{
    const bool active = g_TitleState == TITLE_OPTIONS;
    if (active)
        g_KeyConfigManager.Draw();
    g_OptionsAlpha = PanelAlpha(g_OptionsAlpha, g_TitleState == TITLE_KEY_CONFIG ? kAlphaDimmed : kAlphaFull);
    // Both depths grow by 30 when the panel is not active, and the box stays 20 behind its items.
    const float boxDepth = active ? 32797.0f : 32827.0f;
    const float itemDepth = active ? 32777.0f : 32807.0f;
    // Alpha goes in the top byte: 120 gives 0x78FFFFFF.
    const KestaColor white = static_cast<KestaColor>(g_OptionsAlpha & 0xFF) << 24 | 0xFFFFFFu;
    // A row set from outside may lie anywhere; the drawing keeps to 0-4.
    const int32_t row = g_OptionsRow >= 0 && g_OptionsRow < kOptionsRowCount ? g_OptionsRow : 0;

    ColorQuad(ColorCell("options"), {61.0f, 72.0f, 798.0f, 404.0f}, white, boxDepth);
    if (active) {
        ColorQuad(ColorCell("band"), {0.0f, g_OptionsCursorY, 1280.0f, 52.0f}, white, itemDepth);
        ColorQuad(ColorCell("vband"), {200.0f, 0.0f, 58.0f, 720.0f}, white, itemDepth);
        ColorQuad(ColorCell("plate"), {36.0f, 74.0f, 146.0f, 54.0f}, white, itemDepth);
    }
    for (int32_t i = 0; i < OPTIONS_BACK; ++i)
        ColorQuad(ColorCell(i == row ? "row hi" : "row", i),
                  {189.0f, 135.0f + 76.0f * static_cast<float>(i), 172.0f, 38.0f}, white, itemDepth);
    for (int32_t i = 0; i <= OPTIONS_NARRATION; ++i)
        ColorQuad(ColorCell("gauge"), {452.0f, 135.0f + 76.0f * static_cast<float>(i), 245.0f, 38.0f}, white,
                  itemDepth);
    ColorQuad(ColorCell("back", row == OPTIONS_BACK ? 1 : 0), {160.0f, 498.0f, 233.0f, 40.0f}, white, itemDepth);
    for (int32_t i = 0; i <= OPTIONS_NARRATION; ++i)
        DrawVolume(VolumeOfRow(i), 138.0f + 76.0f * static_cast<float>(i), white, itemDepth);

    g_OptionsCursorY = EaseCursor(g_OptionsCursorY, OptionsCursorTarget(row));
    if (active)
        DrawFontString(kHelpFont, kHelps[row].text, kHelps[row].x, 625, kHelpDepth, 0xFFFFFFFFu);
}

void ResetOptionsScreen()
{
    g_OptionsRow = 0;
    g_OptionsCursorY = 0.0f;
    g_OptionsAlpha = 0;
}
