#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/sql_literals.h"
#include "delivery/push_fixture.h"
#include "platform/net/transfer_client.h"
#include "support/expectations.h"
#include "support/fake_mail_transport.h"
#include "support/scoped_environment.h"
#include "support/test_peers.h"
#include "velmora/base/enumeration_errors.h"

namespace velmora {
namespace {

using testing::Contains;
using testing::RaisedBy;

class PushTransportsTest : public testing::PushTest {
 protected:
  // Executes `record` for partner 20 and a new order; the error it raised, if any.
  Error Execute(const TSendMethodProperties& record, bool attachments = false,
                const std::string& network = "", const std::string& merge = "") {
    doc_ = doc_ == 0 ? AddOrder() : doc_;
    const int32_t method = AddSendMethod(20, record, -1, attachments, network, merge);
    try {
      push_.ExecuteSendMethod(20, doc_, method, -1);
    } catch (const Error& error) {
      return error;
    }
    return Error();
  }
  // The description of the latest publication error of the document.
  std::string LastError() {
    const auto errors = Errors(doc_);
    return errors.empty() ? std::string() : errors.back().description;
  }
  void UseRealTransfers() {
    core::Env env;
    env.transfer = net::NewCurlTransferClient();
    env_.reset();
    env_ = std::make_unique<core::ScopedEnv>(std::move(env));
  }

  int32_t doc_ = 0;
};

TEST_P(PushTransportsTest, HttpAddressesGiveSchemeHostPortAndPage) {
  struct Case {
    std::string address;
    int32_t port;
    bool secure;
    std::string host;
    long expected_port;
    std::string page;
  };
  for (const Case& c : std::vector<Case>{
           {"HTTPS://Partner.example/in/orders", -1, true, "Partner.example", 443, "/in/orders"},
           {"http://partner.example:8081/p?x=1", -1, false, "partner.example", 8081, "/p?x=1"},
           {"http://partner.example/p", 8080, false, "partner.example", 8080, "/p"},
           {"hTTp://partner.example/p", 0, false, "partner.example", 80, "/p"}}) {
    SCOPED_TRACE(c.address);
    const size_t before = transfer_->posts().size();
    EXPECT_EQ(Execute([&] {
                auto r = Method(ESendMethodProtocol::Http, c.address);
                r.lPort = c.port;
                return r;
              }())
                  .number(),
              0);
    ASSERT_EQ(transfer_->posts().size(), before + 1);
    const net::HttpPost post = transfer_->posts().back();
    EXPECT_EQ(post.secure, c.secure);
    EXPECT_EQ(post.host, c.host);
    EXPECT_EQ(post.port, c.expected_port);
    EXPECT_EQ(post.page, c.page);
  }
  for (auto [address, label] :
       {std::pair<std::string, std::string>{"http://partner.example", "does not name a page"},
        {"ftp://partner.example/x", "is not a valid HTTP address"},
        {"http://partner.example:x1/p", "could not be read"}}) {
    SCOPED_TRACE(address);
    const size_t before = transfer_->posts().size();
    EXPECT_EQ(Execute(Method(ESendMethodProtocol::Http, address)).number(),
              ErrNumber(EnumerationErrors::CannotExecuteSendMethod));
    EXPECT_EQ(transfer_->posts().size(), before);
    EXPECT_TRUE(Contains(LastError(), label)) << LastError();
  }
}

TEST_P(PushTransportsTest, HttpFormBodyEncodesValuesAndKeepsThePasswordOutOfErrors) {
  auto record = Method(ESendMethodProtocol::Http, "http://partner.example/post");
  record.sUser = "acme=1";
  record.sPassword = "pa ss=w&rd";
  record.lProxyPort = 3128;
  record.sProxy = "proxy.example";
  EXPECT_EQ(Execute(record).number(), 0);
  const net::HttpPost post = transfer_->posts().back();
  EXPECT_EQ(post.body,
            "xml=%3CORDER%3E%3CFLAG%3Enormal%3C%2FFLAG%3E%3CITEM%3E%C3%BC%3C%2FITEM%3E%"
            "3C%2FORDER%3E&USER=acme%3D1&PASSWORD=pa%20ss%3Dw%26rd&DocID=" +
                std::to_string(doc_));
  EXPECT_EQ(post.content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(post.proxy.host, "proxy.example");
  EXPECT_EQ(post.proxy.port, 3128);
  for (auto stage :
       {net::TransferStage::kConnect, net::TransferStage::kSend, net::TransferStage::kReceive}) {
    transfer_->FailAt(stage);
    EXPECT_EQ(Execute(record).number(), ErrNumber(EnumerationErrors::CannotExecuteSendMethod));
  }
  record.sAddress = "http://bob:pa ss=w&rd@partner.example/post";
  EXPECT_NE(Execute(record).number(), 0);
  EXPECT_TRUE(Contains(LastError(), "'http://bob:***@partner.example/post'")) << LastError();
  for (const auto& error : Errors(doc_)) {
    EXPECT_FALSE(Contains(error.description + error.replacements, "pa ss")) << error.description;
  }
  const auto errors = Errors(doc_);
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_TRUE(Contains(errors[0].description, "Could not connect to the web server"))
      << errors[0].description;
  EXPECT_TRUE(Contains(errors[1].description, "could not be posted to the page '/post'"))
      << errors[1].description;
  EXPECT_TRUE(Contains(errors[2].description, "The reply of the page '/post'"))
      << errors[2].description;
}

TEST_P(PushTransportsTest, HttpPartnerRepliesDecideTheOutcome) {
  std::string http;
  std::string https;
  std::string ca;
  VELMORA_REQUIRE_PEER(http, "VELMORA_TEST_HTTP_URL");
  VELMORA_REQUIRE_PEER(https, "VELMORA_TEST_HTTPS_URL");
  VELMORA_REQUIRE_PEER(ca, "VELMORA_TEST_HTTPS_CA");
  UseRealTransfers();
  WriteSiteConfiguration("<key name=\"CAFile\">" + ca +
                         "</key><key name=\"TimeoutSeconds\">2</key>"
                         "<key name=\"MaxReplyBytes\">100000</key>");
  const std::vector<std::string> pages = {
      http + "/ok/p",        http + "/xml-ok/p",  https + "/ok/p",       http + "/fail/p",
      http + "/xml-error/p", http + "/slow/5000", http + "/large/500000"};
  for (const std::string& page : pages) {
    AddSendMethod(20, Method(ESendMethodProtocol::Http, page));
  }
  const int32_t doc = AddOrder();
  push_.PushDocumentToReceivers(doc, "ORDERS");
  const auto history = History(doc);
  ASSERT_EQ(history.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(history[i].status, i < 3 ? 1 : 0)
        << pages[i] << (history[i].publication_error != 0 ? Errors(doc)[0].description : "");
  }
  const auto errors = Errors(doc);
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0].number, ErrNumber(EnumerationErrors::PushByHTTPError));
  EXPECT_TRUE(Contains(errors[0].description, "Server responded with:500 Internal Server Error"));
  EXPECT_EQ(errors[1].number, 7);
  EXPECT_TRUE(Contains(errors[1].description, "Unknown article 4711"));
  EXPECT_TRUE(Contains(errors[2].description, "The reply of the page '/slow/5000'"));
  EXPECT_TRUE(Contains(errors[3].description, "The reply of the page '/large/500000'"));
  EXPECT_EQ(Status(doc), 5);
}

TEST_P(PushTransportsTest, FtpUploadsIntoTheLoginOrTheNamedDirectory) {
  transfer_->AddDirectory("/in/orders");
  auto record = Method(ESendMethodProtocol::Ftp, "ftp://ftp.example/");
  record.sUser = "bob";
  record.sPassword = "pw-secret";
  record.lPort = 2121;
  EXPECT_EQ(Execute(record).number(), 0);
  record.sAddress = "FTP://ftp.example/in/orders";
  record.nFTPTransferType = ESendMethodFTPTransferType::Binary;
  EXPECT_EQ(Execute(record).number(), 0);
  const auto uploads = transfer_->uploads();
  ASSERT_EQ(uploads.size(), 2u);
  const std::string name = "order_" + std::to_string(doc_) + ".xml";
  EXPECT_EQ(uploads[0].directory, "");
  EXPECT_EQ(uploads[1].directory, "/in/orders");
  EXPECT_EQ(uploads[0].name, name);
  EXPECT_TRUE(uploads[0].ascii);
  EXPECT_FALSE(uploads[1].ascii);
  EXPECT_EQ(uploads[0].port, 2121);
  EXPECT_TRUE(Contains(uploads[0].bytes, "<FLAG>normal</FLAG>"));

  record.nFTPTransferType = static_cast<ESendMethodFTPTransferType>(0);
  const int logins = transfer_->logins();
  EXPECT_EQ(Execute(record).number(), ErrNumber(EnumerationErrors::CannotExecuteSendMethod));
  EXPECT_EQ(transfer_->logins(), logins + 1);
  EXPECT_EQ(Errors(doc_).back().number, ErrNumber(EnumerationErrors::PublishDocumentError));
  EXPECT_TRUE(Contains(LastError(), "The FTP transfer type 0 is not supported."));
  record.sAddress = "ftp://bob:pw-secret@ftp.example/in";
  EXPECT_NE(Execute(record).number(), 0);
  for (const auto& error : Errors(doc_)) {
    EXPECT_FALSE(Contains(error.description + error.replacements, "pw-secret"));
  }
  EXPECT_EQ(transfer_->uploads().size(), 2u);
}

TEST_P(PushTransportsTest, FtpAttachmentsTravelBinaryUnderTheDocumentId) {
  doc_ = AddOrder();
  AddAttachment(doc_, "scan.pdf", std::string("%PDF\0\r\n", 7));
  auto record = Method(ESendMethodProtocol::Ftp, "ftp://ftp.example/");
  EXPECT_EQ(Execute(record, true).number(), 0) << LastError();
  const auto uploads = transfer_->uploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[1].name, std::to_string(doc_) + "_scan.pdf");
  EXPECT_FALSE(uploads[1].ascii);
  EXPECT_EQ(uploads[1].bytes, std::string("%PDF\0\r\n", 7));
  Exec("INSERT INTO ATTACHMENT (DOCUMENTID, ATTACHMENTFILENAME) VALUES (" + std::to_string(doc_) +
       ", '../../escape.txt')");
  EXPECT_NE(Execute(record, true).number(), 0);
  EXPECT_EQ(transfer_->uploads().size(), 3u);
}

TEST_P(PushTransportsTest, FtpServerFaultsFailTheSendWithTheirStep) {
  std::string host;
  std::string port;
  std::string user;
  std::string password;
  std::string root;
  VELMORA_REQUIRE_PEER(host, "VELMORA_TEST_FTP_HOST");
  VELMORA_REQUIRE_PEER(port, "VELMORA_TEST_FTP_PORT");
  VELMORA_REQUIRE_PEER(user, "VELMORA_TEST_FTP_USER");
  VELMORA_REQUIRE_PEER(password, "VELMORA_TEST_FTP_PASSWORD");
  VELMORA_REQUIRE_PEER(root, "VELMORA_TEST_FTP_ROOT");
  UseRealTransfers();
  auto record = Method(ESendMethodProtocol::Ftp, "ftp://" + host + "/in/orders");
  record.sUser = user;
  record.sPassword = password;
  record.lPort = std::stoi(port);
  record.sFileName = "peer-" + std::to_string(GetParam() == db::Engine::kSqlite);
  EXPECT_EQ(Execute(record).number(), 0) << LastError();
  EXPECT_TRUE(Contains(
      ReadText(root + "/in/orders/" + record.sFileName + "_" + std::to_string(doc_) + ".xml"),
      "<FLAG>normal</FLAG>"));
  struct Case {
    std::string address;
    std::string password;
    std::string step;
  };
  for (const Case& c : {Case{"ftp://" + host + "/in/orders", "wrong", "Could not connect"},
                        Case{"ftp://" + host + "/missing", password, "could not be opened"},
                        Case{"ftp://" + host + "/readonly", password, "could not be uploaded"}}) {
    SCOPED_TRACE(c.address);
    record.sAddress = c.address;
    record.sPassword = c.password;
    EXPECT_NE(Execute(record).number(), 0);
    EXPECT_TRUE(Contains(LastError(), c.step)) << LastError();
  }
}

TEST_P(PushTransportsTest, FolderWritesIntoLocalAndSharedFoldersWithAttachments) {
  doc_ = AddOrder();
  AddAttachment(doc_, "note.txt", "hello");
  std::filesystem::create_directories(Dir("out"));
  auto record = FolderMethod(Dir("out") + "\\");
  record.nFileFormat = ESendMethodFileFormat::Unicode;
  EXPECT_EQ(Execute(record, true).number(), 0) << LastError();
  const std::string id = std::to_string(doc_);
  const std::string unicode = ReadText(Dir("out/order_" + id + ".xml"));
  EXPECT_EQ(unicode.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(ReadText(Dir("out/" + id + "_note.txt")), "hello");
  EXPECT_EQ(Execute(FolderMethod("\\\\files\\out"), true).number(), 0) << LastError();
  EXPECT_TRUE(Contains(ReadText(Dir("share/order_" + id + ".xml")), "<FLAG>normal</FLAG>"));
  EXPECT_EQ(ReadText(Dir("share/" + id + "_note.txt")), "hello");

  auto escaping = FolderMethod(Dir("out"));
  escaping.sFileName = "sub\\..\\..\\escape";
  escaping.nSuffix = ESendMethodSuffix::None;
  EXPECT_NE(Execute(escaping).number(), 0);
  EXPECT_FALSE(std::filesystem::exists(Dir("escape.xml")));
  std::filesystem::create_directories(Dir("locked"));
  std::filesystem::permissions(
      Dir("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::access(Dir("locked").c_str(), W_OK) != 0) {
    EXPECT_NE(Execute(FolderMethod(Dir("locked"))).number(), 0);
    EXPECT_TRUE(Contains(LastError(), "could not be written")) << LastError();
  }
  std::filesystem::permissions(Dir("locked"), std::filesystem::perms::owner_all);
}

TEST_P(PushTransportsTest, EdiDropsUnderTheMarkerOfItsEncoding) {
  Exec("INSERT INTO EDINETWORK (NETWORKID, TEMPFOLDER) VALUES ('VAN1', " +
       core::SqlText(Dir("edi")) + ")");
  Exec("INSERT INTO EDINETWORK (NETWORKID) VALUES ('EMPTY')");
  auto record = Method(ESendMethodProtocol::EDI, "VAN1");
  record.nFileFormat = ESendMethodFileFormat::Unicode;
  EXPECT_EQ(Execute(record, false, "VAN1", "BATCH").number(), 0) << LastError();
  const std::string merge = Dir("edi/Messages/BATCH");
  EXPECT_TRUE(std::filesystem::exists(merge + "/Unicode"));
  record.nFileFormat = ESendMethodFileFormat::ASCII;
  record.nSuffix = ESendMethodSuffix::None;
  EXPECT_EQ(Execute(record, false, "VAN1", "BATCH").number(), 0) << LastError();
  EXPECT_TRUE(std::filesystem::exists(merge + "/ASCII"));
  EXPECT_FALSE(std::filesystem::exists(merge + "/Unicode"));
  const std::string folder = merge + "/ORDERS/Acme_10/";
  EXPECT_TRUE(std::filesystem::exists(folder + "order_" + std::to_string(doc_) + ".xml"));
  EXPECT_TRUE(Contains(ReadText(folder + "order.xml"), "<FLAG>normal</FLAG>"));
  EXPECT_FALSE(std::filesystem::exists(folder + "~order.xml"));
  EXPECT_NE(Execute(record, false, "EMPTY", "BATCH").number(), 0);
  EXPECT_TRUE(Contains(LastError(), "Temporary folder for EDI Network 'EMPTY' not filled"));
}

TEST_P(PushTransportsTest, PluginsReceiveTheDocumentThroughTheirInterface) {
  testing::WriteFile(
      Home() + "/config/components.xml",
      "<components><component progid='Sample.WordCheck' library='" VELMORA_SAMPLE_PLUGIN
      "' factory='sample_create_word_check'/></components>");
  const std::string log = Dir("plugin.log");
  testing::ScopedEnvironmentVariable plugin_log("VELMORA_SAMPLE_PLUGIN_LOG", log);
  EXPECT_EQ(Execute(Method(ESendMethodProtocol::MethodCall, "Sample.WordCheck")).number(), 0)
      << LastError();
  EXPECT_TRUE(Contains(ReadText(log), "partner=20 document=" + std::to_string(doc_)))
      << ReadText(log);
  EXPECT_EQ(Execute(Method(ESendMethodProtocol::MethodCall, "No.Such.Plugin")).number(),
            ErrNumber(EnumerationErrors::CannotExecuteSendMethod));
  EXPECT_TRUE(Contains(LastError(), "not found or method called with wrong number"));
  EXPECT_EQ(Execute(Method(ESendMethodProtocol::MethodCall, "")).number(),
            ErrNumber(EnumerationErrors::CannotExecuteSendMethod));
  EXPECT_EQ(Errors(doc_).back().number, ErrNumber(EnumerationErrors::PublishDocumentError));
}

VELMORA_INSTANTIATE_DB_ENGINE_TESTS(PushTransportsTest);

TEST_P(PushTransportsTest, MailAndFaxCarryTheDocumentAsAFileFromItsSender) {
  auto mail = std::make_shared<testing::FakeMailTransport>();
  core::Env env = core::CurrentEnv();
  env.mail = mail;
  core::ScopedEnv with_mail(env);
  struct Case {
    ESendMethodProtocol protocol;
    std::string address;
    std::string to;
  };
  for (const Case& c :
       {Case{ESendMethodProtocol::Email, "orders@partner.example", "orders@partner.example"},
        Case{ESendMethodProtocol::Fax, "0301234", "0301234@fax.localhost"}}) {
    SCOPED_TRACE(c.to);
    doc_ = 0;
    const Error raised = Execute(Method(c.protocol, c.address));
    EXPECT_EQ(raised.number(), 0) << raised.description();
    const std::vector<mail::Message> all = mail->Sent();
    ASSERT_FALSE(all.empty());
    const mail::Message& sent = all.back();
    EXPECT_EQ(sent.to, c.to);
    EXPECT_EQ(sent.from, "sam@example.com");
    EXPECT_TRUE(Contains(sent.subject, std::to_string(doc_))) << sent.subject;
    ASSERT_EQ(sent.attachments.size(), 1u);
    EXPECT_TRUE(Contains(sent.attachments[0].name, std::to_string(doc_) + ".xml"))
        << sent.attachments[0].name;
    EXPECT_TRUE(Contains(sent.attachments[0].content, "FLAG")) << sent.attachments[0].content;
  }
  mail->FailNext(1);
  doc_ = 0;
  const Error failed = Execute(Method(ESendMethodProtocol::Email, "orders@partner.example"));
  EXPECT_NE(failed.number(), 0) << "a refused mail fails the send";
  EXPECT_TRUE(Contains(LastError(), "The relay is down.")) << LastError();
  ASSERT_FALSE(History(doc_).empty());
  EXPECT_EQ(History(doc_).back().status, 0) << "a mail the relay refused is not sent";

  TSendMethodProperties older = Method(ESendMethodProtocol::Email, "old@partner.example");
  push_.SendByEmail(doc_, Variant(std::string("<ORDER/>")), older);
  EXPECT_EQ(mail->Sent().back().to, "old@partner.example");
  EXPECT_TRUE(Logged("This function is not supported any more, use SendByEmail2"));
}

}  // namespace
}  // namespace velmora
