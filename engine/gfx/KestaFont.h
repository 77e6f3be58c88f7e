// The font module: the one font manager, made when the engine starts (with a
// stack of 16 current fonts) and destroyed, with every font still held, when
// it shuts down. The game renders no text through fonts; the font sheet
// builder does.
#pragma once

class CFontMgr;

namespace KestaFont {

constexpr int kStackCapacity = 16;

// Makes the manager on the engine's device; true when it exists.
bool Initialize();
// Destroys the manager, which releases every font it still lists.
void Finalize();
// The manager, null outside Initialize and Finalize.
CFontMgr* GetManager();

}  // namespace KestaFont
