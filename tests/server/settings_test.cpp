#include "server/server_settings.h"

#include "server_fixture.h"

#include <fstream>

namespace {

TEST(ServerSettings, FileThenOverridesAndClearRefusals) {
  const auto dir = TestDir("server");
  std::ofstream(dir / "server.toml") << "[server]\nlisten = \"0.0.0.0:9000\"\nthreads = 3\n[limits]\nrate_per_s = 7\n";
  ServerSettings s;
  EXPECT_EQ(s.String("server.listen"), "127.0.0.1:8790");
  s.LoadFile((dir / "server.toml").string());
  s.Override("limits.rate_per_s=9");
  EXPECT_EQ(s.String("server.listen"), "0.0.0.0:9000");
  EXPECT_EQ(s.Int("server.threads"), 3);
  EXPECT_EQ(s.Int("limits.rate_per_s"), 9);
  EXPECT_EQ(s.Int("limits.tree_body_bytes"), 1048576);  // untouched keys keep their defaults

  EXPECT_THROW(s.Override("server.nope=1"), std::invalid_argument);
  EXPECT_THROW(s.Override("server.threads=many"), std::invalid_argument);
  EXPECT_THROW(s.Override("no-equals-sign"), std::invalid_argument);
  std::ofstream(dir / "bad.toml") << "[server]\nthreads = \"x\"\n";
  EXPECT_THROW(s.LoadFile((dir / "bad.toml").string()), std::invalid_argument);
  std::ofstream(dir / "broken.toml") << "[server\n";
  EXPECT_THROW(s.LoadFile((dir / "broken.toml").string()), std::runtime_error);
  EXPECT_EQ(s.Int("server.threads"), 3);
  RemoveTreeWhenFree(dir);
}

}  // namespace
