// The base of every enemy and boss roster class; it adds nothing to the unit.
#pragma once

#include "game/unit/CBaseCharacter.h"

class CEnemyCharacter : public CBaseCharacter {};
