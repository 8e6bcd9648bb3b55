// The page keeps its store in SQLite alone; a PostgreSQL address is refused as a storage fault.
#include "store/store_backends.h"
#include "store/store_error.h"

std::unique_ptr<JsonStore::Impl> MakePostgresStore(const std::string&, const JsonStore::Options&) {
  throw StoreError(StoreError::Kind::Storage, "this build keeps its data in SQLite only");
}
