/*
 * Runs the title scene's key configuration screen: a three-item menu, a step-by-step binding
 * sequence and a confirmation box for the reset. Update reads pads, keyboard and input trigger,
 * passes them to the handler of the current mode and last keeps the frame's input, against which
 * new presses are told from held ones. Handlers change mode by setting requestedMode, which the
 * next Update takes over. records[0] mirrors the binding in force and records[1] is the working
 * copy; a finished binding or a reset writes the global key map and then saves it. Draw shows the
 * same state and eases the cursor.
 */
#include "game/shell/KeyConfigManager.h"

#include "engine/gfx/KestaFontSprite.h"
#include "game/shell/KeyMap.h"
#include "game/shell/OptionsScreen.h"
#include "game/shell/SharedResources.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"

#include <cstdio>

CKeyConfigManager g_KeyConfigManager;

namespace {

// Key codes the screen knows by name.
enum KeyCode : int32_t {
    KEY_ESCAPE = 1,
    KEY_F1 = 59,
    KEY_F10 = 68,
    KEY_F11 = 87,
    KEY_F12 = 88,
    KEY_UP = 200,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_DOWN = 208,
};

// Compared strictly, so an axis at exactly 21845 or -21845 still reads as centred.
constexpr int32_t kStickLimit = 21845;
constexpr int kFirstPadStep = 4;  // a pad's binding starts at button 1
// Indexes into a record's keys, equal to the steps that bind them.
constexpr int kDecideKey = 4, kCancelKey = 5;
constexpr int kSteadyKeySteps = 6;  // from here on the decide and cancel keys may repeat
constexpr int kListFont = 3, kGuideFont = 0;
constexpr int kPadButtonMapLimit = 16;
constexpr int32_t kAlphaStep = 10;

// A lower depth lies in front: text covers the choice button, which covers the confirmation box,
// which covers the highlight and the panel.
constexpr float kPanelDepth = 32797.0f;
constexpr float kConfirmDepth = 32777.0f;
constexpr float kChoiceDepth = 32776.0f;    // over the confirmation box
constexpr float kHighlightDepth = 32787.0f;  // over the row bars, under the list
constexpr float kTextDepth = 32767.0f;

// Entry k belongs to binding step 4 + k, since a pad's first four steps are its directions and
// have no button. The keys below start at step 0 instead.
constexpr int32_t kResetPadButtons[kKeyMapPadButtonCount] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr int32_t kResetKeys[kKeyMapKeyCount] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, 44, 45, 46, 47,
                                                  30,     31,       32,       57};

constexpr float kMenuCursorX[3] = {660.0f, 824.0f, 960.0f};


// Two source cells of the colour sheet for one menu item, and the screen rectangle both are drawn
// into.
struct MenuItem {
    KestaRect plain, highlighted;
    KestaRect place;
};
constexpr MenuItem kMenuItems[3] = {
    {ColorCell("bind"), ColorCell("bind", 1), {646.0f, 151.0f, 98.0f, 29.0f}},
    {ColorCell("reset"), ColorCell("reset", 1), {790.0f, 151.0f, 123.0f, 29.0f}},
    {ColorCell("end"), ColorCell("end", 1), {954.0f, 151.0f, 97.0f, 29.0f}},
};

const char* const kMenuGuides[3] = {
    "決定キーで設定をはじめます。（初期はZキーです）",
    "設定を初期化します。",
    "キーコンフィグ終了です。楽しく遊んでください♪",
};

// Indexed by step. The first four share a text because one pad direction settles all four, while a
// keyboard stays for four presses.
const char* const kStepGuides[kKeyConfigBindSteps] = {
    "十字キーをどれか一つ押してください。（キーボードは1つずつ）　ESCキーで設定をキャンセルします",
    "十字キーをどれか一つ押してください。（キーボードは1つずつ）　ESCキーで設定をキャンセルします",
    "十字キーをどれか一つ押してください。（キーボードは1つずつ）　ESCキーで設定をキャンセルします",
    "十字キーをどれか一つ押してください。（キーボードは1つずつ）　ESCキーで設定をキャンセルします",
    "決定に使うボタンを押してください。",
    "キャンセルに使うボタンを押してください。",
    "キャラクターにカーソルが合った状態でステータスを表示します",
    "敵の攻撃範囲を一括表示/非表示します",
    "未行動の他のキャラクターにカーソルを移します。敵キャラの場合は他の敵キャラに。攻撃前に武器を切り替えるのにも使います。",
    "ミニマップを表示します。全体把握に使ってください。",
    "項目のヘルプメッセージを表示します。ステータス画面などで。",
    "ゲームを遊んでいる時に、チュートリアルを開いたりタイトルに戻ったりのメニューを表示します。",
};

const char* const kArrows[4] = {"↑", "↓", "←", "→"};

// Guards the indexing of the per-pad arrays with a pad number taken from a record.
bool IsPadIndex(int32_t pad) { return pad >= 0 && pad < KestaInput::kPadCount; }

// Alpha goes into the top byte over white. The mask keeps the low 8 bits, so 256 would come out as
// fully transparent; PanelAlpha's goals must stay within 0 to 255.
KestaColor White(int32_t alpha) { return static_cast<KestaColor>(alpha & 0xFF) << 24 | 0xFFFFFFu; }

// The pad's four directions from its first two axes and its first hat
// (whole degrees clockwise from up, -1 centred): up before down, right
// before left.
void PadDirections(const KestaPadState& pad, uint8_t out[4])
{
    // Diagonal hat angles count for both neighbours: 45 sets up and right. When stick and hat
    // disagree, the precedence settles it: x = 30000 with the hat at 270 gives right alone. A
    // centred hat matches no angle.
    const int32_t x = pad.axes[0], y = pad.axes[1], hat = pad.pov[0];
    const bool hatUp = hat == 0 || hat == 45 || hat == 315;
    const bool hatDown = hat == 135 || hat == 180 || hat == 225;
    const bool hatRight = hat == 45 || hat == 90 || hat == 135;
    const bool hatLeft = hat == 225 || hat == 270 || hat == 315;
    const bool up = y < -kStickLimit || hatUp;
    const bool right = x > kStickLimit || hatRight;
    out[DIR_UP] = up;
    out[DIR_DOWN] = !up && (y > kStickLimit || hatDown);
    out[DIR_RIGHT] = right;
    out[DIR_LEFT] = !right && (x < -kStickLimit || hatLeft);
}

// Lets the confirmation box tell a key that moves the choice from one that may confirm it.
bool IsArrowKey(int32_t code) { return code == KEY_UP || code == KEY_DOWN || code == KEY_LEFT || code == KEY_RIGHT; }

bool IsInKeyboardMap(int32_t code)
{
    for (uint8_t k : g_KeyboardKeyMap)
        if (k == code)
            return true;
    return false;
}

}  // namespace

void ColorQuad(const KestaRect& source, const KestaRect& place, KestaColor color, float depth)
{
    DrawSpriteSlot(kColorSheetSlot, source, place, color, depth);
}

// ---- Rules ------------------------------------------------------------------------------

bool IsBindableKey(int32_t code)
{
    // Code 0 is ReadKey's "no key". F11 and F12 need their own tests because their codes do not
    // follow on from F10. ESCAPE passes here, so the binding code has to catch it itself.
    return code != 0 && !(code >= KEY_F1 && code <= KEY_F10) && code != KEY_F11 && code != KEY_F12;
}

// Compares the key with those bound at earlier steps. From step 6 on, the decide and cancel keys
// may be used again: a key held in keys[4] is refused at step 5 but accepted at step 6. A
// direction key stays refused at every later step.
bool IsKeyFreeAtStep(const int32_t* keys, int32_t step, int32_t code)
{
    for (int32_t i = 0; i < step && i < kKeyConfigBindSteps; ++i) {
        const bool mayRepeat = step >= kSteadyKeySteps && (i == kDecideKey || i == kCancelKey);
        if (keys[i] == code && !mayRepeat)
            return false;
    }
    return true;
}

// The search starts at step 4 because the entries before it hold -1, not buttons. Unlike keys, no
// pad button may repeat.
bool IsPadButtonFreeAtStep(const int32_t* padEntries, int32_t step, int32_t button)
{
    for (int32_t i = kFirstPadStep; i < step && i < kKeyConfigBindSteps; ++i)
        if (padEntries[i] == button)
            return false;
    return true;
}

// Moves alpha up to 10 towards the goal and clamps there, so it cannot swing around it: 250 with
// goal 255 would reach 260 and returns 255.
int32_t PanelAlpha(int32_t alpha, int32_t goal)
{
    if (alpha < goal)
        return alpha + kAlphaStep > goal ? goal : alpha + kAlphaStep;
    if (alpha > goal)
        return alpha - kAlphaStep < goal ? goal : alpha - kAlphaStep;
    return alpha;
}

// One frame of easing: steps of 30, 4 and 2 as the distance shrinks, then a snap to the target
// within 5. Each step is smaller than the least distance of its band, so the cursor never
// overshoots. From 660 to 824 it takes four steps of 30 to 780, six of 4 to 804, eight of 2 to
// 820, then lands on 824.
float EaseCursor(float drawn, float target)
{
    const float d = target - drawn;
    if (d > 70.0f)
        return drawn + 30.0f;
    if (d < -70.0f)
        return drawn - 30.0f;
    if (d > 20.0f)
        return drawn + 4.0f;
    if (d < -20.0f)
        return drawn - 4.0f;
    if (d > 5.0f)
        return drawn + 2.0f;
    if (d < -5.0f)
        return drawn - 2.0f;
    return target;
}

// Builds a record from the global key map. The four direction entries get -1 because the map
// stores no button for them; its buttons follow from entry 4.
KeyConfigRecord LiveKeyConfigRecord()
{
    KeyConfigRecord r{};
    r.padNumber = g_PadNumber;
    for (int i = 0; i < 4; ++i)
        r.padEntries[i] = -1;
    for (int i = 0; i < kKeyMapPadButtonCount; ++i)
        r.padEntries[4 + i] = g_PadButtonMap[i];
    for (int i = 0; i < kKeyMapKeyCount; ++i)
        r.keys[i] = g_KeyboardKeyMap[i];
    r.keyboard = g_KeyboardFlag != 0 ? 1 : 0;
    return r;
}

// Changes the globals only: the caller must refresh record 0 and save. Both maps are restored, but
// the cleared flag leaves the pad as the device in use.
void ApplyResetKeyMap()
{
    g_PadNumber = 0;
    g_KeyboardFlag = 0;
    for (int i = 0; i < kKeyMapPadButtonCount; ++i)
        g_PadButtonMap[i] = static_cast<uint8_t>(kResetPadButtons[i]);
    for (int i = 0; i < kKeyMapKeyCount; ++i)
        g_KeyboardKeyMap[i] = static_cast<uint8_t>(kResetKeys[i]);
}

// ---- The object -------------------------------------------------------------------------

void CKeyConfigManager::ResetCursor() { menuRow = 0; }

// Called by the first Update after a start or Restart. It leaves requestedRow alone, so a row
// asked for through OpenRow beforehand still opens. Pad connection is sampled here and nowhere
// else; a pad plugged in later is ignored until the next load.
void CKeyConfigManager::Load()
{
    menuRow = 0;
    choice = 0;
    frameCounter = 0;
    step = 0;
    mode = KEYCONFIG_MENU;
    requestedMode = KEYCONFIG_MENU;
    finished = 0;
    records[0] = LiveKeyConfigRecord();
    for (int pad = 0; pad < KestaInput::kPadCount; ++pad) {
        // A button already held at entry is no press.
        connected[pad] = KestaInput::GetJoystickData(pad, &previousPads[pad]);
        if (!connected[pad])
            previousPads[pad] = KestaPadState{};
        for (int d = 0; d < 4; ++d)
            directions[pad][d] = previousDirections[pad][d] = 0;
    }
    for (uint8_t& b : pressed)
        b = 0;
}

// Only marks the state as stale. The next Update does the loading, and until then Draw takes
// record 0 from the live map.
void CKeyConfigManager::Restart()
{
    frameCounter = 0;
    loaded = 0;
    finished = 0;
}

bool CKeyConfigManager::IsFinished() { return finished != 0; }

void CKeyConfigManager::OpenRow(int32_t row)
{
    // Only record 0 is a binding; record 1 is the working copy itself.
    if (row == 0)
        requestedRow = row;
}

void CKeyConfigManager::Unused() {}

void CKeyConfigManager::Update()
{
    if (!loaded) {
        Load();
        loaded = 1;
    }
    // Must follow Load, which sets requestedMode back to the menu and would otherwise cancel this
    // request. Writing -1 consumes it, so the row opens once.
    if (requestedRow == 0) {
        menuRow = requestedRow;
        requestedMode = KEYCONFIG_BINDING;
        step = 0;
        records[1] = records[0];
        requestedRow = -1;
    }
    // Mode changes wait for the start of a frame, so the press that asked for one is not handled
    // again by the new mode in the same frame.
    if (requestedMode != mode) {
        mode = requestedMode;
        frameCounter = 0;
        step = 0;
    }
    // The three readers below only ever set flags, so last frame's must be cleared first.
    for (uint8_t& flag : menuDirections)
        flag = 0;
    ReadPads();
    ReadKey();
    ReadTrigger();
    if (++frameCounter > kKeyConfigFrameMax)
        frameCounter = 0;
    switch (mode) {
    case KEYCONFIG_MENU: UpdateMenu(); break;
    case KEYCONFIG_BINDING: UpdateBinding(); break;
    case KEYCONFIG_CONFIRM: UpdateConfirm(); break;
    default: break;
    }
    // Has to come last: the handlers compare current with previous input, and keeping the frame
    // earlier would make both equal and hide every new press.
    KeepFrame();
}

// Flags a direction only in the frame it goes from released to pressed, so holding the stick moves
// the menu once.
void CKeyConfigManager::ReadPads()
{
    for (int pad = 0; pad < KestaInput::kPadCount; ++pad) {
        if (!connected[pad])
            continue;
        // A pad that went away reads as released.
        if (!KestaInput::GetJoystickData(pad, &pads[pad]))
            pads[pad] = KestaPadState{};
        PadDirections(pads[pad], directions[pad]);
        for (int d = 0; d < 4; ++d)
            if (directions[pad][d] && !previousDirections[pad][d])
                menuDirections[d] = 1;
    }
}

void CKeyConfigManager::ReadKey()
{
    // Only the first event of the frame counts; the getter leaves its output
    // alone when the buffer is empty.
    int code = 0;
    key = KestaInput::GetKeyBuffer(&code) ? code : 0;
    // An unchanged key is a held one and gives no direction.
    if (key == previousKey)
        return;
    // Arrow keys move the menu here only while IsKeyAssigned denies them; assigned ones are left
    // to ReadTrigger.
    const struct {
        int32_t code;
        int direction;
    } arrows[] = {{KEY_UP, DIR_UP}, {KEY_DOWN, DIR_DOWN}, {KEY_RIGHT, DIR_RIGHT}, {KEY_LEFT, DIR_LEFT}};
    for (const auto& arrow : arrows)
        if (key == arrow.code && !IsKeyAssigned(arrow.code))
            menuDirections[arrow.direction] = 1;
}

// Adds at most one direction, the first in this order: with up and right triggered together, only
// up is flagged.
void CKeyConfigManager::ReadTrigger()
{
    const struct {
        uint16_t bit;
        int direction;
    } order[] = {{INPUT_UP, DIR_UP}, {INPUT_DOWN, DIR_DOWN}, {INPUT_RIGHT, DIR_RIGHT}, {INPUT_LEFT, DIR_LEFT}};
    for (const auto& o : order) {
        if (g_InputTrigger & o.bit) {
            menuDirections[o.direction] = 1;
            return;
        }
    }
}

void CKeyConfigManager::KeepFrame()
{
    for (int pad = 0; pad < KestaInput::kPadCount; ++pad) {
        if (!connected[pad])
            continue;
        previousPads[pad] = pads[pad];
        for (int d = 0; d < 4; ++d)
            previousDirections[pad][d] = directions[pad][d];
    }
    previousKey = key;
}

// ---- Menu --------------------------------------------------------------------------------

void CKeyConfigManager::UpdateMenu()
{
    if (key == KEY_ESCAPE) {
        requestedMode = KEYCONFIG_CONFIRM;
        choice = 0;
        return;
    }
    if (menuDirections[DIR_RIGHT])
        ++menuRow;
    if (menuDirections[DIR_LEFT])
        --menuRow;
    // Wraps both ways: right from 2 goes to 0, left from 0 goes to 2. This must precede the lookup
    // in kMenuCursorX.
    if (menuRow > 2)
        menuRow = 0;
    if (menuRow < 0)
        menuRow = 2;
    targetX = kMenuCursorX[menuRow];
    targetY = 140.0f;
    if (!(g_InputTrigger & INPUT_BUTTON1))
        return;
    switch (menuRow) {
    // The binding edits a copy, so that leaving it halfway costs nothing.
    case 0:
        requestedMode = KEYCONFIG_BINDING;
        step = 0;
        records[1] = records[0];
        break;
    case 1:
        requestedMode = KEYCONFIG_CONFIRM;
        choice = 0;
        break;
    // Hands the title scene back to the options screen; finished tells the owner through
    // IsFinished.
    default:
        g_TitleState = TITLE_OPTIONS;
        g_TitleStateFrames = 0;
        finished = 1;
        break;
    }
}

// ---- Binding -----------------------------------------------------------------------------

void CKeyConfigManager::UpdateBinding()
{
    targetX = 750.0f;
    // Follows the step in row units of 25: step 4 puts the band at 295.
    targetY = 195.0f + 25.0f * static_cast<float>(step);
    if (key == KEY_ESCAPE) {
        // Record 0 and the key map stay as they were.
        requestedMode = KEYCONFIG_MENU;
        return;
    }
    KeyConfigRecord& r = records[1];
    // Step 0 picks the device. A keyboard then goes through steps 1 onwards, while a pad jumps
    // straight to step 4.
    if (step == 0)
        BindDevice();
    else if (step < kKeyConfigBindSteps && r.keyboard)
        BindKey();
    else if (step >= kFirstPadStep && step < kKeyConfigBindSteps)
        BindPadButton();
    // Tested after the handlers, so the last accepted press completes the binding in the same
    // frame.
    if (step >= kKeyConfigBindSteps)
        FinishBinding();
}

void CKeyConfigManager::BindDevice()
{
    KeyConfigRecord& r = records[1];
    // The keyboard is tried before the pads and wins if both are pressed in one frame. This first
    // key is already the binding for up, hence step 1 next.
    if (IsBindableKey(key) && key != previousKey) {
        r.keyboard = 1;
        r.keys[0] = key;
        step = 1;
        return;
    }
    for (int pad = 0; pad < KestaInput::kPadCount; ++pad) {
        if (!connected[pad])
            continue;
        for (int d = 0; d < 4; ++d) {
            // Any new direction on a connected pad chooses that pad; with several, the lowest
            // index wins.
            if (directions[pad][d] && !previousDirections[pad][d]) {
                r.padNumber = pad;
                r.keyboard = 0;
                for (int i = 0; i < 4; ++i)
                    r.padEntries[i] = -1;
                step = kFirstPadStep;
                return;
            }
        }
    }
}

void CKeyConfigManager::BindKey()
{
    KeyConfigRecord& r = records[1];
    // The previousKey test stops one held key from filling several steps. A refused key leaves the
    // step waiting.
    if (!IsBindableKey(key) || key == previousKey || key == KEY_ESCAPE)
        return;
    if (!IsKeyFreeAtStep(r.keys, step, key))
        return;
    r.keys[step] = key;
    ++step;
}

void CKeyConfigManager::BindPadButton()
{
    KeyConfigRecord& r = records[1];
    if (!IsPadIndex(r.padNumber))
        return;
    const KestaPadState& now = pads[r.padNumber];
    const KestaPadState& before = previousPads[r.padNumber];
    int first = -1;
    // The loop does not stop at the first hit because pressed is refreshed for all buttons. If
    // several go down together, the lowest number is taken.
    for (int b = 0; b < kKeyConfigPadButtons; ++b) {
        pressed[b] = now.buttons[b] == 1 && before.buttons[b] != 1;
        if (pressed[b] && first < 0)
            first = b;
    }
    if (first < 0)
        return;
    if (step > kFirstPadStep && !IsPadButtonFreeAtStep(r.padEntries, step, first))
        return;
    r.padEntries[step] = first;
    ++step;
}

void CKeyConfigManager::FinishBinding()
{
    requestedMode = KEYCONFIG_MENU;
    if (menuRow < 0 || menuRow > 1)
        menuRow = 0;
    const KeyConfigRecord& r = records[1];
    // Needs menuRow within 0 to 1, as ensured above, and must run before menuRow moves to 2, which
    // is no record.
    records[menuRow] = r;
    if (menuRow == 0) {
        // Only the chosen device's map is overwritten; the other keeps its former bindings.
        if (r.keyboard) {
            for (int i = 0; i < kKeyMapKeyCount; ++i)
                g_KeyboardKeyMap[i] = static_cast<uint8_t>(r.keys[i]);
        } else {
            if (r.padNumber >= 0 && r.padNumber < kKeyMapPadsCounted)
                g_PadNumber = static_cast<int8_t>(r.padNumber);
            for (int k = 0; k < kKeyMapPadButtonCount; ++k) {
                const int32_t button = r.padEntries[4 + k];
                // An entry outside 0 to 16 leaves the former button in place. Without the lower
                // bound, -1 would be stored as 255.
                if (button >= 0 && button <= kPadButtonMapLimit)
                    g_PadButtonMap[k] = static_cast<uint8_t>(button);
            }
        }
        g_KeyboardFlag = static_cast<uint8_t>(r.keyboard != 0);
    }
    // SaveKeyMap is given no record, so the globals have to be up to date before it is called.
    SaveKeyMap();
    // Moves the cursor to the item that ends the screen.
    menuRow = 2;
}

// ---- Reset confirmation ---------------------------------------------------------------------

bool CKeyConfigManager::ButtonZeroPressed() const
{
    // Looks at the raw pads, not the key map, so button 0 can answer the box whatever the map
    // binds it to.
    for (int pad = 0; pad < KestaInput::kPadCount; ++pad)
        if (connected[pad] && pads[pad].buttons[0] == 1 && previousPads[pad].buttons[0] != 1)
            return true;
    return false;
}

void CKeyConfigManager::UpdateConfirm()
{
    // Left is tested last and wins if both directions are flagged.
    if (menuDirections[DIR_RIGHT])
        choice = 1;
    if (menuDirections[DIR_LEFT])
        choice = 0;
    if (choice < 0 || choice > 1)
        choice = 0;
    // ESCAPE and the cancel button back out; a key of the map (the cancel
    // key among them) never confirms by the key path.
    if (key == KEY_ESCAPE && key != previousKey) {
        requestedMode = KEYCONFIG_MENU;
        return;
    }
    if (g_InputTrigger & INPUT_BUTTON2) {
        requestedMode = KEYCONFIG_MENU;
        return;
    }
    // A newly pressed key confirms only if it has no other role: 0 is no key, and arrows move the
    // choice.
    const bool keyConfirms =
        key != 0 && key != previousKey && !IsArrowKey(key) && !IsKeyAssigned(key) && !IsInKeyboardMap(key);
    if (!(g_InputTrigger & INPUT_BUTTON1) && !ButtonZeroPressed() && !keyConfirms)
        return;
    // Choice 0 carries out the reset; choice 1 just closes the box.
    if (choice == 0)
        ResetBindings();
    requestedMode = KEYCONFIG_MENU;
}

// The order matters: record 0 is read back from the globals, so they must be reset first.
void CKeyConfigManager::ResetBindings()
{
    ApplyResetKeyMap();
    records[0] = LiveKeyConfigRecord();
    SaveKeyMap();
}

// ---- Drawing -----------------------------------------------------------------------------

void CKeyConfigManager::Draw()
{
    // Drawing goes on in other title states too, but without the guide text and cursor bands.
    const bool active = g_TitleState == TITLE_KEY_CONFIG;
    if (active)
        DrawOptionsScreen();
    // Until the first entry loads it, record 0 shows the live map.
    if (!loaded)
        records[0] = LiveKeyConfigRecord();
    // Fades towards the dimmed level while the options screen is in front and back to full
    // otherwise.
    alpha = PanelAlpha(alpha, g_TitleState == TITLE_OPTIONS ? kAlphaDimmed : kAlphaFull);
    DrawPanel();
    // Easing advances once per Draw, not per Update.
    cursorX = EaseCursor(cursorX, targetX);
    cursorY = EaseCursor(cursorY, targetY);
    const KestaColor white = White(alpha);
    switch (mode) {
    case KEYCONFIG_BINDING: {
        // After the last step, step equals kKeyConfigBindSteps until the next Update changes mode;
        // without the clamp this Draw would read past the end of kStepGuides.
        const int32_t s = step < 0 ? 0 : step >= kKeyConfigBindSteps ? kKeyConfigBindSteps - 1 : step;
        if (active)
            DrawFontStringEx(kGuideFont, kStepGuides[s], 210, 625, kTextDepth, 0xFFFFFFFFu);
        // Passing the current step as the row count lists just the rows already bound: a pad at
        // step 4 shows its four arrows.
        DrawList(records[1], s);
        ColorQuad(ColorCell("rowbar", 1), {676.0f, 204.0f + 25.0f * static_cast<float>(s), 204.0f, 26.0f}, white,
                  kHighlightDepth);
        break;
    }
    case KEYCONFIG_CONFIRM:
        DrawList(records[0], kKeyConfigBindSteps);
        ColorQuad(ColorCell("confirm"), {380.0f, 166.0f, 430.0f, 205.0f}, white, kConfirmDepth);
        ColorQuad(ColorCell("choice", choice == 1 ? 1 : 0), {choice == 1 ? 641.0f : 456.0f, 298.0f, 92.0f, 33.0f},
                  white, kChoiceDepth);
        break;
    default:
        // The list is the only text of font 3 in this frame.
        KestaFontSprite::Begin(FontOfEntry(kListFont), 0);
        if (active) {
            const int32_t row = menuRow >= 0 && menuRow <= 2 ? menuRow : 0;
            DrawFontString(kGuideFont, kMenuGuides[row], 210, 625, kTextDepth, 0xFFFFFFFFu);
        }
        DrawList(records[0], kKeyConfigBindSteps);
        break;
    }
}

void CKeyConfigManager::DrawPanel()
{
    const bool active = g_TitleState == TITLE_KEY_CONFIG;
    const KestaColor white = White(alpha);
    ColorQuad(ColorCell("options"), {446.0f, 136.0f, 798.0f, 404.0f}, white, kPanelDepth);
    if (active) {
        // Two bands across the whole screen that cross at the eased cursor position.
        ColorQuad(ColorCell("band"), {0.0f, cursorY, 1280.0f, 52.0f}, white, kPanelDepth);
        ColorQuad(ColorCell("vband"), {cursorX, 0.0f, 58.0f, 720.0f}, white, kPanelDepth);
        ColorQuad(ColorCell("plate wide"), {1031.0f, 94.0f, 228.0f, 54.0f}, white, kPanelDepth);
    }
    for (int i = 0; i < 3; ++i)
        ColorQuad(i == menuRow ? kMenuItems[i].highlighted : kMenuItems[i].plain, kMenuItems[i].place, white,
                  kPanelDepth);
    // The inclusive bound draws one bar more than there are steps.
    for (int i = 0; i <= kKeyConfigBindSteps; ++i)
        ColorQuad(ColorCell("rowbar"), {676.0f, 203.0f + 25.0f * static_cast<float>(i), 204.0f, 26.0f}, white,
                  kPanelDepth);
}

// The first `rows` rows of a record; the device line once a row is bound.
void CKeyConfigManager::DrawList(const KeyConfigRecord& record, int rows) const
{
    // Comes before the device line, since at step 0 no device has been chosen yet.
    if (rows <= 0)
        return;
    const KestaColor white = White(alpha);
    char text[32];
    if (record.keyboard) {
        DrawFontString(kListFont, "キーボード", 1000, 203, kTextDepth, white);
    } else {
        std::snprintf(text, sizeof text, "パッド %d", static_cast<int>(record.padNumber));
        DrawFontString(kListFont, text, 1000, 203, kTextDepth, white);
    }
    for (int i = 0; i < rows && i < kKeyConfigBindSteps; ++i) {
        const int y = 203 + 25 * i;
        if (record.keyboard) {
            DrawFontString(kListFont, GetKeyName(record.keys[i]), 900, y, kTextDepth, white);
        } else if (i < 4) {
            // A pad's first four entries hold -1, so arrows are shown instead of numbers.
            DrawFontString(kListFont, kArrows[i], 900, y, kTextDepth, white);
        } else {
            std::snprintf(text, sizeof text, "%d", static_cast<int>(record.padEntries[i]));
            DrawFontString(kListFont, text, 900, y, kTextDepth, white);
        }
    }
}

// Puts a freshly constructed object in place, which drops the loaded state, records and cursor.
// The global key map is not touched.
void ResetKeyConfigManager() { g_KeyConfigManager = CKeyConfigManager(); }
