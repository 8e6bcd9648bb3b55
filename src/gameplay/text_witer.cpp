#include "gameplay/text_witer.h"

#include "platform/storage/prefs.h"
#include "state/pref_keys.h"

namespace {
// Length in bytes of the UTF-8 sequence that starts with `lead`.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}
}  // namespace

void Text_Witer::Awake() {
  txt = GetComponent<Text>();
  if (gameObject()->name() == "Prelevel") {
    story = PlayerPrefs::GetInt(PrefKeys::IsChinese, 0) == 1 ? kWelcomeChinese : kWelcome;
    if (txt) txt->text = story;
    return;
  }
  if (txt) txt->text.clear();
  StartCoroutine(PlayText());
}

Coroutine Text_Witer::PlayText() {
  // One character at a time: a multi-byte letter is appended whole.
  for (size_t i = 0; i < story.size();) {
    size_t n = std::min(Utf8Length(static_cast<unsigned char>(story[i])), story.size() - i);
    if (txt) txt->text += story.substr(i, n);
    i += n;
    co_await WaitForSeconds(TypingDelay);
  }
  if (Creditz) Creditz->SetEnabled(true);
}
