#pragma once
// Opening the server's store from its address.
#include "store/json_store.h"

#include <memory>
#include <string_view>

// "sqlite:FILE" or a plain path: the store in that SQLite file; "postgresql://..." or
// "postgres://...": the store in that PostgreSQL database. Other schemes are refused with a
// message naming them. Reads through the cache keep their copies for readCacheMs
// (server.read_cache_ms). Throws StoreError or std::invalid_argument.
std::unique_ptr<JsonStore> OpenServerStore(std::string_view url, int readCacheMs = 1000);
