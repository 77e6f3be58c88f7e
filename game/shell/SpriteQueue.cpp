#include "game/shell/SpriteQueue.h"

#include "engine/gfx/Kesta3D.h"

void BeginSpriteQueues() {}

void CloseSpriteQueues() {}

void RenderSpriteQueues() { Kesta3D::EndScene(); }

void BeginTitleQueues() {}

void RenderTitleQueues()
{
    // The scene level is ended even when its begin failed, so the count
    // stays balanced.
    Kesta3D::BeginScene();
    Kesta3D::EndScene();
}
