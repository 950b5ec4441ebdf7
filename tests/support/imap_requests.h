#pragma once

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

// Requests to the IMAP peer of scripts/test, made with libcurl, to prepare and fill mailboxes.
namespace velmora::testing {

// Runs the IMAP command `request` on the mailbox of `url` ("imap://user:password@host:port/BOX")
// or, when `message` is not empty, appends `message` to that mailbox. Returns "" when the server
// accepted it, else libcurl's reason.
inline std::string ImapRequest(const std::string& url, const std::string& request,
                               const std::string& message = "") {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    return "no libcurl handle";
  }
  std::string_view rest = message;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  if (message.empty()) {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.c_str());
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });
  } else {
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    curl_easy_setopt(curl, CURLOPT_READDATA, &rest);
    curl_easy_setopt(
        curl, CURLOPT_READFUNCTION, +[](char* buffer, size_t size, size_t count, void* data) {
          auto* left = static_cast<std::string_view*>(data);
          const size_t n = std::min(size * count, left->size());
          std::memcpy(buffer, left->data(), n);
          left->remove_prefix(n);
          return n;
        });
  }
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return code == CURLE_OK ? "" : curl_easy_strerror(code);
}

}  // namespace velmora::testing
