#include "gameplay/self_destroy.h"

SelfDestroy::SelfDestroy() { RegisterHandler("Self_Destroy", [this] { Self_Destroy(); }); }

void SelfDestroy::Start() { Invoke("Self_Destroy", static_cast<float>(destroyTime)); }

void SelfDestroy::Self_Destroy() {
  // An object that holds children now belongs to something else: it stays.
  if (transform().childCount() == 0) Destroy(gameObject());
}
