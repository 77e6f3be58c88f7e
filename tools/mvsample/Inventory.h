// The sample set's checklist (data/sample/inventory.tsv): every member the
// archive must hold, one a line, tab-separated:
//
//   path  type  read  lzss  size  use
//
// `read` is "whole" or "handle", `lzss` is "lzss" or "-", `size` the least
// width x height of an image ("1280x720") or "-"; `use` says who loads the
// file. Blank lines and lines starting with '#' are skipped.
#pragma once

#include "tools/mvsample/Member.h"

#include <string>
#include <vector>

namespace mvsample {

struct InventoryEntry {
    std::string path;
    std::string type;
    Access access = Access::Whole;
    bool lzss = false;
    int minWidth = 0, minHeight = 0;
    std::string use;
    int line = 0;
};

// Parses the inventory's text; false with the line and the reason.
bool ParseInventory(const std::string& text, std::vector<InventoryEntry>* entries, std::string* error);

// Compares the members the modules plan with the inventory: the same paths,
// types, access and LZSS, images at least their size; no member read
// through a handle may be wrapped. False with every difference found.
bool MatchInventory(const std::vector<MemberPlan>& plans, const std::vector<InventoryEntry>& entries,
                    std::string* error);

}  // namespace mvsample
