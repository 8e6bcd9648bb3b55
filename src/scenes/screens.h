#pragma once
// The game's screens, registered by name with their builders before the first one loads.

// Registers every screen this build has.
void RegisterScreens();
