#pragma once
// The preference store: text keys to 32-bit ints or strings, kept in SQLite in the data folder.
// Every set is written through at once (WAL), so a crash or kill right after it loses nothing.
// Sets made inside a Transaction land together. A set that meets a store locked by another
// process is kept and written by a thread of the store as soon as the lock is free; reads see
// every set at once either way. Main thread only. Until Open is called the store lives in memory.
#include <functional>
#include <string>
#include <vector>

// What a key holds; the game's key registry types its keys with it.
enum class PrefType { Int, String };

struct PrefEntry {
  std::string key;
  bool isInt;
  int intValue;
  std::string stringValue;
};

class PlayerPrefs {
 public:
  // Opens (or creates) the store file and loads it; a store already open is closed first.
  // Throws std::runtime_error when the file cannot be opened.
  static void Open(const std::string& filePath);
  // Waits (at most kQuitWaitSeconds) for sets kept while the store was busy, checkpoints and
  // closes the file; the store is then empty and in memory.
  static void Close();
  static bool IsOpen();

  // A key holds an int or a string; reading it as the other type gives the default.
  static int GetInt(const std::string& key, int def = 0);
  static void SetInt(const std::string& key, int value);
  static std::string GetString(const std::string& key, const std::string& def = "");
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  // Writes the log into the main file now (sets are already durable); inside a Transaction, once
  // it has landed.
  static void Save();

  // Sets made while one lives are written in one transaction when the outermost one ends: a kill
  // leaves all of them stored or none. Nests.
  class Transaction {
   public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
  };

  // How long Close waits for sets still waiting on a busy store.
  static constexpr double kQuitWaitSeconds = 2.0;
  // Waits up to `seconds` for the sets kept while the store was busy; true when none is left.
  static bool Flush(double seconds);
  // Why the store refused a set for good (a read-only folder, a full disk, a schema that rejects
  // it) since Open; empty when it never did. The value stays readable for the rest of the run.
  static std::string WriteError();
  // Runs once after Open, on the main thread, with that reason at the first refusal (at once when
  // one has already happened), so the game can tell the player.
  static void SetWriteErrorHandler(std::function<void(const std::string& reason)> handler);

  // Every stored value, sorted by key.
  static std::vector<PrefEntry> All();
  // One-line JSON object: ints as numbers, strings as strings.
  static std::string DumpJson();
};
