#pragma once
// The preference store: text keys to 32-bit ints or strings, kept in SQLite in the data folder.
// Every set is written through at once (WAL), so a crash or kill right after it loses nothing.
// Main thread only. Until Open is called the store lives in memory.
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
  // Checkpoints and closes the file; the store is then empty and in memory.
  static void Close();
  static bool IsOpen();

  // A key holds an int or a string; reading it as the other type gives the default.
  static int GetInt(const std::string& key, int def = 0);
  static void SetInt(const std::string& key, int value);
  static std::string GetString(const std::string& key, const std::string& def = "");
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  // Writes the log into the main file now (sets are already durable).
  static void Save();

  // Every stored value, sorted by key.
  static std::vector<PrefEntry> All();
  // One-line JSON object: ints as numbers, strings as strings.
  static std::string DumpJson();
};
