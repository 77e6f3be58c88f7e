// The shared resources every screen draws and plays from. Only the sound
// handles the units play are here yet; the shared-resources work completes
// the tables and the loader.
#pragma once

// Engine sound slots, one per effect; -1 while nothing is loaded.
extern int g_SeEnemydead;  // "SE/enemydead.wav"
extern int g_SeShaki;      // "SE/shaki.wav"
extern int g_SeFocusCancel;  // "SE/focus_cancel.wav"
