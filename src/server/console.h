#pragma once
// The operator console at /console: a page, its script and its style sheet, built into the
// program (console/ beside this file, embedded at build time), and the few reads and writes it
// needs beyond the operator's other routes:
//   GET /console/api/board[?limit=N]  this week's board: rank, name, country, score, photo, blocked
//   GET /console/api/device/{id}      one device: its record, blocked/revoked, its win log
//   GET /console/api/photo/{id}       the device's stored picture, as image/png or image/jpeg only
//   GET /console/api/winners          the archived winners with their addresses and paid marks
//   PUT /console/api/paid             {"week","key","paid"}: a winner's paid mark (kept in the store)
// The page itself is public; every data call needs the operator token, sent by the page as an
// Authorization header (never a cookie, so another site's page cannot make the browser send it).
// Everything a device wrote is put into the page as text, never as markup.
#include "server/api.h"
#include "server/request_target.h"
#include "server/wins.h"

#include <optional>
#include <string>

namespace server::console {

// True for the paths of the console's own files (which need no token).
bool IsPage(const std::string& path);
// The file for a path IsPage takes.
Response Page(const std::string& path);
// A /console/api/... request of the operator (the caller has checked the token).
Response Data(const Request& req, const request_target::Target& t, StorePool& stores, Wins& wins,
              ServerClock::TimePoint now);
// The headers every console answer carries: a strict content policy, no sniffing, no framing,
// no caching.
void Harden(Response& r);

}  // namespace server::console
