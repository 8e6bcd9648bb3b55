#pragma once
// The app's folders and the file helpers the game uses for its stored pictures and records.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Paths {
 public:
  // Where the game keeps its store, its downloaded pictures and the device identifier:
  // $XDG_DATA_HOME/twinpix, else ~/.local/share/twinpix. Created on first use.
  static std::string DataFolder();
  // --data-dir and tests. A relative dir is taken from the current folder now and kept absolute
  // (file:// addresses are built from it). An empty dir returns to the default.
  static void SetDataFolder(const std::string& dir);

  // Built-in resources (fonts, sounds, pictures). Default: "assets" beside or above the program.
  static std::string AssetFolder();
  static void SetAssetFolder(const std::string& dir);

  // Joins with the platform separator ("a" + "b" -> "a/b"; an absolute later part wins).
  template <class... Rest>
  static std::string Combine(std::string_view a, std::string_view b, Rest... rest) {
    std::string joined = Join(a, b);
    if constexpr (sizeof...(rest) > 0) {
      return Combine(joined, rest...);
    } else {
      return joined;
    }
  }

  // True for a single file-name component made from outside input: not empty, not "." or "..",
  // no separator and no control character.
  static bool IsSafeComponent(std::string_view name);

  static bool FileExists(const std::string& path);
  static bool DirectoryExists(const std::string& path);
  // Creates the folder and its parents; throws std::runtime_error when it cannot.
  static void CreateDirectory(const std::string& path);
  // Throws std::runtime_error naming the file and the reason.
  static std::vector<std::uint8_t> ReadAllBytes(const std::string& path);
  static std::string ReadAllText(const std::string& path);
  // Writes a temporary file in the same folder, syncs it and renames it over the target, so the
  // target is either the old file or the whole new one. Throws std::runtime_error on failure,
  // after removing the temporary file.
  static void WriteAllBytesAtomic(const std::string& path, std::span<const std::uint8_t> bytes);
  static void WriteAllTextAtomic(const std::string& path, std::string_view text);
  // The same whole-file-or-nothing replacement without waiting for the disk (no fsync): for files
  // that are checked when read and can be had again, such as downloaded pictures. A power cut
  // may lose or damage the newest ones; a running program never sees a partial file.
  static void WriteAllBytesReplacing(const std::string& path, std::span<const std::uint8_t> bytes);
  // True when a file was removed; a missing file is not an error.
  static bool DeleteFile(const std::string& path);
  // Removes the temporary files WriteAllBytesAtomic left in the folder (not below it) when its
  // process was killed mid-write; those of a process still running are kept. Returns how many.
  static int RemoveLeftoverTemporaryFiles(const std::string& folder);

 private:
  static std::string Join(std::string_view a, std::string_view b);
  static void WriteWhole(const std::string& path, std::span<const std::uint8_t> bytes, bool durable);
};
