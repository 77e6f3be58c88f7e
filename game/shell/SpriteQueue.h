// The two groups of sprite queues: the battle-map group (the battle map and
// the talk scenes) and the title group (the title and the save screen). The
// shared-resources work fills them with the slots and fonts they render.
#pragma once

// Battle-map group: begin the frame's requests, close them, and render them
// in their layer order. RenderSpriteQueues is called only after a
// successful Kesta3D::BeginScene and ends that scene level itself.
void BeginSpriteQueues();
void CloseSpriteQueues();
void RenderSpriteQueues();
// Title group: begin; then close, begin a scene, render and end it (nothing
// is rendered when the scene cannot begin).
void BeginTitleQueues();
void RenderTitleQueues();
