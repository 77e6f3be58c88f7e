// The one record of everything the game keeps between runs and of the save
// menus' state. Only the fields other subsystems already read are here yet;
// the save-data work completes the record.
#pragma once

class CSaveData {
public:
    int difficulty = 0;  // game in progress: 1 normal, 2 hard
};

extern CSaveData g_SaveData;
