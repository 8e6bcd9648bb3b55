#pragma once
// The databases a JsonStore can sit on; only json_store.cpp picks one.
#include "store/json_store.h"

#include <memory>
#include <string>

std::unique_ptr<JsonStore::Impl> MakeSqliteStore(const std::string& file, const JsonStore::Options& options);
std::unique_ptr<JsonStore::Impl> MakePostgresStore(const std::string& url, const JsonStore::Options& options);
