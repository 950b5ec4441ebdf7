#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The mailbox adapter: the inbox of one mail account, read and emptied by the mailbox import.
// Messages are named by ids that stay valid while the mailbox object lives (IMAP UIDs, Maildir
// file names); their bytes are the message as received.
namespace velmora::mail {

// A mailbox that cannot be opened, read or changed: an address of an unknown form, a server
// that cannot be reached or refuses the login, a time-out, a message that is gone or larger
// than the limit, a file that cannot be removed.
inline constexpr int32_t kErrMailboxFailed = static_cast<int32_t>(0x80041002u);

// Limits of every mailbox operation. Zero time-outs are not allowed: a dead server must fail
// the operation, never hang the caller.
struct MailboxSettings {
  // Seconds to reach the server (and log in).
  long connect_timeout_seconds = 10;
  // Seconds without any byte moving before an operation fails.
  long stall_timeout_seconds = 60;
  // Larger messages are refused with kErrMailboxFailed and stay in the mailbox.
  size_t max_message_bytes = 100u * 1024u * 1024u;
  // Certificates of trusted authorities (PEM) for imaps and STARTTLS; "" for the system's.
  std::string ca_file;
};

// The inbox of one account. Not safe for concurrent use. Every failure raises a velmora::Error
// kErrMailboxFailed with source "Velmora.Mailbox" and a description that names the mailbox
// (never its password) and the cause.
class Mailbox {
 public:
  virtual ~Mailbox() = default;
  // The ids of the messages in the inbox, oldest first.
  virtual std::vector<std::string> List() = 0;
  // The raw bytes of message `id`.
  virtual std::string Fetch(const std::string& id) = 0;
  // Removes message `id` from the inbox for good; a message that is no longer there raises.
  virtual void Delete(const std::string& id) = 0;
};

// The mailbox `address` names:
//   "maildir:<folder>"  a Maildir folder (new/ and cur/ read; a message is deleted by removing
//                       its file); a folder without new/ and cur/ raises on use
//   "imap://user:password@host:port/INBOX", "imaps://..."  IMAP through libcurl (UID SEARCH
//                       ALL, fetch by UID, UID STORE +FLAGS (\Deleted) then UID EXPUNGE);
//                       imap:// switches to TLS when the server offers it; user and password
//                       may be percent-encoded.
// Connecting waits for the first operation. Raises kErrMailboxFailed for any other form.
std::unique_ptr<Mailbox> OpenMailbox(const std::string& address, const MailboxSettings& settings);

std::unique_ptr<Mailbox> NewMaildirMailbox(const std::string& folder,
                                           const MailboxSettings& settings);
std::unique_ptr<Mailbox> NewImapMailbox(const std::string& url, const MailboxSettings& settings);

// `address` with the password of an IMAP URL left out, for messages and logs.
std::string RedactedMailboxAddress(const std::string& address);

}  // namespace velmora::mail
