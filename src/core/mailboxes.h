#pragma once

#include <memory>
#include <string>

#include "platform/mail/mailbox.h"

// The import mailboxes of an installation: section "MAILBOXES" of the site configuration of
// its home, one key per mailbox, named "<user>@<server>", whose value is a mailbox address of
// mail::OpenMailbox ("imap://user:password@host:port/INBOX", "imaps://...", or
// "maildir:<folder>", a relative folder taken relative to the home). Key "CAFile" names PEM
// certificates of a private authority trusted for IMAP over TLS (relative to the home).
namespace velmora::core {

// The address configured for `mailbox` ("<user>@<server>") in `home` (the installation home
// when empty); without a key "maildir:<home>/mailboxes/<mailbox>". Raises an Error naming the
// file when the site configuration cannot be read, and mail::kErrMailboxFailed for a mailbox
// name holding a separator, a control character or a leading ".".
std::string MailboxAddress(const std::string& home, const std::string& mailbox);

// Opens the mailbox MailboxAddress names, with the default limits and the configured CAFile. The
// default Maildir folder (with new/, cur/ and tmp/) is created when missing, so that a fresh home
// has an empty inbox for every mailbox.
std::unique_ptr<mail::Mailbox> OpenSiteMailbox(const std::string& home, const std::string& mailbox);

}  // namespace velmora::core
