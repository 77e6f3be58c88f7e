// The layout of a slot file and a suspend file, as one table: its sections
// in order, each with the lines of one record, the field names of every
// value, the scanner member that reads the line, the comment texts and the
// buffer that takes them. The writer and the readers follow it line by line;
// mvsave and the layout tests walk files against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kSlotVersionCurrent = 201503101;  // SAVE_VERSION_201503101
constexpr int kSlotVersionOlder = 201412161;    // SAVE_VERSION_201412161
constexpr int SAVE_VERSION_201503101 = kSlotVersionCurrent;
constexpr int SAVE_VERSION_201412161 = kSlotVersionOlder;

// No list of a map comes near this; a count above it is a damaged file.
constexpr int kSlotMaxCount = 10000;
constexpr int kSlotPairCount = 91;
constexpr int kSlotStageFlagCount = 100;
constexpr int kSlotChapterCount = 30;
constexpr int kSlotOptionCount = 9;
constexpr int kSlotPlayerCount = 14;

// How often a section's record stands in the file.
enum class SlotRepeat : uint8_t {
    Once,          // one record
    Fixed,         // `times` records
    Counted,       // a count line, then that many records
    StageObjects,  // one record per map object of the stage; no count line
};

// What a line holds.
enum class SlotLineKind : uint8_t {
    Values,   // `values` decimal numbers
    Comment,  // the fixed text `comment`
};

struct SlotLine {
    SlotLineKind kind;
    int values;           // numbers on the line (0 for a comment)
    const char* fields;   // the field names, space separated (or the comment's name)
    const char* scanner;  // the scanner member's pattern ("%d %d", "%b %d %b"...)
    bool trailingSpace;   // a space after the last number
    const char* comment;  // the text of a comment line
    int buffer;           // the reader's line buffer: 64 or 128
};

// Which files hold a section.
enum class SlotPart : uint8_t {
    Always,    // every slot file
    Ordinary,  // saves outside a map (scene neither 3 nor 7), current version only
    MapState,  // saves on a map (scene 3 or 7)
};

struct SlotSection {
    const char* name;
    SlotPart part;
    SlotRepeat repeat;
    int times;  // records of a Fixed section
    const SlotLine* lines;
    size_t lineCount;
};

// The sections of both versions in file order; a file of the older version
// has no Ordinary section (it ends after the chapter records).
const SlotSection* SlotSections(size_t* count);

// The comment texts (Shift-JIS at run time).
extern const char* const kSlotCommentPlayers;
extern const char* const kSlotCommentPlayersMap;
extern const char* const kSlotCommentEnemies;
extern const char* const kSlotCommentEnemyItems;
extern const char* const kSlotCommentOthers;
extern const char* const kSlotCommentOtherItems;
extern const char* const kSlotCommentMapObjects;
extern const char* const kSlotCommentTraps;
extern const char* const kSlotCommentEvents;
extern const char* const kSlotCommentFlags;

// The reasons a slot reader throws beside the scanner's own messages.
extern const char* const kSlotValueOutOfRange;
extern const char* const kSlotCountOutOfRange;
extern const char* const kSlotUnknownItem;
extern const char* const kSlotUnknownUnit;
extern const char* const kSlotIndexOutOfList;
extern const char* const kSlotMapObjectsDiffer;

// True for the scenes whose saves carry the map state.
inline bool SlotSceneHasMapState(int scene) { return scene == 3 || scene == 7; }

// ---- Walking a plain file against the table (mvsave, tests) ----

// One line of a walked file.
struct SlotWalkLine {
    size_t lineNumber;    // from 1
    const SlotSection* section;
    const SlotLine* line;  // null for a count line
    int record;            // record within the section, from 0
};

// Walks the plain text of a slot file against the table; on success the
// lines in order. On failure: false, the line number (from 1) and the reason
// at which the game's reader stops.
struct SlotWalkResult {
    bool ok = false;
    size_t failLine = 0;
    const char* reason = "";
    int version = 0;
};
SlotWalkResult WalkSlotText(const std::string& plain, std::vector<SlotWalkLine>* lines);
