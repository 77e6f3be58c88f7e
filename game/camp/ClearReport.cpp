#include "game/camp/ClearReport.h"

void WriteClearReport() {}
