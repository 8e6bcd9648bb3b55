#pragma once
// Keys for pushed children: 20 characters, unique, and in creation order under the tree's key
// order. The first 8 characters are the creation time in milliseconds, the other 12 are random;
// keys made in the same millisecond (or while the clock stands or goes back) count the random part
// up by one, so they still sort after the previous key. Shared by every store in the process.
#include <string>

namespace push_keys {
std::string Next();
}
