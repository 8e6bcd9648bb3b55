#include "content/category_manager.h"

#include "platform/engine.h"

std::string CategoryManager::currentCategory = "Anime";

void CategoryManager::Awake() { SceneManager::DontDestroyOnLoad(gameObject()); }
