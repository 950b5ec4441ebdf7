#include <curl/curl.h>

#include <cctype>
#include <sstream>

#include "platform/mail/mailbox.h"
#include "platform/net/curl_easy.h"
#include "velmora/base/error.h"

namespace velmora::mail {
namespace {

[[noreturn]] void Raise(const std::string& description) {
  throw Error(kErrMailboxFailed, "Velmora.Mailbox", description);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string PercentDecoded(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// An IMAP URL taken apart: the account, and the URL of the mailbox without it.
struct ImapAddress {
  std::string mailbox_url;  // scheme://host:port/INBOX
  std::string user;
  std::string password;
  bool implicit_tls = false;
};

ImapAddress ParseImapUrl(const std::string& url) {
  ImapAddress address;
  const size_t scheme_end = url.find("://");
  const std::string scheme = url.substr(0, scheme_end);
  address.implicit_tls = scheme == "imaps";
  const size_t authority = scheme_end + 3;
  const size_t path = url.find('/', authority);
  const size_t at = url.rfind('@', path == std::string::npos ? std::string::npos : path);
  std::string host_part = url.substr(authority);
  if (at != std::string::npos && at >= authority) {
    const std::string user_info = url.substr(authority, at - authority);
    const size_t colon = user_info.find(':');
    address.user = PercentDecoded(user_info.substr(0, colon));
    if (colon != std::string::npos) {
      address.password = PercentDecoded(user_info.substr(colon + 1));
    }
    host_part = url.substr(at + 1);
  }
  address.mailbox_url = scheme + "://" + host_part;
  if (path == std::string::npos || url.size() == path + 1) {
    Raise("The IMAP address " + RedactedMailboxAddress(url) +
          " names no mailbox (write imap://user:password@host:port/INBOX).");
  }
  return address;
}

class ImapMailbox : public Mailbox {
 public:
  ImapMailbox(const std::string& url, const MailboxSettings& settings)
      : address_(ParseImapUrl(url)), name_(RedactedMailboxAddress(url)), settings_(settings) {}

  std::vector<std::string> List() override {
    const std::string reply = Perform(address_.mailbox_url, "UID SEARCH ALL");
    std::vector<std::string> ids;
    std::istringstream lines(reply);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string star;
      std::string keyword;
      words >> star >> keyword;
      if (star != "*" || keyword != "SEARCH") {
        continue;
      }
      std::string uid;
      while (words >> uid) {
        ids.push_back(uid);
      }
    }
    return ids;
  }

  std::string Fetch(const std::string& id) override {
    CheckUid(id);
    std::string bytes = Perform(address_.mailbox_url + ";UID=" + id, "");
    if (bytes.empty()) {
      Raise("The message " + id + " of the mailbox " + name_ + " is gone.");
    }
    return bytes;
  }

  void Delete(const std::string& id) override {
    CheckUid(id);
    // The server answers a flagged message with its FETCH line; silence means it is gone.
    const std::string flagged =
        Perform(address_.mailbox_url, "UID STORE " + id + " +FLAGS (\\Deleted)");
    if (flagged.find("FETCH") == std::string::npos) {
      Raise("The message " + id + " of the mailbox " + name_ + " is gone.");
    }
    Perform(address_.mailbox_url, "UID EXPUNGE " + id);
  }

 private:
  void CheckUid(const std::string& id) const {
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
      Raise("'" + id + "' is not a message of the mailbox " + name_ + ".");
    }
  }

  CURL* Handle() {
    if (!curl_) {
      net::TransferLimits limits;
      limits.connect_timeout_ms = settings_.connect_timeout_seconds * 1000;
      // A trickling server is bounded as a whole; a silent one by the stall limit below.
      limits.timeout_ms = 3600L * 1000L;
      limits.ca_file = settings_.ca_file;
      curl_ = net::internal::NewEasy(kErrMailboxFailed, "Velmora.Mailbox", "imap,imaps", limits,
                                     net::Proxy{});
      CURL* handle = curl_.get();
      curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, settings_.stall_timeout_seconds);
      curl_easy_setopt(handle, CURLOPT_USERNAME, address_.user.c_str());
      curl_easy_setopt(handle, CURLOPT_PASSWORD, address_.password.c_str());
      if (!address_.implicit_tls) {
        curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
      }
    }
    return curl_.get();
  }

  // Runs one request (`command` "" fetches the URL) and returns what the server sent back.
  std::string Perform(const std::string& url, const std::string& command) {
    CURL* handle = Handle();
    net::internal::Sink sink;
    sink.limit = settings_.max_message_bytes;
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, command.empty() ? nullptr : command.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &net::internal::WriteToSink);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
    const CURLcode code = curl_easy_perform(handle);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) {
      RaiseFailure(code, net::internal::Reason(code, error_buffer), command, sink);
    }
    return std::move(sink.bytes);
  }

  [[noreturn]] void RaiseFailure(CURLcode code, const std::string& reason,
                                 const std::string& command, const net::internal::Sink& sink) {
    // A connection in an unknown state is not used again.
    curl_.reset();
    if (code == CURLE_LOGIN_DENIED) {
      Raise("The IMAP server of the mailbox " + name_ + " refused the login of user '" +
            address_.user + "'.");
    }
    if (sink.too_large) {
      Raise("A message of the mailbox " + name_ + " is larger than the limit of " +
            std::to_string(settings_.max_message_bytes) + " bytes.");
    }
    if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
        code == CURLE_OPERATION_TIMEDOUT) {
      Raise("The IMAP server of the mailbox " + name_ + " cannot be reached: " + reason);
    }
    Raise("The IMAP request " + (command.empty() ? std::string("FETCH") : command) +
          " failed on the mailbox " + name_ + ": " + reason);
  }

  ImapAddress address_;
  std::string name_;
  MailboxSettings settings_;
  net::internal::CurlPtr curl_;
};

}  // namespace

std::unique_ptr<Mailbox> NewImapMailbox(const std::string& url, const MailboxSettings& settings) {
  return std::make_unique<ImapMailbox>(url, settings);
}

}  // namespace velmora::mail
