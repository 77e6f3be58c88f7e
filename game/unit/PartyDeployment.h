// The party's deployment at a stage start: which player units the chapter
// requires, who sorties, and which start cell each deployed unit takes.
#pragma once

// Clears every player unit's mustDeploy, then marks the units the chapter
// (g_Chapter) requires, leaving out those defeated and off the map.
void MarkForcedDeployment();

// The whole deployment for g_Chapter, called once at the end of the stage
// placement: the marks above, the sortie counted against the stage's start
// cells (g_DeploySlotCount), then each deployed unit on its start cell, the
// chapter's fixed cells first. Only start cells below g_DeploySlotCount are
// read; a unit left without a cell is not deployed.
void DeployPartyForChapter();
