#include "platform/db/connection_string.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/errors.h"
#include "support/expectations.h"
#include "support/loopback_http_server.h"
#include "support/temp_folder.h"
#include "velmora/base/error.h"
#include "velmora/db/connection.h"

namespace velmora::db {
namespace {

using testing::RaisedBy;
using testing::TempFolder;
using testing::UnusedLoopbackPort;

class ConnectionStringTest : public ::testing::Test {};

TEST_F(ConnectionStringTest, RelativeSqlitePathResolvesAgainstTheBaseFolder) {
  ConnectionTarget target = ParseConnectionString("sqlite:data/velmora.db", "/srv/home");
  EXPECT_EQ(target.engine, Engine::kSqlite);
  EXPECT_EQ(target.location, "/srv/home/data/velmora.db");
  EXPECT_EQ(target.pool_key, "sqlite:/srv/home/data/velmora.db");
  EXPECT_EQ(ParseConnectionString("SQLite:/var/x/../db.sqlite", "/srv/home").location,
            "/var/db.sqlite");
}

TEST_F(ConnectionStringTest, RelativeSqlitePathWithoutBaseUsesTheCurrentFolder) {
  ConnectionTarget target = ParseConnectionString("sqlite:v.db", {});
  EXPECT_EQ(target.location, (std::filesystem::current_path() / "v.db").string());
}

// The same texts parsed again give the same targets, and a path that depends on the current
// folder follows it when the process moves.
TEST_F(ConnectionStringTest, RepeatedParsesFollowTheCurrentFolderAndTheBase) {
  const std::filesystem::path started = std::filesystem::current_path();
  TempFolder first;
  TempFolder second;
  std::filesystem::current_path(first.path());
  const std::string in_first = ParseConnectionString("sqlite:v.db", {}).location;
  std::filesystem::current_path(second.path());
  const std::string in_second = ParseConnectionString("sqlite:v.db", {}).location;
  std::filesystem::current_path(started);
  EXPECT_EQ(in_first, (std::filesystem::path(first.path()) / "v.db").string());
  EXPECT_EQ(in_second, (std::filesystem::path(second.path()) / "v.db").string());
  EXPECT_EQ(ParseConnectionString("sqlite:v.db", "/a").location, "/a/v.db");
  EXPECT_EQ(ParseConnectionString("sqlite:v.db", "/b").location, "/b/v.db");
  EXPECT_EQ(ParseConnectionString("sqlite:/x/v.db", "/a").location, "/x/v.db");
  EXPECT_EQ(ParseConnectionString("sqlite:/x/v.db", "/a").location, "/x/v.db");
}

TEST_F(ConnectionStringTest, PostgresqlUrisKeepTheirTextAndYieldThePassword) {
  ConnectionTarget target =
      ParseConnectionString("postgresql://app:s%40cret@db.local:5433/velmora?sslmode=disable", {});
  EXPECT_EQ(target.engine, Engine::kPostgresql);
  EXPECT_EQ(target.location, "postgresql://app:s%40cret@db.local:5433/velmora?sslmode=disable");
  EXPECT_EQ(target.password, "s@cret");
  EXPECT_EQ(ParseConnectionString("POSTGRES://u@h/d?password=pw2", {}).location,
            "postgres://u@h/d?password=pw2");
  EXPECT_EQ(ParseConnectionString("postgres://u@h/d?password=pw2", {}).password, "pw2");
  EXPECT_EQ(ParseConnectionString("postgresql://u@h/d", {}).password, "");
}

TEST_F(ConnectionStringTest, OtherSchemesAreRefusedByNameWithoutThePassword) {
  Error error = RaisedBy([] { OpenConnection("mysql://root:topsecret@db/velmora"); });
  EXPECT_EQ(error.number(), kErrDbConnectionString);
  EXPECT_NE(error.description().find("\"mysql:\""), std::string::npos) << error.description();
  EXPECT_EQ(error.description().find("topsecret"), std::string::npos);
  EXPECT_EQ(error.description().find("root"), std::string::npos);
}

TEST_F(ConnectionStringTest, TextsWithoutAnEngineAreRefused) {
  for (std::string_view text :
       {"", "   ", "Provider=SQLOLEDB;Data Source=x;Password=pw", "sqlite:", "sqlite:  "}) {
    SCOPED_TRACE(text);
    Error error = RaisedBy([&] { ParseConnectionString(text, "/tmp"); });
    EXPECT_EQ(error.number(), kErrDbConnectionString);
    EXPECT_FALSE(error.description().empty());
    EXPECT_EQ(error.description().find("pw"), std::string::npos);
  }
}

TEST_F(ConnectionStringTest, ScrubbingReplacesEveryOccurrenceOfThePassword) {
  EXPECT_EQ(ScrubPassword("user pw and pw", "pw"), "user *** and ***");
  EXPECT_EQ(ScrubPassword("nothing", ""), "nothing");
}

TEST_F(ConnectionStringTest, UnreachableServerGivesAConnectErrorWithoutThePassword) {
  int port = UnusedLoopbackPort();
  std::string url = "postgresql://velmora:hunter2pw@127.0.0.1:" + std::to_string(port) + "/velmora";
  OpenOptions options;
  options.connect_timeout_seconds = 5;
  Error error = RaisedBy([&] { OpenConnection(url, options); });
  EXPECT_EQ(error.number(), kErrDbConnect);
  EXPECT_EQ(error.source(), "PostgreSQL");
  EXPECT_EQ(error.description(), kDescUnreachable);
  EXPECT_NE(error.detail().find("Cannot connect"), std::string::npos);
  EXPECT_EQ(error.detail().find("hunter2pw"), std::string::npos) << error.detail();
}

TEST_F(ConnectionStringTest, MissingSqliteFileIsAConnectErrorUnlessCreationIsAsked) {
  TempFolder temp;
  const std::filesystem::path folder(temp.path());
  OpenOptions options;
  options.base_folder = folder;
  Error error = RaisedBy([&] { OpenConnection("sqlite:absent.db", options); });
  EXPECT_EQ(error.number(), kErrDbConnect);
  EXPECT_EQ(error.description(), kDescUnreachable);
  EXPECT_NE(error.detail().find("absent.db"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "absent.db"));

  options.create_if_missing = true;
  EXPECT_TRUE(OpenConnection("sqlite:absent.db", options)->IsOpen());
  EXPECT_TRUE(std::filesystem::exists(folder / "absent.db"));
  ClearConnectionPool("sqlite:absent.db", options);
}

TEST_F(ConnectionStringTest, AFileThatIsNotADatabaseIsAConnectError) {
  TempFolder folder;
  testing::WriteFile(folder / "notes.db",
                     "this is not a database file, just some text that is long enough to be read\n"
                     "by the engine as a header page and refused.\n");
  OpenOptions options;
  options.base_folder = folder.path();
  Error error = RaisedBy([&] { OpenConnection("sqlite:notes.db", options); });
  EXPECT_EQ(error.number(), kErrDbConnect);
  EXPECT_EQ(error.description(), kDescUnreachable);
  EXPECT_NE(error.detail().find("not a database"), std::string::npos) << error.detail();
}

}  // namespace
}  // namespace velmora::db
