/*
 * Runs a talk script as a Lua coroutine, one step at a time, and keeps the scene it builds. Each
 * update turns the keys into a wish to skip or to advance, loads a requested script if there is
 * one, and resumes the coroutine when it may advance. The script's commands then change the
 * position records, the log and the draw layer until the next yield hands control back to the
 * frame. m_typing, m_waitCounter and m_inputState decide what a key does, m_fastForward whether a
 * command shows anything. setup must come first, as it makes the position records and the script
 * state. When a script returns, fails or is replaced, dropCoroutine and endScene bring the layer
 * back to idle.
 */
#include "game/adv/BasicADVLayer.h"

#include "game/adv/CharaSettingReader.h"

#include "game/adv/IDrawPhysicalLayer.h"
#include "game/adv/ImageDrawObject.h"
#include "game/adv/NullDrawObject.h"
#include "game/adv/ScriptInterface.h"
#include "game/adv/TalkScriptError.h"
#include "platform/PlatText.h"

#include <lua.hpp>

#include <algorithm>

namespace {

// Run in this order in each new script state, after the commands are bound and before
// registerScript; if one fails, the rest are not run and the state is closed.
const char* const kStartupScripts[] = {"talk/script/lib.lua", "talk/script/regData.lua"};

// For a key that stands at no position; NotRegistered below is for a key that registerChara has
// not stored. Both only build the error, the caller throws it.
TalkScriptError NotPlaced(const std::string& key)
{
    return TalkScriptError::Format("キャラが設置されていません: %s", key.c_str());
}

TalkScriptError NotRegistered(const std::string& key)
{
    return TalkScriptError::Format("キャラが登録されていません: %s", key.c_str());
}

}  // namespace

BasicADVLayer::BasicADVLayer(std::shared_ptr<IDrawPhysicalLayer> drawLayer,
                             std::shared_ptr<IFontPhysicalLayer> fontLayer,
                             std::shared_ptr<InputFunctionLayer> input)
    : ADVLayer(std::move(drawLayer), std::move(fontLayer), std::move(input))
{
}

// Clears the container before it releases any texture, because the image objects in it hold plain
// texture pointers. It lets go of the coroutine without endScene, so nothing is reset on a layer
// that is going away.
BasicADVLayer::~BasicADVLayer()
{
    // The registry reference can only be given back while the state is open, so this comes before
    // close.
    releaseCoroutine();
    m_script.close();
    m_drawLayer.reset();
    container()->clear();
    const auto& physical = container()->drawLayer();
    if (!physical) {
        return;
    }
    for (auto& entry : m_imageCache) {
        // CreateImage also caches failed loads, as null, so an entry may hold no texture.
        if (entry.second) {
            physical->releaseTexture(entry.second);
        }
    }
    for (auto& record : m_positions) {
        if (record.picture) {
            physical->releaseTexture(record.picture);
        }
    }
}

// ---- Set-up and the script host ----

void BasicADVLayer::setup()
{
    m_drawLayer = getDrawLayer();
    // Stays -1 without a draw layer, so that the loop below makes no record at all.
    int32_t count = -1;
    if (m_drawLayer) {
        m_drawLayer->loadResources();
        count = m_drawLayer->positionCount();
    }
    const auto& physical = container()->drawLayer();
    // The bound is inclusive, since positionCount gives the highest position number: a count of 3
    // makes the four records 0 to 3, each with its index as its position.
    for (int32_t i = 0; i <= count; ++i) {
        CharaPosition record;
        record.position = i;
        // Each position has its own target, into which makeCharaPicture composes new-format
        // characters, so a repaint at one position leaves the others as they are.
        record.picture = physical ? physical->createRenderTarget(1024, 1024) : nullptr;
        m_positions.push_back(record);
    }
    // handleMessage steps past finished messages on the repeats of this key, so this sets the pace
    // of a held skip.
    input()->setRepeat(ADV_KEY_SKIP, 5, 5);
    initScript();
}

void BasicADVLayer::setScriptBounds(uint64_t instructionsPerResume, std::size_t memoryCap)
{
    m_script.budget().instructionCap = instructionsPerResume;
    m_script.budget().memoryCap = memoryCap;
}

// Builds a fresh script state: opens it, binds the commands, runs the startup scripts, then lets
// registerScript add its own. Each step that fails leaves its message on top of the Lua stack, C++
// exceptions included, so one place at the end can report it and close the state.
bool BasicADVLayer::initScript()
{
    // The running talk belongs to the old state, so it is dropped before open. This also ends the
    // scene and clears m_loadPending; update sets that flag from the return value afterwards.
    if (m_coroutine) {
        dropCoroutine();
    }
    lua_State* L = m_script.open();
    if (!L) {
        plat::ConsolePrint("ERROR: cannot make a script state\n");
        return false;
    }
    bool ok = true;
    try {
        RegisterTalkScriptInterface(L, this);
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
        ok = false;
    }
    for (const char* path : kStartupScripts) {
        if (!ok) {
            break;
        }
        ok = LoadLuaChunk(L, path) == LUA_OK && m_script.pcall() == LUA_OK;
        if (ok) {
            // Drops whatever the chunk returned, so the next one starts on an empty stack.
            lua_settop(L, 0);
        }
    }
    if (ok) {
        try {
            registerScript();
        } catch (const std::exception& e) {
            lua_pushstring(L, e.what());
            ok = false;
        }
    }
    if (!ok) {
        LuaErrorBacktrace(L);
        m_script.close();
    }
    return ok;
}

// Only notes the request; the next update loads it, and a second request before then replaces the
// path. m_finished is cleared at once because update does no talk work while it is set, and
// because a caller that polls for the end would otherwise see that of the previous talk.
void BasicADVLayer::requestScript(const std::string& path)
{
    m_requestedPath = path;
    m_loadPending = true;
    m_finished = false;
}

// Makes a new coroutine with the script as its body but does not run it; update resumes it in the
// same frame. On failure the scene is ended, so the talk counts as finished and nobody waits for
// it.
void BasicADVLayer::loadScenario(const std::string& path)
{
    lua_State* L = m_script.state();
    if (!L) {
        endScene();
        return;
    }
    if (m_coroutine) {
        dropCoroutine();
    }
    m_coroutine = lua_newthread(L);
    // luaL_ref pops the thread and anchors it in the registry. Without the reference the garbage
    // collector could free the thread while m_coroutine still points to it.
    m_coroutineRef = luaL_ref(L, LUA_REGISTRYINDEX);
    if (LoadLuaChunk(m_coroutine, path.c_str()) == LUA_OK) {
        // Set again here because replacing a running talk has just gone through endScene, which
        // sets it to true.
        m_finished = false;
        m_guardCounter = 0;
        m_guardPassed = false;
        return;
    }
    // The message lives on the coroutine's stack, so it is printed before the coroutine is
    // dropped. lua_tostring gives null for an error value that is neither a string nor a number.
    const char* message = lua_tostring(m_coroutine, -1);
    plat::ConsolePrint("%s\n", message ? message : "");
    dropCoroutine();
}

// Runs the script up to its next yield. Any other status is an end: a runtime error closes the
// scene just as a normal return does, so a broken script cannot hold the game in the talk.
void BasicADVLayer::resumeScript()
{
    if (!m_coroutine) {
        return;
    }
    int status = m_script.resume(m_coroutine);
    if (status == LUA_YIELD) {
        return;
    }
    if (status == LUA_OK) {
        m_finished = true;
    } else {
        // Needs the stack of the failed coroutine, so it must come before dropCoroutine.
        LuaErrorBacktrace(m_coroutine);
    }
    dropCoroutine();
}

// Gives up the coroutine but leaves the scene alone. Both fields are reset, so a second call does
// nothing more.
void BasicADVLayer::releaseCoroutine()
{
    if (m_coroutine && m_script.state()) {
        luaL_unref(m_script.state(), LUA_REGISTRYINDEX, m_coroutineRef);
    }
    m_coroutine = nullptr;
    m_coroutineRef = LUA_NOREF;
}

// Without a coroutine it does nothing, not even endScene; loadScenario therefore calls endScene
// itself when there is no script state.
void BasicADVLayer::dropCoroutine()
{
    if (m_coroutine) {
        releaseCoroutine();
        endScene();
    }
}

// ---- The frame ----

bool BasicADVLayer::keyPressed(int key) const { return input()->getState(key) & InputFunctionLayer::kPressed; }
bool BasicADVLayer::keyHeld(int key) const { return input()->getState(key) & InputFunctionLayer::kHeld; }
bool BasicADVLayer::keyUp(int key) const { return input()->getState(key) & InputFunctionLayer::kUp; }
bool BasicADVLayer::keyRepeat(int key) const { return input()->getState(key) & InputFunctionLayer::kRepeat; }

// The order matters: the handlers first set skip and advance, m_stopSkip may then withdraw them, a
// pending load comes next and forces an advance, and only then is the script resumed. The script
// thus moves at most one step a frame, except in fastForward.
void BasicADVLayer::update()
{
    input()->update();
    bool skip = false;
    bool advance = false;
    if (!m_finished) {
        m_typing = m_drawLayer && m_drawLayer->isTyping() != 0;
        // A running wait counts as typing, so the decide key cuts it short as it would a message
        // and auto mode does not advance past it.
        if (m_waitCounter > 0) {
            m_typing = true;
            --m_waitCounter;
        }
        if (!m_typing && m_resumeAfterWait) {
            advance = true;
            m_resumeAfterWait = false;
        }
        m_skipHeld = false;
        if (keyPressed(ADV_KEY_RELOAD)) {
            // Reload builds a new state and loads the last requested path again below; if the
            // state cannot be built, nothing is loaded.
            m_loadPending = initScript();
        } else {
            switch (m_inputState) {
            case ADV_INPUT_MESSAGE: handleMessage(skip, advance); break;
            case ADV_INPUT_AUTO: handleAuto(advance); break;
            case ADV_INPUT_CHOICE: handleChoice(advance); break;
            case ADV_INPUT_LOG: handleLog(); break;
            }
        }
        // After stopFast a skip key that is still held can no longer move the talk on; it has to
        // come up first. While it is held, an advance asked for in another way is withdrawn too.
        if (m_stopSkip) {
            if (keyUp(ADV_KEY_SKIP)) {
                m_stopSkip = false;
            } else if ((skip || advance) && keyHeld(ADV_KEY_SKIP)) {
                skip = false;
                advance = false;
            }
        }
        if (m_loadPending) {
            if (m_typing) {
                onCutShort();
            }
            loadScenario(m_requestedPath);
            if (m_drawLayer) {
                m_drawLayer->reset();
                // The window comes back for the script just loaded.
                if (m_coroutine) {
                    m_drawLayer->restoreWindow();
                }
            }
            m_loadPending = false;
            // Gives the new script its first resume in this same frame. If the load failed there
            // is no coroutine, and the test below stops it.
            advance = true;
        }
        // Skipping a wait does not resume the script at once: the counter goes to zero and the
        // next update that finds nothing typing advances.
        if (skip && m_waitCounter > 0) {
            m_waitCounter = 0;
            m_resumeAfterWait = true;
        } else if (advance && m_coroutine) {
            if (m_typing) {
                onCutShort();
            }
            resumeScript();
        }
    }
    // From here on the frame also runs for a finished talk, so the draw objects keep being updated
    // after the script has ended.
    onUpdateEnd();
    container()->update(skip);
}

void BasicADVLayer::draw() { container()->draw(); }

// Counts the updates since the script was loaded, but only those spent in the message and auto
// states. Once the limit is reached m_guardPassed stays set until loadScenario clears it; until
// then handleMessage ignores the hide key.
void BasicADVLayer::countGuard()
{
    if (m_guardPassed) {
        return;
    }
    if (m_guardCounter >= kGuardFrames) {
        m_guardPassed = true;
    } else {
        ++m_guardCounter;
    }
}

// The first key that matches wins, so one frame does one thing. The order is part of the
// behaviour: decide goes before everything, and a held skip key hides fast-forward, auto and log.
// The empty hide branch keeps the branches below it from acting in that frame.
void BasicADVLayer::handleMessage(bool& skip, bool& advance)
{
    countGuard();
    if (keyPressed(ADV_KEY_DECIDE)) {
        if (m_typing) {
            settings().autoMode = false;
            skip = true;
        } else {
            advance = true;
        }
    } else if (!m_loadPending && m_guardPassed && keyPressed(ADV_KEY_HIDE)) {
        // consumed
    } else if (keyHeld(ADV_KEY_SKIP)) {
        // Lets messageWithVoice leave out the voice of messages that are reached while skipping.
        // update clears it every frame before the handlers run.
        m_skipHeld = true;
        if (m_typing) {
            // A held skip first completes the text, and only moves on at a later repeat of the
            // key.
            skip = true;
        } else if (keyRepeat(ADV_KEY_SKIP)) {
            advance = true;
        }
    } else if (keyPressed(ADV_KEY_FAST_FORWARD) && m_coroutine) {
        fastForward();
    } else if (keyPressed(ADV_KEY_AUTO)) {
        settings().autoMode = !settings().autoMode;
    } else if (keyPressed(ADV_KEY_LOG)) {
        skip = true;
        openLog();
    } else if (settings().autoMode && !m_typing) {
        advance = true;
    }
}

// The state a script enters with setAutoMode. No key is read here, so the player can neither hurry
// the text nor open the log; the script moves on as soon as nothing is typing.
void BasicADVLayer::handleAuto(bool& advance)
{
    countGuard();
    if (settings().autoMode && !m_typing) {
        advance = true;
    }
}

void BasicADVLayer::handleChoice(bool& advance)
{
    if (keyRepeat(ADV_KEY_UP)) {
        moveSelection(false);
        onPlaySE(m_cursorSound);
    } else if (keyRepeat(ADV_KEY_DOWN)) {
        moveSelection(true);
        onPlaySE(m_cursorSound);
    } else if (keyPressed(ADV_KEY_DECIDE)) {
        // A choice starts with nothing selected, so decide has no effect until the cursor has been
        // moved. The advance resumes the script, which can then read getSelectResult; the choice
        // state itself lasts until clearSelectMessage or another change of state.
        if (hasSelection()) {
            onPlaySE(m_decideSound);
            advance = true;
        }
    } else if (keyPressed(ADV_KEY_HIDE)) {
        // consumed
    } else if (keyPressed(ADV_KEY_LOG)) {
        openLog();
    }
}

void BasicADVLayer::handleLog()
{
    if (!m_drawLayer) {
        return;
    }
    if (keyRepeat(ADV_KEY_UP)) {
        m_drawLayer->scrollLog(false);
        m_drawLayer->showLogPage();
    } else if (keyRepeat(ADV_KEY_DOWN)) {
        m_drawLayer->scrollLog(true);
        m_drawLayer->showLogPage();
    } else if (keyPressed(ADV_KEY_DECIDE) || keyPressed(ADV_KEY_CANCEL) || keyPressed(ADV_KEY_LOG)) {
        m_drawLayer->closeLog();
        onCutShort();
        // Back to the state openLog saved, so a choice that was open goes on with its selection
        // unchanged.
        m_inputState = m_previousInputState;
    }
}

// Runs the rest of the talk within one call. Message, drawing, wait and sound commands see
// m_fastForward and return at once, and getSelectResult answers 0, so the first choice is taken
// each time.
void BasicADVLayer::fastForward()
{
    m_fastForward = true;
    m_deferredMusic = false;
    if (m_typing) {
        onCutShort();
    }
    // A script that loops until a choice other than the first never ends
    // while getSelectResult answers 0: the bound stops it.
    uint32_t resumes = 0;
    while (!m_finished && m_coroutine) {
        // Tested before the resume, so exactly kMaxFastForwardResumes resumes are made before the
        // talk is given up and its scene ended.
        if (resumes == kMaxFastForwardResumes) {
            plat::ConsolePrint("ERROR: %s did not end within %u resumes of the fast-forward\n",
                               m_requestedPath.c_str(), kMaxFastForwardResumes);
            dropCoroutine();
            break;
        }
        resumeScript();
        ++resumes;
    }
    m_fastForward = false;
    // Only the last music change counts: a script that asks for 3 and later for 7 starts 7 alone,
    // once the talk is over.
    if (m_deferredMusic) {
        m_deferredMusic = false;
        onChangeBGM(m_deferredMusicNumber);
    }
}

// Must not be called with the log already open: it would save ADV_INPUT_LOG as the state to return
// to, and closing the log would then not leave it.
void BasicADVLayer::openLog()
{
    m_previousInputState = m_inputState;
    m_inputState = ADV_INPUT_LOG;
    if (m_drawLayer) {
        m_drawLayer->openLog();
        m_drawLayer->showLogPage();
    }
}

void BasicADVLayer::clearSelection()
{
    m_selection = -1;
    if (m_drawLayer) {
        m_drawLayer->clearChoices();
    }
}

void BasicADVLayer::moveSelection(bool down)
{
    const int32_t k = m_choiceCount;
    if (k <= 0 || !m_drawLayer) {
        return;
    }
    // With nothing selected yet, down takes the first choice and up the last.
    if (m_selection == -1) {
        m_selection = down ? 0 : k - 1;
        m_drawLayer->highlightChoice(m_selection);
        return;
    }
    const int32_t old = m_selection;
    // Wraps at both ends. With three choices, down from 2 gives (2 + 1 + 3) % 3 = 0 and up from 0
    // gives (0 - 1 + 3) % 3 = 2; without the added k the latter would be -1.
    m_selection = (old + (down ? 1 : -1) + k) % k;
    if (m_selection != old) {
        m_drawLayer->unhighlightChoice(old);
        m_drawLayer->highlightChoice(m_selection);
    }
}

// Undoes setAutoMode. Auto mode is switched off only if the script switched it on, so one that the
// player had on stays on. Both flags are cleared, which makes a second call harmless.
void BasicADVLayer::restoreAutoMode()
{
    if (m_autoSetByScript) {
        settings().autoMode = false;
    }
    if (m_timingsSaved) {
        settings().characterWait = m_savedCharacterWait;
        settings().punctuationWait = m_savedPunctuationWait;
        settings().endWait = m_savedEndWait;
    }
    m_autoSetByScript = false;
    m_timingsSaved = false;
}

// Brings every part of the talk state back to idle. As m_loadPending is cleared too, a caller that
// still wants a load has to set it after this call.
void BasicADVLayer::endScene()
{
    if (m_drawLayer) {
        m_drawLayer->reset();
    }
    m_waitCounter = 0;
    m_finished = true;
    m_typing = false;
    m_loadPending = false;
    m_resumeAfterWait = false;
    m_stopSkip = false;
    m_skipHeld = false;
    m_selection = -1;
    m_inputState = ADV_INPUT_MESSAGE;
    m_previousInputState = ADV_INPUT_MESSAGE;
    restoreAutoMode();
    clearLog();
    for (auto& record : m_positions) {
        // The records are emptied but not erased: their render targets are kept for the next talk.
        clearPosition(record);
    }
    m_mirrors.clear();
}

void BasicADVLayer::erasePriority(int32_t priority) { container()->eraseKey(priority); }

void BasicADVLayer::clearDrawObjects() { container()->clear(); }

std::shared_ptr<IDrawObject> BasicADVLayer::makeCharaDrawObject(int32_t position, const CADVPoint& anchor,
                                                               bool mirror)
{
    if (position < 0 || static_cast<std::size_t>(position) >= m_positions.size()) {
        return nullptr;
    }
    return makeCharaPicture(position, m_positions[position].face, anchor, mirror);
}

// Looks up the character at the position, then the first of its graphic records that covers the
// face, and cuts or composes the picture from it. The result is null when the position is empty or
// out of range, the key is not registered or no record has the face.
std::shared_ptr<IDrawObject> BasicADVLayer::makeCharaPicture(int32_t position, int32_t face, const CADVPoint& anchor,
                                                             bool mirror)
{
    if (position < 0 || static_cast<std::size_t>(position) >= m_positions.size() || !m_positions[position].used) {
        return nullptr;
    }
    const CharaPosition& at = m_positions[position];
    auto chara = m_charas.find(at.key);
    if (chara == m_charas.end()) {
        return nullptr;
    }
    const auto& records = chara->second.records;
    auto found = std::find_if(records.begin(), records.end(),
                              [&](const std::shared_ptr<ICharaGraphicData>& r) { return r->coversFace(face); });
    if (found == records.end()) {
        return nullptr;
    }
    const std::shared_ptr<ICharaGraphicData> record = *found;
    // The reader refuses side face counts below 1, so the division is safe.
    const int64_t k = int64_t{face} - record->faceStartNum;
    // Faces fill the sheet row by row. With faceStartNum 10 and sideFaceNum 4, face 17 gives k =
    // 7, so column 3 and row 1.
    const auto column = static_cast<int32_t>(k % record->sideFaceNum);
    const auto row = static_cast<int32_t>(k / record->sideFaceNum);
    const auto width = static_cast<float>(record->width);
    const auto height = static_cast<float>(record->height);
    auto newFormat = std::dynamic_pointer_cast<stNewFormatCharaGraphicData>(record);
    if (!newFormat) {
        // In the old format positions 2 and up measure the centre from the right edge: with width
        // 200 and centerX 80 the offset is 80 at positions 0 and 1 and 120 from 2 on. The anchor
        // is on the bottom edge, hence y minus height.
        const float offset = position >= 2 ? width - static_cast<float>(record->centerX)
                                           : static_cast<float>(record->centerX);
        return ADV_make_shared<ImageDrawObject>(CADVPoint(anchor.x - offset, anchor.y - height), record->image,
                                                CADVRect(width * static_cast<float>(column),
                                                         height * static_cast<float>(row), width, height),
                                                0xFFFFFFFFu, mirror);
    }
    auto image = ADV_make_shared<ImageDrawObject>(
        CADVPoint(anchor.x - static_cast<float>(record->centerX), anchor.y - height), at.picture,
        CADVRect(0, 0, width, height), 0xFFFFFFFFu, mirror);
    // Every composed picture gets its restore function so that it is
    // repainted after a device reset; only the first painting is skipped
    // when the target already holds this face.
    const bool holdsFace = at.previousKey == at.key && at.previousFace == at.face;
    // A weak pointer, so a picture that outlives the physical layer neither keeps it alive nor
    // paints through it. The record is captured as a shared pointer and the cell by value, so a
    // later repaint still works, with the same face, after the character has been registered
    // again.
    std::weak_ptr<IDrawPhysicalLayer> physical = container()->drawLayer();
    CTexture* target = at.picture;
    image->SetRestoreFunction(
        [physical, newFormat, column, row, target] {
            if (auto layer = physical.lock()) {
                ComposeCharaPicture(*layer, *newFormat, column, row, target);
            }
        },
        !holdsFace);
    return image;
}

void ComposeCharaPicture(IDrawPhysicalLayer& layer, const stNewFormatCharaGraphicData& record, int32_t column,
                         int32_t row, CTexture* target)
{
    const auto width = static_cast<float>(record.width);
    const auto height = static_cast<float>(record.height);
    const auto faceWidth = static_cast<float>(record.faceWidth);
    const auto faceHeight = static_cast<float>(record.faceHeight);
    // The drawing between beginTarget and endTarget goes into the position's picture. The body
    // comes first, since the face is laid over it.
    layer.beginTarget(target);
    layer.drawQuad(record.image, CADVRect(0, 0, width, height), CADVRect(0, 0, width, height), 0xFFFFFFFFu, false);
    // Face sheets have a one-pixel border round every cell.
    const CADVRect cell((faceWidth + 1) * static_cast<float>(column) + 1,
                        (faceHeight + 1) * static_cast<float>(row) + 1, faceWidth, faceHeight);
    // With 64 by 64 faces, column 2 and row 1 start at x = 65 * 2 + 1 = 131 and y = 65 * 1 + 1 =
    // 66, just inside the border.
    layer.drawQuad(record.faceImage, CADVRect(static_cast<float>(record.faceX), static_cast<float>(record.faceY),
                                              faceWidth, faceHeight),
                   cell, 0xFFFFFFFFu, false);
    layer.endTarget();
}

// ---- Characters ----

void BasicADVLayer::registerChara(const ADVRegisteredChara& chara) { m_charas[chara.name] = chara; }

// Returns a copy, so the caller's data does not change if the key is registered again. placeChara
// calls it only for the exception.
ADVRegisteredChara BasicADVLayer::findChara(const std::string& key) const
{
    auto it = m_charas.find(key);
    if (it == m_charas.end()) {
        throw NotRegistered(key);
    }
    return it->second;
}

boost::optional<ADVRegisteredChara> BasicADVLayer::getCharaAtPosition(int32_t position) const
{
    if (position < 0 || static_cast<std::size_t>(position) >= m_positions.size() || !m_positions[position].used) {
        return boost::none;
    }
    return findChara(m_positions[position].key);
}

void BasicADVLayer::loadCharaSetting(const std::string& name, const std::string& folder,
                                     const std::string& displayName)
{
    if (const auto& physical = container()->drawLayer()) {
        // A first, silent reading lists the pictures not loaded yet, which
        // the layer may read ahead while they are loaded one by one below.
        std::vector<std::string> pictures;
        // The lister answers null for every picture and leaves the cache alone, so its records are
        // of no use and are thrown away; the real ones come from the second reading.
        CharaSettingReader lister(
            folder,
            [this, &pictures](const std::string& path) -> CTexture* {
                if (!m_imageCache.count(ImageCacheKey(path)))
                    pictures.push_back(path);
                return nullptr;
            },
            [](const std::string&) {});
        lister.readAll();
        physical->loadTexturesAhead(pictures);
    }
    CharaSettingReader reader(
        folder, [this](const std::string& path) { return CreateImage(path); },
        [](const std::string& line) { plat::ConsolePrint("%s\n", line.c_str()); });
    // A setting that cannot be read leaves an earlier registration of the name as it was; pictures
    // loaded so far stay in the cache.
    if (!reader.readAll()) {
        return;
    }
    registerChara({name, displayName, reader.folder(), reader.records(), reader.formats()});
    // Gives scripts a global named after the key with the key as its value, so they can write the
    // name without quotes.
    setScriptGlobal(name, name);
}

void BasicADVLayer::setScriptGlobal(const std::string& name, const boost::optional<std::string>& value)
{
    lua_State* L = m_script.state();
    if (!L) {
        return;
    }
    // Also called from script code through the binding: a raw set that
    // neither runs metamethods nor may be refused memory, so no Lua error
    // can unwind through the C++ frames of the caller.
    bool enforcing = m_script.budget().enforcing;
    m_script.budget().enforcing = false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L, name.data(), name.size());
    if (value) {
        lua_pushlstring(L, value->data(), value->size());
    } else {
        lua_pushnil(L);
    }
    // Takes the key and value off the stack, and the pop below removes the globals table, so the
    // stack is left as it was found.
    lua_rawset(L, -3);
    lua_pop(L, 1);
    m_script.budget().enforcing = enforcing;
}

// The highest position both the draw layer and the records have. Without a draw layer, or before
// setup has made the records, it is -1 and checkPosition refuses every number.
int32_t BasicADVLayer::positionLimit() const
{
    if (!m_drawLayer) {
        return -1;
    }
    return std::min<int32_t>(m_drawLayer->positionCount(), static_cast<int32_t>(m_positions.size()) - 1);
}

// Once this returns, the position is a valid index into m_positions and m_drawLayer is not null.
// The commands rely on it and use the draw layer afterwards without a test.
void BasicADVLayer::checkPosition(int32_t position) const
{
    if (position < 0 || position > positionLimit()) {
        throw TalkScriptError::Format("ポジション番号が不正です: %d", position);
    }
}

int32_t BasicADVLayer::findStanding(const std::string& key) const
{
    for (const auto& record : m_positions) {
        if (record.used && record.key == key) {
            return record.position;
        }
    }
    return -1;
}

// Keeps the render target. The previous key and face are forgotten, so whoever is placed here next
// is painted anew even if it is the same character.
void BasicADVLayer::clearPosition(CharaPosition& record)
{
    record.used = false;
    record.key.clear();
    record.previousKey.clear();
    record.face = -1;
    record.previousFace = -1;
    record.active = false;
}

void BasicADVLayer::removeAt(int32_t position)
{
    if (m_drawLayer) {
        m_drawLayer->charaRemove(position);
    }
    clearPosition(m_positions[position]);
}

// Puts a character at a position, or updates it where it stands. It keeps two rules: a character
// stands at one position at most, and at most one character is active. The checks come before the
// first change, so a refused command leaves the scene as it was.
void BasicADVLayer::placeChara(const std::string& key, boost::optional<int32_t> position,
                               boost::optional<int32_t> face, bool makeActive)
{
    const int32_t standing = findStanding(key);
    const int32_t target = position ? *position : standing;
    if (!position && standing < 0) {
        throw NotPlaced(key);
    }
    checkPosition(target);
    findChara(key);  // a character that is not registered cannot be shown
    CharaPosition& record = m_positions[target];
    const int32_t newFace = face ? *face : (record.used ? record.face : 0);
    auto mirrorIt = m_mirrors.find(target);
    const bool mirror = mirrorIt != m_mirrors.end() && mirrorIt->second;

    if (makeActive) {
        for (auto& other : m_positions) {
            if (other.used && other.active && other.position != target) {
                other.active = false;
                m_drawLayer->charaInactive(other.position);
            }
        }
    }
    // Read before removeAt empties the record. They tell makeCharaPicture what the target still
    // holds: if only the mirror changed, key and face match and the first painting is skipped.
    const std::string oldKey = record.key;
    const int32_t oldFace = record.face;
    bool anew = standing < 0;
    // A move, another face or another mirror setting cannot be applied in place: the character is
    // removed and made to appear again.
    if (standing >= 0 && (standing != target || newFace != m_positions[standing].face ||
                          mirror != m_positions[standing].mirror)) {
        removeAt(standing);
        anew = true;
    }
    // Someone else stands at the target and has to leave first.
    if (record.used && record.key != key) {
        removeAt(target);
        anew = true;
    }
    if (anew || record.active != makeActive) {
        record.used = true;
        record.position = target;
        record.key = key;
        record.face = newFace;
        record.mirror = mirror;
        record.active = makeActive;
        record.previousKey = oldKey;
        record.previousFace = oldFace;
    }
    // The record is complete by now, so a picture made from it shows the new state. A character
    // that was already there unchanged is only switched between active and inactive.
    if (anew) {
        m_drawLayer->charaAppear(target, makeActive);
    } else if (makeActive) {
        m_drawLayer->charaActive(target);
    } else {
        m_drawLayer->charaInactive(target);
    }
}

// ---- The script commands ----

void BasicADVLayer::message(const std::string& key, const std::string& text, boost::optional<int32_t> face)
{
    messageWithVoice(key, text, -1, face);
}

// Makes the speaker active, logs the line, then starts the voice and the text. The speaker must
// already stand somewhere, as a message does not place anyone.
void BasicADVLayer::messageWithVoice(const std::string& key, const std::string& text, int32_t voice,
                                     boost::optional<int32_t> face)
{
    if (m_fastForward) {
        return;
    }
    const int32_t position = findStanding(key);
    if (position < 0) {
        throw NotPlaced(key);
    }
    // Without a face the speaker keeps the current one, so no new appearance is caused.
    const int32_t shownFace = face ? *face : m_positions[position].face;
    placeChara(key, boost::none, shownFace, true);
    const ADVRegisteredChara chara = findChara(key);
    addLogEntry({chara.displayName, key, text, shownFace, m_drawLayer->faceLogFlag(shownFace), voice});
    int32_t voiceFrames = 0;
    // While skip is held no voice is started and the text gets no voice time, but the log entry
    // above still has the voice number.
    if (!m_skipHeld && voice >= 0) {
        // Added in 64 bits and then limited to 0 to INT32_MAX: 90 voice frames and 30 extra give
        // 120, while 0 and -5 give 0.
        int64_t frames = int64_t{playVoice(key, voice)} + settings().voiceExtraFrames;
        voiceFrames = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(0, frames), INT32_MAX));
    }
    m_drawLayer->showMessage(position, text, shownFace, voiceFrames);
}

void BasicADVLayer::messageNoName(const std::string& text, boost::optional<int32_t> position)
{
    if (m_fastForward) {
        return;
    }
    const int32_t shownAt = position ? *position : 0;
    checkPosition(shownAt);
    for (const auto& record : m_positions) {
        if (record.used && record.active) {
            const std::string key = record.key;  // the record may be rewritten
            // Position and face are left out, so the character stays as it is and only stops being
            // active. At most one can be active, hence the break.
            placeChara(key, boost::none, boost::none, false);
            break;
        }
    }
    addLogEntry({std::string(), std::string(), text, -1, -1, -1});
    m_drawLayer->showMessage(shownAt, text, 0, 0);
}

void BasicADVLayer::active(const std::string& key, boost::optional<int32_t> position, boost::optional<int32_t> face)
{
    if (!m_fastForward) {
        placeChara(key, position, face, true);
    }
}

void BasicADVLayer::inactive(const std::string& key, boost::optional<int32_t> position,
                             boost::optional<int32_t> face)
{
    if (!m_fastForward) {
        placeChara(key, position, face, false);
    }
}

void BasicADVLayer::deleteChara(const std::string& key)
{
    if (m_fastForward) {
        return;
    }
    for (auto& record : m_positions) {
        if (record.used && record.key == key) {
            removeAt(record.position);
        }
    }
}

void BasicADVLayer::deleteAllChara()
{
    if (m_fastForward) {
        return;
    }
    for (auto& record : m_positions) {
        removeAt(record.position);
    }
}

void BasicADVLayer::regChara(const std::string& key, const std::string& folder, const std::string& displayName)
{
    std::string path = folder;
    // An empty folder stays empty rather than becoming "/"; "a/b" becomes "a/b/".
    if (!path.empty() && path.back() != '/' && path.back() != '\\') {
        path += '/';
    }
    // The name is stored with its tags, so log entries carry them too. This command also works
    // during fast-forward.
    loadCharaSetting(key, path, "<tume>" + displayName + "</tume>");
}

void BasicADVLayer::drawBG(int32_t number)
{
    if (!m_fastForward && m_drawLayer) {
        m_drawLayer->drawBG(number);
    }
}

// Only sets the counter; update does the waiting. With 3 the next three updates count as typing
// and the fourth resumes the script, provided no text is still being typed.
void BasicADVLayer::wait(int32_t frames)
{
    if (m_fastForward) {
        return;
    }
    m_waitCounter = frames;
    m_resumeAfterWait = true;
}

void BasicADVLayer::stopFast()
{
    if (!m_fastForward) {
        m_stopSkip = true;
    }
}

std::shared_ptr<IDrawObject> BasicADVLayer::drawImage(int32_t priority, const std::string& path,
                                                      const CADVPoint& position, const CADVRect& source, bool mirror)
{
    if (m_fastForward) {
        // The script still gets an object to call methods on, though nothing is loaded or shown.
        return ADV_make_shared<NullDrawObject>();
    }
    return addImage(priority, CreateImage(path), position, source, mirror);
}

std::shared_ptr<IDrawObject> BasicADVLayer::addImage(int32_t priority, CTexture* texture, const CADVPoint& position,
                                                     const CADVRect& source, bool mirror)
{
    auto image = ADV_make_shared<ImageDrawObject>(position, texture, source, 0xFFFFFFFFu, mirror);
    // The container and the caller share the object, so changes made through the returned pointer
    // show on screen. erasePriority removes by the same priority.
    container()->add(priority, image);
    return image;
}

void BasicADVLayer::setSelectMessage(const std::vector<std::string>& choices)
{
    // An empty list is ignored, since the choice state would then wait for a decision that cannot
    // be made.
    if (m_fastForward || choices.empty()) {
        return;
    }
    clearSelection();
    m_inputState = ADV_INPUT_CHOICE;
    m_choiceCount = static_cast<int32_t>(std::min<std::size_t>(choices.size(), INT32_MAX));
    m_selection = -1;
    if (m_drawLayer) {
        m_drawLayer->showChoices(choices);
    }
}

// The index counts from 0; -1 means that nothing is selected.
int32_t BasicADVLayer::getSelectResult() const { return m_fastForward ? 0 : m_selection; }

void BasicADVLayer::clearSelectMessage()
{
    if (!m_fastForward) {
        clearSelection();
        m_inputState = ADV_INPUT_MESSAGE;
    }
}

void BasicADVLayer::changeBGM(int32_t number)
{
    if (m_fastForward) {
        m_deferredMusic = true;
        m_deferredMusicNumber = number;
    } else {
        onChangeBGM(number);
    }
}

void BasicADVLayer::playSE(int32_t number)
{
    if (!m_fastForward) {
        onPlaySE(number);
    }
}

// Makes both ways of writing a path share one entry: "a/b.png" and "a\b.png" have the same key.
std::string BasicADVLayer::ImageCacheKey(const std::string& path)
{
    std::string key = path;
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

CTexture* BasicADVLayer::CreateImage(const std::string& path)
{
    const std::string key = ImageCacheKey(path);
    auto it = m_imageCache.find(key);
    if (it != m_imageCache.end()) {
        return it->second;
    }
    const auto& physical = container()->drawLayer();
    CTexture* texture = physical ? physical->loadTexture(path.c_str()) : nullptr;
    // A failed load is stored as well, so it is not tried again. The cache owns the texture until
    // the destructor releases it; callers only borrow it.
    m_imageCache.emplace(key, texture);
    return texture;
}

std::shared_ptr<IDrawObject> BasicADVLayer::getCharDrawObjByPos(int32_t position)
{
    if (m_fastForward) {
        return ADV_make_shared<NullDrawObject>();
    }
    checkPosition(position);
    auto object = m_drawLayer->getCharaDrawObject(position);
    return object ? object : ADV_make_shared<NullDrawObject>();
}

// Only stores the setting. A character already standing there changes when placeChara next runs
// for it and finds the stored mirror different from its own.
void BasicADVLayer::setMirror(int32_t position, bool mirror)
{
    if (!m_fastForward) {
        m_mirrors[position] = mirror;
    }
}

// Switching on remembers what was there before, and switching off or the end of the scene puts it
// back through restoreAutoMode.
void BasicADVLayer::setAutoMode(bool on, boost::optional<int32_t> characterWait,
                                boost::optional<int32_t> punctuationWait, boost::optional<int32_t> endWait)
{
    MessageSettings& s = settings();
    if (!on) {
        restoreAutoMode();
        m_inputState = ADV_INPUT_MESSAGE;
        return;
    }
    if (!s.autoMode) {
        // Not set when auto mode is already on, so an auto mode the player chose outlasts the
        // script's.
        m_autoSetByScript = true;
    }
    // Only the timings from before auto mode are kept: saving on every call
    // would keep the auto timings over them on a second call.
    if (!m_timingsSaved) {
        // With a characterWait of 2, calls that set 5 and then 8 still save only the 2, and
        // switching off brings it back.
        m_savedCharacterWait = s.characterWait;
        m_savedPunctuationWait = s.punctuationWait;
        m_savedEndWait = s.endWait;
        m_timingsSaved = true;
    }
    s.autoMode = true;
    if (characterWait) {
        s.characterWait = *characterWait;
    }
    if (punctuationWait) {
        s.punctuationWait = *punctuationWait;
    }
    if (endWait) {
        s.endWait = *endWait;
    }
    m_inputState = ADV_INPUT_AUTO;
}
