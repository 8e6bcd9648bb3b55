#pragma once
// /backup, for the operator only (the caller checks the token): GET answers a backup of the whole
// store, `~server` included (store/backup.h); PUT replaces the whole store by the backup in the
// body, in one transaction.
#include "server/api.h"
#include "server/server_settings.h"

namespace server {

Response BackupRoute(const Request& req, const ServerSettings& settings, StorePool& stores);

}  // namespace server
