// A player at the keyboard for the camp, options and save scenarios: the
// real game booted on the generated data.bin with a private data folder that
// holds the sample saves, reached and driven by keys alone. Tests read the
// game's state to decide what to press and to check the result; the only
// thing they write is files in the save folder before a boot.
#pragma once

#include "tests/harness/Harness.h"
#include "tests/scenario/PlayInput.h"
#include "tests/scenario/LastScreenOnFailure.h"
#include "tests/support/TempFolder.h"

#include <functional>
#include <memory>
#include <string>

namespace campplay {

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

// The scenarios' hands (play::Player: taps by the live key map, title rows,
// the slot grid) on a game booted on the save folder of a SaveHome. A camp
// tap leaves the key up for two frames, the rhythm the camp screens were
// played at.
class Player : public play::Player {
public:
    explicit Player(const SaveHome& home);
    // A failed test's last frame is saved first (LastScreenOnFailure.h).
    ~Player() override;

    // Boots and waits at the title's main menu until it takes input.
    ::testing::AssertionResult Boot();
    // Ends the run (as the quit entry would) and returns its exit code.
    int Finish();
    bool Running() const { return m_run && m_run->IsRunning(); }

    // As a player reads through titles and talks: decide tapped every
    // twentieth frame until `done` holds, at most `maxFrames` frames.
    ::testing::AssertionResult DecideUntil(const std::function<bool()>& done, int maxFrames);

    // From the title's main menu into the load menu, onto the box of `slot`
    // by arrows, and decide.
    ::testing::AssertionResult ChooseSlotToLoad(int slot);
    // ChooseSlotToLoad, then the chapter's title and talks read through to
    // the preparation screen, past its uncovering wipe.
    ::testing::AssertionResult LoadToPreparation(int slot);
    // From the preparation screen's top menu: the sortie, the map talk read
    // through, until the player phase takes input.
    ::testing::AssertionResult SortieToPlayerPhase();

private:
    const SaveHome& m_home;
    std::unique_ptr<harness::Harness> m_run;
};

}  // namespace campplay
