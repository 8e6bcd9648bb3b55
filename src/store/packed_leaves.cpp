#include "store/packed_leaves.h"

#include "store/keys.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace packed_leaves {

namespace {

// The packed text of the children of the node at parent `p`: NULL when one is fractional.
#define TWINPIX_PACKED_OF(p)                                                                                \
  "(SELECT CASE WHEN count(*) FILTER (WHERE rank = 3 AND typeof(val) = 'real') > 0 THEN NULL ELSE "          \
  "json_group_object(k, CASE rank WHEN 1 THEN json('false') WHEN 2 THEN json('true') ELSE val END) "        \
  "FILTER (WHERE rank <> 5) END FROM node WHERE parent = " p ")"

// Counts the change of one child of `p` (leaves by dl, objects by dobj), drops the row of a node
// left without children and, when the leaves changed, packs them again unless the node is large.
#define TWINPIX_PACKED_CHANGE(p, dl, dobj)                                                                     \
  "INSERT INTO node_leaves (path, kids, leaves, objects) VALUES (" p ", NULL, " dl ", " dobj ") "            \
  "ON CONFLICT (path) DO UPDATE SET leaves = leaves + " dl ", objects = objects + " dobj ";"                   \
  "DELETE FROM node_leaves WHERE path = " p " AND leaves = 0 AND objects = 0;"

#define TWINPIX_PACKED_REPACK(p)                                                                              \
  "UPDATE node_leaves SET kids = CASE WHEN leaves + objects > 64 THEN NULL ELSE " TWINPIX_PACKED_OF(p) " END " \
  "WHERE path = " p ";"

}  // namespace

// path: the stored path of an object node; leaves and objects: how many of its children are
// primitives and objects; kids: its primitive children as a JSON object by stored key, NULL when
// one is fractional or the node has more than 64 children (a list, not a record: packing it
// again on each change would cost its size). A node without children has no row. The store never
// changes a row's parent or key in place.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS node_leaves ("
    " path TEXT PRIMARY KEY,"
    " kids TEXT,"
    " leaves INTEGER NOT NULL,"
    " objects INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TRIGGER IF NOT EXISTS node_leaves_insert_object AFTER INSERT ON node WHEN NEW.rank = 5 BEGIN "
    TWINPIX_PACKED_CHANGE("NEW.parent", "0", "1") " END;"
    "CREATE TRIGGER IF NOT EXISTS node_leaves_insert_leaf AFTER INSERT ON node WHEN NEW.rank <> 5 BEGIN "
    TWINPIX_PACKED_CHANGE("NEW.parent", "1", "0") TWINPIX_PACKED_REPACK("NEW.parent") " END;"
    "CREATE TRIGGER IF NOT EXISTS node_leaves_delete_object AFTER DELETE ON node WHEN OLD.rank = 5 BEGIN "
    TWINPIX_PACKED_CHANGE("OLD.parent", "0", "-1") " END;"
    "CREATE TRIGGER IF NOT EXISTS node_leaves_delete_leaf AFTER DELETE ON node WHEN OLD.rank <> 5 BEGIN "
    TWINPIX_PACKED_CHANGE("OLD.parent", "-1", "0") TWINPIX_PACKED_REPACK("OLD.parent") " END;"
    "CREATE TRIGGER IF NOT EXISTS node_leaves_update AFTER UPDATE ON node BEGIN "
    TWINPIX_PACKED_CHANGE("NEW.parent", "((NEW.rank <> 5) - (OLD.rank <> 5))", "((NEW.rank = 5) - (OLD.rank = 5))")
    TWINPIX_PACKED_REPACK("NEW.parent") " END;";

const char* const kFill =
    "INSERT INTO node_leaves (path, kids, leaves, objects) SELECT parent, CASE WHEN count(*) > 64 OR count(*) "
    "FILTER (WHERE rank = 3 AND typeof(val) = 'real') > 0 THEN NULL ELSE json_group_object(k, CASE rank WHEN 1 "
    "THEN json('false') WHEN 2 THEN json('true') ELSE val END) FILTER (WHERE rank <> 5) END, "
    "count(*) FILTER (WHERE rank <> 5), count(*) FILTER (WHERE rank = 5) FROM node GROUP BY parent";

#undef TWINPIX_PACKED_OF
#undef TWINPIX_PACKED_CHANGE
#undef TWINPIX_PACKED_REPACK

namespace {

// A reader of the texts SQLite's json_group_object writes: one object of strings, whole numbers,
// true and false. Far quicker than a general JSON parser on these short texts; anything else it
// gives up on, and the caller reads the rows.
class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}

  std::optional<nlohmann::json> Object() {
    nlohmann::json out = nlohmann::json::object();
    if (!Eat('{')) return std::nullopt;
    if (Eat('}')) return AtEnd() ? std::optional(std::move(out)) : std::nullopt;
    for (;;) {
      std::string stored;
      if (!String(stored) || !Eat(':')) return std::nullopt;
      nlohmann::json value;
      if (!Value(value)) return std::nullopt;
      out[stored.empty() || stored[0] != '\x01' ? std::move(stored) : store_keys::KeyFromStored(stored)] =
          std::move(value);
      if (Eat(',')) continue;
      if (Eat('}')) break;
      return std::nullopt;
    }
    return AtEnd() ? std::optional(std::move(out)) : std::nullopt;
  }

 private:
  bool AtEnd() const { return i_ == t_.size(); }
  bool Eat(char c) {
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view w) {
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool Value(nlohmann::json& v) {
    if (i_ >= t_.size()) return false;
    const char c = t_[i_];
    if (c == '"') {
      std::string s;
      if (!String(s)) return false;
      v = std::move(s);
      return true;
    }
    if (Word("true")) return v = true, true;
    if (Word("false")) return v = false, true;
    if (c != '-' && (c < '0' || c > '9')) return false;
    int64_t n = 0;
    auto [end, ec] = std::from_chars(t_.data() + i_, t_.data() + t_.size(), n);
    if (ec != std::errc()) return false;
    i_ = static_cast<size_t>(end - t_.data());
    if (i_ < t_.size() && (t_[i_] == '.' || t_[i_] == 'e' || t_[i_] == 'E')) return false;
    v = n;
    return true;
  }
  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool Code(uint32_t& u) {
    if (i_ + 4 > t_.size()) return false;
    u = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = Hex(t_[i_++]);
      if (h < 0) return false;
      u = u * 16 + static_cast<uint32_t>(h);
    }
    return true;
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    for (;;) {
      size_t stop = i_;
      while (stop < t_.size() && t_[stop] != '"' && t_[stop] != '\\') ++stop;
      if (stop == t_.size()) return false;
      out.append(t_.substr(i_, stop - i_));
      i_ = stop + 1;
      if (t_[stop] == '"') return true;  // bytes as stored, as the rows give them
      if (i_ >= t_.size()) return false;
      const char e = t_[i_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t u = 0;
          if (!Code(u)) return false;
          if (u >= 0xD800 && u < 0xDC00) {
            uint32_t low = 0;
            if (!Word("\\u") || !Code(low) || low < 0xDC00 || low >= 0xE000) return false;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          } else if (u >= 0xDC00 && u < 0xE000) {
            return false;
          }
          Utf8(u, out);
          break;
        }
        default: return false;
      }
    }
  }
  static void Utf8(uint32_t u, std::string& out) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }

  std::string_view t_;
  size_t i_ = 0;
};

}  // namespace

std::optional<nlohmann::json> Unpack(std::string_view packed) { return Reader(packed).Object(); }

}  // namespace packed_leaves
