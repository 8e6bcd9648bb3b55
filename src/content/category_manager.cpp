/*
 * The category is static, so it can be read without an instance.
 */
#include "content/category_manager.h"

#include "platform/core/engine.h"

std::string CategoryManager::currentCategory = "Anime";

void CategoryManager::Awake() { SceneManager::DontDestroyOnLoad(gameObject()); }
