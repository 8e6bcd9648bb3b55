#include "shell/lang_changer.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "state/pref_keys.h"

bool LangChanger::StoredChinese() { return PlayerPrefs::GetInt(PrefKeys::IsChinese, 0) == 1; }

void LangChanger::Awake() {
  Scene* scene = gameObject()->scene();
  if (scene && scene->name() == "SplashScreen" && IsChinese) PlayerPrefs::SetInt(PrefKeys::IsChinese, 1);
  if (!StoredChinese()) return;
  const size_t pairs = std::min(EnglishGameobject.size(), chineseGameobject.size());
  for (size_t i = 0; i < pairs; ++i) {
    if (EnglishGameobject[i]) EnglishGameobject[i]->SetActive(false);
    if (chineseGameobject[i]) chineseGameobject[i]->SetActive(true);
  }
  const size_t texts = std::min(Textcomp.size(), chinese.size());
  for (size_t i = 0; i < texts; ++i)
    if (Textcomp[i]) Textcomp[i]->text = chinese[i];
}
