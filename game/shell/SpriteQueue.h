// The two groups of sprite queues. During a scene's draw every drawing call
// only queues a request on the engine sprite of an image slot or on a font
// sprite; the group then renders its queues in a fixed order of layers, so
// the layer, not the order of the calls, decides what covers what.
//
// The battle-map group serves the battle map and the talk scenes; the title
// group the title and the save screen. Each frame a user calls:
//   battle map: BeginSpriteQueues, its requests, cWipeManager::Draw,
//               CloseSpriteQueues, and RenderSpriteQueues only when
//               Kesta3D::BeginScene returned true;
//   title:      BeginTitleQueues, its requests, cWipeManager::Draw where it
//               shows the wipe, RenderTitleQueues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What one queue of a layer is: an image slot's sprite, a font entry, or
// the particle effects drawn by the effect system.
enum class QueueKind : uint8_t { Sprite, Font, Effects };

struct QueueMember {
    QueueKind kind;
    int16_t index;  // slot or font entry; unused for the effects
};

// Short names for the members of a queue table: a slot's sprite, a font entry.
namespace queuetable {
constexpr QueueMember S(int16_t slot) { return {QueueKind::Sprite, slot}; }
constexpr QueueMember F(int16_t entry) { return {QueueKind::Font, entry}; }
}  // namespace queuetable

// A layer sets its blend type before its queues render (kKeepBlend: the
// mode stands as it is) and may render them with texture filtering on.
constexpr int8_t kKeepBlend = -1;

struct QueueLayer {
    int8_t blend;
    bool filtered;
    const QueueMember* members;
    size_t count;
};

struct QueueGroup {
    const QueueLayer* layers;
    size_t count;
};

// The groups as tables, in render order: 16 layers of 73 sprites, 7 fonts
// and the effects; 7 layers of 19 sprites and 7 fonts.
const QueueGroup& BattleMapQueues();
const QueueGroup& TitleQueues();
// The members of a group of one kind, in render order.
std::vector<int> QueueIndexes(const QueueGroup& group, QueueKind kind);

// Battle-map group: begin the frame's requests (dropping what was left),
// close them (uploading them in depth order), and render them in layer
// order. RenderSpriteQueues is called only after a successful
// Kesta3D::BeginScene and ends that scene level itself.
void BeginSpriteQueues();
void CloseSpriteQueues();
void RenderSpriteQueues();
// Title group: begin; then close, begin a scene, render and end it (nothing
// is rendered when the scene cannot begin).
void BeginTitleQueues();
void RenderTitleQueues();

// Any group of a screen of its own, in the same calling order as the title
// group: begin its members, then close them, begin a scene, render the
// layers when it began and end the scene level either way.
void BeginQueueGroup(const QueueGroup& group);
void RenderQueueGroup(const QueueGroup& group);

// The wipe slot alone (begin, cWipeManager::Draw, close, render), for the
// battle map to put the wipe above a map talk drawn after its queues.
void DrawWipeAlone();
