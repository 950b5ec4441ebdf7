// The mailbox adapter against a Maildir folder and the dovecot IMAP peer of scripts/test
// (skipped without it outside CI).
#include "platform/mail/mailbox.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "support/imap_requests.h"
#include "support/temp_folder.h"
#include "support/test_peers.h"
#include "velmora/base/error.h"

namespace velmora::mail {
namespace {

namespace fs = std::filesystem;

template <class Call>
std::optional<Error> ErrorOf(Call&& call) {
  try {
    call();
  } catch (const Error& raised) {
    return raised;
  }
  return std::nullopt;
}

std::string Message(const std::string& subject) {
  return "From: a@example.com\r\nSubject: " + subject + "\r\n\r\nbody of " + subject + "\r\n";
}

// The message ids `mailbox` lists, fetched: the subjects in inbox order.
std::vector<std::string> Subjects(Mailbox& mailbox) {
  std::vector<std::string> subjects;
  for (const std::string& id : mailbox.List()) {
    const std::string bytes = mailbox.Fetch(id);
    const size_t start = bytes.find("Subject: ") + 9;
    subjects.push_back(bytes.substr(start, bytes.find('\r', start) - start));
  }
  return subjects;
}

void ExpectListFetchDelete(Mailbox& mailbox) {
  EXPECT_EQ(Subjects(mailbox), (std::vector<std::string>{"one", "two"}));
  mailbox.Delete(mailbox.List().at(0));
  EXPECT_EQ(Subjects(mailbox), std::vector<std::string>{"two"});
  const auto gone = ErrorOf([&] { mailbox.Delete("999999"); });
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(gone->number(), kErrMailboxFailed);
}

TEST(MaildirMailboxTest, ListsNewAndCurOldestFirstFetchesAndDeletes) {
  testing::TempFolder folder;
  for (const char* sub : {"new", "cur", "tmp"}) {
    fs::create_directories(folder.path() + "/" + sub);
  }
  std::ofstream(folder.path() + "/cur/1.a:2,S") << Message("one");
  fs::last_write_time(folder.path() + "/cur/1.a:2,S",
                      fs::last_write_time(folder.path() + "/cur") - std::chrono::hours(1));
  std::ofstream(folder.path() + "/new/2.b") << Message("two");
  std::ofstream(folder.path() + "/tmp/3.c") << Message("unfinished");
  std::ofstream(folder.path() + "/new/.hidden") << Message("hidden");
  const auto mailbox = OpenMailbox("maildir:" + folder.path(), {});
  ExpectListFetchDelete(*mailbox);
  EXPECT_FALSE(fs::exists(folder.path() + "/cur/1.a:2,S"));
  const auto outside = ErrorOf([&] { mailbox->Fetch("new/../../etc/passwd"); });
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ(outside->number(), kErrMailboxFailed);
}

TEST(MaildirMailboxTest, RefusesAFolderThatIsNoMaildirAndAddressesOfOtherForms) {
  testing::TempFolder folder;
  const auto error = ErrorOf([&] { OpenMailbox("maildir:" + folder.path(), {})->List(); });
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->description().find("not a Maildir folder"), std::string::npos);
  for (const char* address : {"pop3://u:p@host/INBOX", "maildir:", "imap://u:secret@host"}) {
    SCOPED_TRACE(address);
    const auto refused = ErrorOf([&] { OpenMailbox(address, {})->List(); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->description().find("secret"), std::string::npos);
  }
}

// An IMAP mailbox of its own on the peer for each test, filled over IMAP APPEND.
class ImapMailboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VELMORA_REQUIRE_PEER(host_, "VELMORA_TEST_IMAP_HOST");
    VELMORA_REQUIRE_PEER(port_, "VELMORA_TEST_IMAP_PORT");
    VELMORA_REQUIRE_PEER(user_, "VELMORA_TEST_IMAP_USER");
    VELMORA_REQUIRE_PEER(password_, "VELMORA_TEST_IMAP_PASSWORD");
    name_ = "t" + std::to_string(std::random_device()());
    ASSERT_EQ(testing::ImapRequest(Url("INBOX"), "CREATE " + name_), "");
  }

  std::string Url(const std::string& mailbox, const std::string& password = "") const {
    return "imap://" + user_ + ":" + (password.empty() ? password_ : password) + "@" + host_ + ":" +
           port_ + "/" + mailbox;
  }

  std::string host_, port_, user_, password_, name_;
};

TEST_F(ImapMailboxTest, ListsFetchesAndDeletesByUid) {
  ASSERT_EQ(testing::ImapRequest(Url(name_), "", Message("one")), "");
  ASSERT_EQ(testing::ImapRequest(Url(name_), "", Message("two")), "");
  const auto mailbox = OpenMailbox(Url(name_), {});
  ExpectListFetchDelete(*mailbox);
  EXPECT_EQ(OpenMailbox(Url(name_), {})->List().size(), 1u);
}

TEST_F(ImapMailboxTest, ImapsTrustsOnlyAVerifiedServer) {
  std::string tls_host, ca_file;
  VELMORA_REQUIRE_PEER(tls_host, "VELMORA_TEST_IMAPS_HOST");
  VELMORA_REQUIRE_PEER(ca_file, "VELMORA_TEST_IMAP_CA");
  ASSERT_EQ(testing::ImapRequest(Url(name_), "", Message("one")), "");
  const std::string url =
      "imaps://" + user_ + ":" + password_ + "@" + tls_host + ":" + port_ + "/" + name_;
  MailboxSettings trusted;
  trusted.ca_file = ca_file;
  EXPECT_EQ(Subjects(*OpenMailbox(url, trusted)), std::vector<std::string>{"one"});
  const auto unverified = ErrorOf([&] { OpenMailbox(url, {})->List(); });
  ASSERT_TRUE(unverified.has_value());
  EXPECT_EQ(unverified->number(), kErrMailboxFailed);
}

TEST_F(ImapMailboxTest, RefusedLoginAndDeadServerFailClearlyWithoutThePassword) {
  const auto refused = ErrorOf([&] { OpenMailbox(Url(name_, "wrong-secret"), {})->List(); });
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->number(), kErrMailboxFailed);
  EXPECT_NE(refused->description().find("refused the login of user '" + user_ + "'"),
            std::string::npos)
      << refused->description();
  EXPECT_EQ(refused->description().find("wrong-secret"), std::string::npos);

  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  const std::string closed = "imap://" + user_ + ":" + password_ +
                             "@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/INBOX";
  const auto down = ErrorOf([&] { OpenMailbox(closed, {})->List(); });
  ASSERT_TRUE(down.has_value());
  EXPECT_NE(down->description().find("cannot be reached"), std::string::npos)
      << down->description();
  EXPECT_EQ(down->description().find(password_), std::string::npos);
}

}  // namespace
}  // namespace velmora::mail
