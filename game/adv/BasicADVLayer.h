// The talk layer scripts see as "ADV": it owns one Lua state, runs each
// talk script as a coroutine of it, reads the talk keys every frame,
// decides when the script may go on, fast-forwards, and keeps the message
// log, the choice cursor and the characters standing at the talk
// positions. The game's layers derive from it and give it a draw layer.
#pragma once

#include "game/adv/ADVDrawLayer.h"
#include "game/adv/ADVLayer.h"
#include "game/adv/CADVRect.h"
#include "game/adv/CharaGraphicData.h"
#include "game/adv/ScriptHost.h"

#include <boost/optional.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CTexture;

enum ADVInputState : int32_t {
    ADV_INPUT_MESSAGE = 0,
    ADV_INPUT_AUTO = 1,
    ADV_INPUT_CHOICE = 2,
    ADV_INPUT_LOG = 3,
};

// The talk keys (input functions) the layer reads.
enum ADVTalkKey : int {
    ADV_KEY_UP = 0,
    ADV_KEY_DOWN = 1,
    ADV_KEY_DECIDE = 4,
    ADV_KEY_CANCEL = 5,
    ADV_KEY_HIDE = 6,
    ADV_KEY_SKIP = 7,
    ADV_KEY_FAST_FORWARD = 8,
    ADV_KEY_AUTO = 10,
    ADV_KEY_LOG = 11,
    ADV_KEY_RELOAD = 12,
};

// Who stands at one talk position. The previous key and face let the draw
// layer cross-fade when the position changes hands.
struct CharaPosition {
    bool used = false;
    int32_t position = 0;
    std::string key;
    int32_t face = 0;
    bool mirror = false;
    bool active = false;
    std::string previousKey;
    int32_t previousFace = -1;
    CTexture* picture = nullptr;  // 1024 x 1024 render target, kept for the layer's life
};

// A registered character with the picture records of its setting files,
// in reading order, and beside each its format mark (CharaGraphicFormat).
struct ADVRegisteredChara {
    ADVRegisteredChara() = default;
    ADVRegisteredChara(std::string name, std::string displayName, std::string folder,
                       std::vector<std::shared_ptr<ICharaGraphicData>> records = {},
                       std::vector<int32_t> formats = {})
        : name(std::move(name)), displayName(std::move(displayName)), folder(std::move(folder)),
          records(std::move(records)), formats(std::move(formats))
    {
    }

    std::string name;
    std::string displayName;  // "<tume>" + display text + "</tume>"
    std::string folder;       // ends with a separator unless empty
    std::vector<std::shared_ptr<ICharaGraphicData>> records;
    std::vector<int32_t> formats;
};

// Paints a new-format picture into its render target: the body, then the
// face cell of the given column and row at the record's face box.
void ComposeCharaPicture(IDrawPhysicalLayer& layer, const stNewFormatCharaGraphicData& record, int32_t column,
                         int32_t row, CTexture* target);

class BasicADVLayer : public ADVLayer {
public:
    // Resumes one fast-forward may take before the talk is stopped.
    static constexpr uint32_t kMaxFastForwardResumes = 100000;
    static constexpr int32_t kGuardFrames = 30;

    BasicADVLayer(std::shared_ptr<IDrawPhysicalLayer> drawLayer, std::shared_ptr<IFontPhysicalLayer> fontLayer,
                  std::shared_ptr<InputFunctionLayer> input);
    ~BasicADVLayer() override;

    void update() override;
    void draw() override;

    virtual std::shared_ptr<ADVDrawLayer> getDrawLayer() = 0;
    virtual void clearSelection();
    virtual bool hasSelection() { return m_selection != -1; }
    virtual void moveSelection(bool down);
    virtual void registerScript() {}
    virtual void endScene();
    virtual void erasePriority(int32_t priority);
    virtual void clearDrawObjects();
    virtual std::shared_ptr<IDrawObject> makeCharaDrawObject(int32_t position, const CADVPoint& anchor, bool mirror);

    // ---- Set-up and the script host ----
    void setup();
    // (Re)creates the Lua state and runs the start-up scripts; false (and no
    // state) on any failure.
    bool initScript();
    void requestScript(const std::string& path);
    void loadScenario(const std::string& path);
    void resumeScript();
    void openLog();
    // The bounds a script runs under (the defaults of ScriptBudget).
    void setScriptBounds(uint64_t instructionsPerResume, std::size_t memoryCap);
    // The script global `name` := the text (nil for none), set raw and never
    // refused memory; nothing without a script state.
    void setScriptGlobal(const std::string& name, const boost::optional<std::string>& value);

    // ---- Characters ----
    void registerChara(const ADVRegisteredChara& chara);
    // Throws TalkScriptError when the key was never registered.
    ADVRegisteredChara findChara(const std::string& key) const;
    boost::optional<ADVRegisteredChara> getCharaAtPosition(int32_t position) const;
    virtual void loadCharaSetting(const std::string& name, const std::string& folder, const std::string& displayName);

    // ---- The script commands (their effects; ScriptInterface binds them) ----
    void message(const std::string& key, const std::string& text, boost::optional<int32_t> face);
    void messageWithVoice(const std::string& key, const std::string& text, int32_t voice,
                          boost::optional<int32_t> face);
    void messageNoName(const std::string& text, boost::optional<int32_t> position);
    void active(const std::string& key, boost::optional<int32_t> position, boost::optional<int32_t> face);
    void inactive(const std::string& key, boost::optional<int32_t> position, boost::optional<int32_t> face);
    void deleteChara(const std::string& key);
    void deleteAllChara();
    void regChara(const std::string& key, const std::string& folder, const std::string& displayName);
    void drawBG(int32_t number);
    void wait(int32_t frames);
    void stopFast();
    std::shared_ptr<IDrawObject> drawImage(int32_t priority, const std::string& path, const CADVPoint& position,
                                           const CADVRect& source, bool mirror);
    // An empty list opens no choice.
    void setSelectMessage(const std::vector<std::string>& choices);
    int32_t getSelectResult() const;
    void clearSelectMessage();
    void changeBGM(int32_t number);
    void playSE(int32_t number);
    CTexture* CreateImage(const std::string& path);
    // The key of a picture in the image cache: the path with "\" for "/".
    static std::string ImageCacheKey(const std::string& path);
    std::shared_ptr<IDrawObject> getCharDrawObjByPos(int32_t position);
    void setMirror(int32_t position, bool mirror);
    // The mirror setting of a position; looking it up stores false when
    // none is stored.
    bool mirrorSetting(int32_t position) { return m_mirrors[position]; }
    void setAutoMode(bool on, boost::optional<int32_t> characterWait, boost::optional<int32_t> punctuationWait,
                     boost::optional<int32_t> endWait);
    std::shared_ptr<IDrawObject> addImage(int32_t priority, CTexture* texture, const CADVPoint& position,
                                          const CADVRect& source, bool mirror);

    // ---- State, for the draw layers and tests ----
    bool isFinished() const { return m_finished; }
    bool hasScriptState() const { return m_script.state() != nullptr; }
    bool hasCoroutine() const { return m_coroutine != nullptr; }
    lua_State* scriptState() const { return m_script.state(); }
    bool isFastForwarding() const { return m_fastForward; }
    bool isTypingNow() const { return m_typing; }
    int32_t waitCounter() const { return m_waitCounter; }
    int32_t selection() const { return m_selection; }
    int32_t choiceCount() const { return m_choiceCount; }
    ADVInputState inputState() const { return m_inputState; }
    const std::vector<CharaPosition>& positions() const { return m_positions; }
    const std::string& requestedScript() const { return m_requestedPath; }

private:
    struct PlaceResult;
    bool keyPressed(int key) const;
    bool keyHeld(int key) const;
    bool keyUp(int key) const;
    bool keyRepeat(int key) const;
    void handleMessage(bool& skip, bool& advance);
    void handleAuto(bool& advance);
    void handleChoice(bool& advance);
    void handleLog();
    void countGuard();
    void fastForward();
    void dropCoroutine();
    void releaseCoroutine();
    void restoreAutoMode();
    int32_t positionLimit() const;
    void checkPosition(int32_t position) const;
    int32_t findStanding(const std::string& key) const;
    void clearPosition(CharaPosition& record);
    void removeAt(int32_t position);
    void placeChara(const std::string& key, boost::optional<int32_t> position, boost::optional<int32_t> face,
                    bool makeActive);

protected:
    // The picture of the character standing at the position, with the
    // given face of its registration.
    std::shared_ptr<IDrawObject> makeCharaPicture(int32_t position, int32_t face, const CADVPoint& anchor,
                                                  bool mirror);

private:

    std::shared_ptr<ADVDrawLayer> m_drawLayer;
    std::map<std::string, CTexture*> m_imageCache;
    bool m_finished = true;
    ScriptHost m_script;
    lua_State* m_coroutine = nullptr;
    int m_coroutineRef = -2;  // LUA_NOREF
    bool m_typing = false;
    int32_t m_waitCounter = 0;
    std::string m_requestedPath;
    bool m_loadPending = false;
    bool m_resumeAfterWait = false;
    bool m_stopSkip = false;
    bool m_skipHeld = false;
    bool m_fastForward = false;
    bool m_deferredMusic = false;
    int32_t m_deferredMusicNumber = 0;
    int32_t m_choiceCount = 0;
    int32_t m_selection = -1;
    ADVInputState m_inputState = ADV_INPUT_MESSAGE;
    ADVInputState m_previousInputState = ADV_INPUT_MESSAGE;
    int32_t m_cursorSound = 0;
    int32_t m_decideSound = 0;
    int32_t m_guardCounter = 0;
    bool m_guardPassed = false;
    bool m_autoSetByScript = false;
    bool m_timingsSaved = false;
    int32_t m_savedCharacterWait = 0;
    int32_t m_savedPunctuationWait = 0;
    int32_t m_savedEndWait = 0;
    std::vector<CharaPosition> m_positions;
    std::map<std::string, ADVRegisteredChara> m_charas;
    std::unordered_map<int32_t, bool> m_mirrors;
};
