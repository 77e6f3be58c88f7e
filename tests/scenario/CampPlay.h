// A player at the keyboard for the camp, options and save scenarios: the
// real game booted on the generated data.bin with a private data folder that
// holds the sample saves, reached and driven by keys alone. Tests read the
// game's state to decide what to press and to check the result; the only
// thing they write is files in the save folder before a boot.
#pragma once

#include "tests/harness/Harness.h"
#include "tests/scenario/LastScreenOnFailure.h"
#include "tests/support/TempFolder.h"

#include <functional>
#include <memory>
#include <string>

namespace campplay {

// The default key map's keys (engine key codes).
constexpr int kKeyEscape = 0x01, kKeyUp = 200, kKeyDown = 208, kKeyLeft = 203, kKeyRight = 205;
constexpr int kKeyDecide = 44, kKeyCancel = 45;

// The sample saves: slot 0 chapter 2, slot 1 chapter 9, slot 2 after the
// ending, slot 3 the older format (chapter 5), slot 4 at chapter 2's save step.
constexpr int kSampleSlots = 5;
// The slot the scenarios' own saves go into.
constexpr int kScenarioSlot = 5;
// The chapter-9 sample with pair 0-1 at the shared battles of their first
// bond talk (saves/bond_talk_ready.txt through the save writer).
std::string BondTalkReadySave();
// The chapter-2 sample at the start of chapter 1 (whose map has a shop at
// (14, 6)), its leader with the move to walk there at once and money for
// six purchases (saves/shop_chapter.txt).
std::string ShopChapterSave();

// A private XDG data folder whose save folder holds the sample saves.
class SaveHome {
public:
    SaveHome();

    const std::string& Path() const { return m_home.Path(); }
    std::string Folder() const;
    std::string SlotPath(int slot) const;
    std::string GlobalPath() const;
    // Puts a save file made by the project's save writer into `slot`.
    void PutSlot(const std::string& file, int slot) const;

private:
    testfiles::TempFolder m_home;
};

// A file's bytes ("" when it is no regular file or cannot be read).
std::string FileBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

class Player {
public:
    explicit Player(const SaveHome& home) : m_home(home) {}
    // A failed test's last frame is saved first (LastScreenOnFailure.h).
    ~Player();

    // Boots and waits at the title's main menu until it takes input; false
    // (with the failure recorded) when it never gets there.
    bool Boot();
    // Ends the run (as the quit entry would) and returns its exit code.
    int Finish();
    harness::Harness& Game() { return *m_game; }
    bool Running() const { return m_game && m_game->IsRunning(); }

    // Frames with nothing new pressed; false when the program ended.
    bool Idle(int frames);
    // A key held for two frames, then let go for two.
    bool Press(int key);
    bool PressTimes(int key, int times);
    // Frames until `done` holds (checked before each frame); false when the
    // program ended or `maxFrames` passed first.
    bool Until(const std::function<bool()>& done, int maxFrames);
    // As a player reads through titles and talks: decide pressed every
    // twentieth frame until `done` holds; false as Until.
    bool DecideUntil(const std::function<bool()>& done, int maxFrames);

    // The key the helpers below press to decide (kKeyDecide until a new key
    // map binds another).
    void UseDecideKey(int key) { m_decideKey = key; }

    // From the title's main menu: moves the cursor to `entry` and decides.
    bool ChooseTitleEntry(int entry);
    // From the title's main menu into the load menu, onto the box of `slot`
    // (on the first page) by arrows, and decide.
    bool ChooseSlotToLoad(int slot);
    // ChooseSlotToLoad, then the chapter's title and talks read through to
    // the preparation screen, past its uncovering wipe.
    bool LoadToPreparation(int slot);
    // From the preparation screen's top menu: the sortie, the map talk read
    // through, until the player phase takes input.
    bool SortieToPlayerPhase();

private:
    const SaveHome& m_home;
    std::unique_ptr<harness::Harness> m_game;
    int m_decideKey = kKeyDecide;
};

}  // namespace campplay
