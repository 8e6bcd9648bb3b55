/*
 * Switches the backdrop along with itself; disabling skips one already marked for destruction.
 */
#include "scenes/paired_backdrop.h"

void PairedBackdrop::OnEnable() {
  if (GameObject* b = backdrop.get()) b->SetActive(true);
}

void PairedBackdrop::OnDisable() {
  GameObject* b = backdrop.get();
  if (b && !b->destroyPending()) b->SetActive(false);
}
