#include "game/shell/WipeManager.h"

#include <cstdint>

cWipeManager cWipeManagerObj;

void cWipeManager::WipeSet(WipePaternNum newPattern)
{
    counter = 0;
    pattern = newPattern;
    x = 0.0f;
    y = 0.0f;
}

void cWipeManager::Draw()
{
    if (counter < INT32_MAX)
        ++counter;
}
