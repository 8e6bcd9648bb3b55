#pragma once
// The game's page for browsers at /play/: the files of the folder in server.page (the output of
// scripts/web), one level deep, with the headers its threads need (a cross-origin isolated page).
#include "server/api.h"

#include <string>

namespace server {

// `path` is the request's path as sent ("/play", "/play/", "/play/twinpix.wasm"). `dir` empty: the
// server serves no page (404). A file with a ".gz" twin beside it is sent compressed to callers
// that take gzip.
Response PlayRoute(const Request& req, const std::string& path, const std::string& dir);

// The Content-Type of a page file by its name.
std::string PageContentType(const std::string& name);

}  // namespace server
