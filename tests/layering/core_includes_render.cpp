// Compiled with one room's include roots by the layering tests: from core the renderer must be out
// of reach, from render it must compile.
#include "platform/render/renderer.h"
