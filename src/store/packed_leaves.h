#pragma once
// The SQLite store's second table: for each object node, its primitive children packed into one
// JSON text, so a record reads as one row where its children would be one row each (the top of a
// board reads ten records). SQLite's own triggers keep it in step with the node table, whoever
// writes that table (the store, a restore, an older build). A node whose children hold a
// fractional number keeps no packed text (SQLite's printing of a double is not exact); it reads
// from its rows.
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace packed_leaves {

// The table and its triggers; each statement may run again.
extern const char* const kSchema;
// Fills the table from the node table, for a file made before it (in the transaction that makes
// the table).
extern const char* const kFill;

// The children of a packed text (stored keys as the tree's keys, numbers as the rows read them),
// or nothing when the text cannot be read (a text stored before values were checked).
std::optional<nlohmann::json> Unpack(std::string_view packed);

}  // namespace packed_leaves
