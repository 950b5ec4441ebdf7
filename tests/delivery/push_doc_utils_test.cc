#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "automation/call_service.h"
#include "automation/registration.h"
#include "delivery/push/push_support.h"
#include "delivery/push_fixture.h"
#include "support/expectations.h"
#include "velmora/base/enumeration_errors.h"

namespace velmora {
namespace {

using testing::Contains;
using testing::RaisedBy;

class PushDocUtilsTest : public testing::PushTest {};

TEST_P(PushDocUtilsTest, PushesOnlyTheSendMethodsOfTheSelectedRuleWithAutoPush) {
  const int32_t express = AddFlagRule("express");
  AddSendMethod(20, FolderMethod(Dir("a")));
  AddSendMethod(20, FolderMethod(Dir("b")));
  const int32_t by_rule = AddSendMethod(20, FolderMethod(Dir("c")), express);
  TSendMethodProperties manual_only = FolderMethod(Dir("d"));
  manual_only.bAutoPush = false;
  const int32_t on_demand = AddSendMethod(30, manual_only);
  const int32_t automatic = AddSendMethod(30, FolderMethod(Dir("e")));
  for (const char* folder : {"a", "b", "c", "d", "e"}) {
    std::filesystem::create_directories(Dir(folder));
  }
  const int32_t doc = AddOrder("express");
  const std::string file = "order_" + std::to_string(doc) + ".xml";

  push_.PushDocumentToReceivers(doc, "ORDERS");

  EXPECT_TRUE(std::filesystem::exists(Dir("c/" + file)));
  EXPECT_TRUE(std::filesystem::exists(Dir("e/" + file)));
  for (const char* folder : {"a", "b", "d"}) {
    EXPECT_FALSE(std::filesystem::exists(Dir(std::string(folder) + "/" + file))) << folder;
  }
  const auto history = History(doc);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].send_method, by_rule);
  EXPECT_EQ(history[0].rule, express);
  EXPECT_EQ(history[1].send_method, automatic);
  EXPECT_EQ(history[1].rule, -1);
  EXPECT_EQ(Status(doc), 5);
  EXPECT_TRUE(Errors(doc).empty());

  EXPECT_TRUE(push_.PushDocumentToReceiver(30, doc, "ORDERS"));
  EXPECT_TRUE(std::filesystem::exists(Dir("d/" + file)));
  ASSERT_EQ(History(doc).size(), 4u);
  EXPECT_EQ(History(doc)[2].send_method, on_demand);
  EXPECT_FALSE(push_.PushDocumentToReceiver(20, AddOrder("normal"), "NOTYPE"));
}

TEST_P(PushDocUtilsTest, EveryFailureIsOneNotSentRowAndErrorAndTheDocumentIsStillSent) {
  const int32_t manual = AddSendMethod(20, Method(ESendMethodProtocol::ManualDownload, "x"));
  const int32_t unmapped = AddSendMethod(20, FolderMethod("\\\\nowhere\\out"));
  const int32_t missing_folder = AddSendMethod(30, FolderMethod(Dir("not/there")));
  const int32_t doc = AddOrder();
  const int32_t untouched = AddOrder();
  Exec("DELETE FROM PUBLICATION WHERE DOCUMENTID = " + std::to_string(untouched));

  push_.PushDocumentToReceivers(doc, "ORDERS");
  push_.PushDocumentToReceivers(untouched, "ORDERS");

  const auto history = History(doc);
  const auto errors = Errors(doc);
  ASSERT_EQ(history.size(), 3u);
  ASSERT_EQ(errors.size(), 3u);
  const std::vector<int32_t> order{manual, unmapped, missing_folder};
  for (size_t i = 0; i < history.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(history[i].send_method, order[i]);
    EXPECT_EQ(history[i].status, 0);
    EXPECT_EQ(history[i].publication_error, errors[i].id);
    EXPECT_EQ(errors[i].label, "ZODAR0883");
    EXPECT_EQ(errors[i].source, "Velmora.PushDocUtils.PushDocumentToReceivers");
    EXPECT_TRUE(Contains(errors[i].description, "\r\nSend method ID: " + std::to_string(order[i])));
    EXPECT_TRUE(Contains(errors[i].replacements, "[%BUSINESSPARTNER%]"));
  }
  EXPECT_EQ(errors[0].number, ErrNumber(EnumerationErrors::SendMethodProtocolNotSupported));
  EXPECT_TRUE(Contains(errors[0].description, "The send method protocol 70 is not supported."));
  EXPECT_TRUE(Contains(errors[1].description, "nowhere"));
  EXPECT_EQ(Status(doc), 5);
  EXPECT_EQ(Status(untouched), 1);
  EXPECT_TRUE(History(untouched).empty());
  const Error raised =
      RaisedBy([&] { push_.PushDocumentToReceiversWithErrorRaise(doc, "ORDERS"); });
  EXPECT_EQ(raised.number(), ErrNumber(EnumerationErrors::PushDocumentError));
  EXPECT_TRUE(Contains(raised.description(), "could not be delivered to all its receivers"));
  push_.PushDocumentToReceiversWithErrorRaise(untouched, "ORDERS");
}

TEST_P(PushDocUtilsTest, AnUnauthorisedSenderPushesNothing) {
  AddSendMethod(20, FolderMethod(Dir("a")));
  Exec("DELETE FROM SENDERLIST");
  const int32_t doc = AddOrder();
  push_.PushDocumentToReceivers(doc, "ORDERS");
  const auto errors = Errors(doc);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].label, "ZODAR0875");
  EXPECT_EQ(errors[0].description,
            "User 'sam' is not authorised to publish documents of type 'Orders'.");
  EXPECT_TRUE(History(doc).empty());
  EXPECT_EQ(Status(doc), 1);
}

TEST_P(PushDocUtilsTest, OnlyTheSenderRepushesAndTheOldErrorIsClosed) {
  const int32_t method = AddSendMethod(20, FolderMethod(Dir("later")));
  const int32_t doc = AddOrder();
  push_.PushDocumentToReceivers(doc, "ORDERS");
  const int32_t error = Errors(doc).at(0).id;
  EXPECT_EQ(push_.GetSendMethodIDByPublicationErrorID(error), method);
  std::filesystem::create_directories(Dir("later"));

  const Error refused = RaisedBy([&] { push_.RepushDocumentFromErrorBox("rita", doc, error); });
  EXPECT_EQ(refused.number(), ErrNumber(EnumerationErrors::PushDocumentError));
  EXPECT_EQ(RaisedBy([&] { push_.RepushDocumentFromErrorBox("sam", doc + 1, error); }).number(),
            ErrNumber(EnumerationErrors::PushDocumentError));
  EXPECT_EQ(History(doc).size(), 1u);

  push_.RepushDocumentFromErrorBox("SAM", doc, error);
  const auto history = History(doc);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[1].status, 1);
  EXPECT_EQ(history[1].rule, 0);
  EXPECT_EQ(Errors(doc).at(0).closed & 1, 1);
  EXPECT_TRUE(std::filesystem::exists(Dir("later/order_" + std::to_string(doc) + ".xml")));
}

TEST_P(PushDocUtilsTest, AFailedExecutionRaisesCannotExecuteAndRecordsIt) {
  const int32_t method = AddSendMethod(20, FolderMethod(Dir("gone")));
  const int32_t doc = AddOrder();
  const Error error = RaisedBy([&] { push_.ExecuteSendMethod(20, doc, method, 3, "", 0); });
  EXPECT_EQ(error.number(), ErrNumber(EnumerationErrors::CannotExecuteSendMethod));
  EXPECT_TRUE(push_.ErrorIsExecSendMethodError(Variant(error.number())));
  EXPECT_TRUE(Contains(error.description(), "Velmora.PushDocUtils.ExecuteSendMethod"));
  const auto errors = Errors(doc);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].number, ErrNumber(EnumerationErrors::PublishDocumentError));
  EXPECT_EQ(History(doc).at(0).rule, 3);
}

TEST_P(PushDocUtilsTest, LookUpsAnswerZeroForUnknownErrors) {
  int32_t partner = 9;
  int32_t method = 9;
  int32_t document = 9;
  std::string sender = "x";
  push_.GetSendMethodInfoViaPublicationError(4711, partner, method, document, sender);
  EXPECT_EQ(std::vector<int32_t>({partner, method, document}), std::vector<int32_t>({0, 0, 0}));
  EXPECT_EQ(sender, "0");
  EXPECT_EQ(push_.GetSendMethodIDByPublicationErrorID(4711), 0);
  for (auto [number, expected] :
       {std::pair{-2147220952LL, true}, {-2147220981LL, false}, {0LL, false}}) {
    EXPECT_EQ(push_.ErrorIsExecSendMethodError(Variant(static_cast<int64_t>(number))), expected);
  }
  EXPECT_FALSE(push_.CanPush(20, 0, "ORDERS"));
  AddSendMethod(20, FolderMethod(Dir("a")));
  EXPECT_TRUE(push_.CanPush(20, 0, "ORDERS"));
}

TEST_P(PushDocUtilsTest, AutomationLayerReachesPushDocUtils) {
  automation::RegisterAllClasses();
  const auto encoded = automation::CallAndReply("Velmora.PushDocUtils", "URLEncode",
                                                {Variant(std::string("a=b c&ü"))});
  EXPECT_FALSE(encoded.failed);
  EXPECT_TRUE(Contains(encoded.json, "a%3Db%20c%26%C3%BC")) << encoded.json;
  const auto check = automation::CallAndReply("Velmora.PushDocUtils", "ErrorIsExecSendMethodError",
                                              {Variant(int32_t{-2147220952})});
  EXPECT_TRUE(Contains(check.json, "\"result\": true") || Contains(check.json, "\"result\":true"))
      << check.json;
}

TEST_P(PushDocUtilsTest, OutputFileNamesFollowTheRuleAndStayPlain) {
  struct Case {
    std::string file_name;
    ESendMethodSuffix suffix;
    ESendMethodFormat format;
    std::string extension;
    std::string expected;  // "" when refused
  };
  const std::vector<Case> cases = {
      {"orders", ESendMethodSuffix::DocumentID, ESendMethodFormat::XML, "xml", "orders_123.xml"},
      {"", ESendMethodSuffix::DocumentID, ESendMethodFormat::XML, "xml", "123_123.xml"},
      {".hidden", ESendMethodSuffix::None, ESendMethodFormat::XML, "txt", "123.txt"},
      {"book", ESendMethodSuffix::None, ESendMethodFormat::Excel, "xml", "book.xls"},
      {"noext", ESendMethodSuffix::None, ESendMethodFormat::XML, "", "noext."},
      {"sub\\orders", ESendMethodSuffix::None, ESendMethodFormat::XML, "xml", ""},
      {"a/../../b", ESendMethodSuffix::None, ESendMethodFormat::XML, "xml", ""},
      {"orders", ESendMethodSuffix::None, ESendMethodFormat::XML, "x/../../y", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    TSendMethodProperties record;
    record.sFileName = c.file_name;
    record.nSuffix = c.suffix;
    record.nFormat = c.format;
    record.sFileExtension = c.extension;
    if (c.expected.empty()) {
      EXPECT_EQ(RaisedBy([&] { delivery::SendMethodOutputFileName(123, record); }).number(),
                ErrNumber(EnumerationErrors::InvalidParamValue));
    } else {
      EXPECT_EQ(delivery::SendMethodOutputFileName(123, record), c.expected);
    }
  }
  for (auto [address, shown] :
       {std::pair<std::string, std::string>{"ftp://bob:pw@host/in", "ftp://bob:***@host/in"},
        {"ftp://host/in", "ftp://host/in"},
        {"http://a:b:c@h:81/p?x=@", "http://a:***@h:81/p?x=@"},
        {"\\\\srv\\share", "\\\\srv\\share"}}) {
    EXPECT_EQ(delivery::RedactAddress(address), shown);
  }
}

VELMORA_INSTANTIATE_DB_ENGINE_TESTS(PushDocUtilsTest);

}  // namespace
}  // namespace velmora
