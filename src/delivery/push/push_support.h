#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/general.h"
#include "core/guarded.h"
#include "core/transfer_limits.h"
#include "platform/net/transfer_client.h"
#include "velmora/base/enumeration_errors.h"
#include "velmora/base/variant.h"
#include "velmora/delivery/send_method.h"

// What the push operations and the transports share: label texts, the output file name rule,
// the checks of names and addresses, and the transfer limits of the site configuration.
namespace velmora::delivery {

using Replacements = std::initializer_list<std::pair<std::string, std::string>>;

// "Velmora.PushDocUtils." + operation.
std::string PushPath(std::string_view operation);

// The text of label `code` in the default language with `replacements`; database failures
// raise.
std::string Label(const std::string& code, Replacements replacements = {});
// The same for the message of a report: when the label cannot be read, the code and its
// replacements stand in, so that the error being reported stays the one raised.
std::string MessageLabel(const std::string& code, Replacements replacements = {});
// MessageLabel("ZODAR4228") for the document: "Document 12".
std::string DocumentLabel(int32_t doc_id);

// `address` with the password of an account written into it ("scheme://user:password@host")
// replaced by "***"; anything else unchanged.
std::string RedactAddress(const std::string& address);

// GetSendMethodOutputFileName: base + suffix + "." + extension (see the output file name
// rule of the transports). Raises InvalidParamValue when the result is not a plain file name.
std::string SendMethodOutputFileName(int32_t doc_id, const TSendMethodProperties& record);
// Raises InvalidParamValue with `source` unless `name` is one plain file name: no "\" or
// "/", no drive, not "", "." or "..".
void CheckPlainFileName(const std::string& name, const std::string& source);

// The attachments flag of the extension array as read (its second element is "True").
bool AttachmentsFlag(const VariantArray& extension);
// Element `offset` (from the lower bound) of the extension array as text; "" when missing.
std::string ExtensionElement(const VariantArray& extension, int32_t offset);

using core::SiteTransferLimits;

// The transfer client of the environment, or nullptr when none is installed.
net::TransferClient* CurrentTransferClient();

// Runs `body`; an exception leaving it is logged and raised again under `path` with the
// additional information `message()` returns (nullopt for none), as core::Guarded does.
// `message` runs inside the handler and must not raise.
template <class Message, class Body>
decltype(auto) GuardedWithMessage(std::string_view path, Message&& message, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    core::RaiseReported(path, message());
  }
}

}  // namespace velmora::delivery
