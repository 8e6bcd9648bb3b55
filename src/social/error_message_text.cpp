#include "social/error_message_text.h"

ErrorMessageText::ErrorMessageText() { RegisterHandler("InvokeDisable", [this] { InvokeDisable(); }); }

void ErrorMessageText::Start() {
  if (errorText) errorText->SetActive(false);
}

void ErrorMessageText::ShowErrorMessage() {
  CancelInvoke("InvokeDisable");
  if (errorText) errorText->SetActive(true);
  Invoke("InvokeDisable", 2.0f);
}

void ErrorMessageText::InvokeDisable() {
  if (errorText) errorText->SetActive(false);
}
