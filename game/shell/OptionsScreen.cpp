#include "game/shell/OptionsScreen.h"

void UpdateOptionsScreen() {}
