#include "platform/mail/mailbox.h"

#include "velmora/base/error.h"

namespace velmora::mail {
namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsImap(const std::string& address) {
  return StartsWith(address, "imap://") || StartsWith(address, "imaps://");
}

}  // namespace

std::unique_ptr<Mailbox> OpenMailbox(const std::string& address, const MailboxSettings& settings) {
  if (settings.connect_timeout_seconds < 1 || settings.stall_timeout_seconds < 1) {
    throw Error(kErrMailboxFailed, "Velmora.Mailbox",
                "Mailbox time-outs must be at least one second.");
  }
  if (StartsWith(address, "maildir:") && address.size() > 8) {
    return NewMaildirMailbox(address.substr(8), settings);
  }
  if (IsImap(address)) {
    return NewImapMailbox(address, settings);
  }
  throw Error(kErrMailboxFailed, "Velmora.Mailbox",
              "'" + RedactedMailboxAddress(address) +
                  "' is not a mailbox address (maildir:<folder>, imap://user:password@host:port/"
                  "INBOX or imaps://...).");
}

std::string RedactedMailboxAddress(const std::string& address) {
  const size_t scheme_end = address.find("://");
  if (scheme_end == std::string::npos) {
    return address;
  }
  const size_t authority = scheme_end + 3;
  const size_t at = address.rfind('@', address.find('/', authority));
  const size_t colon = address.find(':', authority);
  if (at == std::string::npos || at < authority || colon == std::string::npos || colon > at) {
    return address;
  }
  return address.substr(0, colon) + address.substr(at);
}

}  // namespace velmora::mail
