/*
 * Start and both handlers end in ShowTab, which sets both sides in one call: one tab's panel and
 * play button go on as the other's go off.
 */
#include "content/categories_new_selection.h"

#include "platform/ui/ui.h"

CategoriesNewSelection::CategoriesNewSelection() {
  RegisterHandler("CartoonSelect", [this] { CartoonSelect(); });
  RegisterHandler("FantasySelect", [this] { FantasySelect(); });
}

void CategoriesNewSelection::Start() { CartoonSelect(); }

void CategoriesNewSelection::CartoonSelect() { ShowTab(true); }

void CategoriesNewSelection::FantasySelect() { ShowTab(false); }

void CategoriesNewSelection::ShowTab(bool first) {
  // A null pointer is skipped, so a screen without one of these pieces still switches the rest.
  if (categoryImage_1) categoryImage_1->sprite = first ? cartoonsSelected : cartoonsUnselected;
  if (categoryImage_2) categoryImage_2->sprite = first ? fantasyUnselected : fantasySelected;
  if (cartoonsPanel) cartoonsPanel->SetActive(first);
  if (fantasyPanel) fantasyPanel->SetActive(!first);
  if (playbuttonAnime) playbuttonAnime->gameObject()->SetActive(first);
  if (playbuttonlifestyle) playbuttonlifestyle->gameObject()->SetActive(!first);
}
