#include "platform/db/connection_string.h"

#include <cctype>
#include <optional>
#include <string>
#include <system_error>

#include "platform/db/errors.h"
#include "velmora/base/text.h"

namespace velmora::db {
namespace {

constexpr std::string_view kSqlitePrefix = "sqlite:";
constexpr std::string_view kPostgresqlPrefix = "postgresql://";
constexpr std::string_view kPostgresPrefix = "postgres://";

std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int high = text::HexDigitValue(s[i + 1]);
      int low = text::HexDigitValue(s[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// The password of "scheme://user:password@host/..." or of a "password=" query parameter.
std::string UriPassword(std::string_view uri, size_t authority_start) {
  std::string_view rest = uri.substr(authority_start);
  size_t authority_end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authority_end);
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view user_info = authority.substr(0, at);
    size_t colon = user_info.find(':');
    if (colon != std::string_view::npos) {
      return PercentDecode(user_info.substr(colon + 1));
    }
  }
  size_t query = uri.find('?');
  if (query != std::string_view::npos) {
    for (const std::string& pair : text::Split(uri.substr(query + 1), "&")) {
      if (text::IStartsWith(pair, "password=")) {
        return PercentDecode(std::string_view(pair).substr(9));
      }
    }
  }
  return {};
}

// The scheme for a message: the letters before the first ':' when they look like one.
std::string SchemeForMessage(std::string_view connection_string) {
  size_t colon = connection_string.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 32) {
    return {};
  }
  for (char c : connection_string.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return {};
    }
  }
  return std::string(connection_string.substr(0, colon));
}

ConnectionTarget ParseSqlite(std::string_view path_text, const std::filesystem::path& base) {
  if (text::TrimView(path_text).empty()) {
    RaiseDbError(kErrDbConnectionString, "The SQLite connection string names no database file");
  }
  std::filesystem::path path(path_text);
  if (path.is_relative()) {
    if (base.empty()) {
      std::error_code error;
      std::filesystem::path current = std::filesystem::current_path(error);
      if (error) {
        RaiseDbError(kErrDbConnectionString,
                     "Cannot resolve the relative SQLite path: " + error.message());
      }
      path = current / path;
    } else {
      path = std::filesystem::absolute(base) / path;
    }
  }
  ConnectionTarget target;
  target.engine = Engine::kSqlite;
  target.location = path.lexically_normal().string();
  target.pool_key = std::string(kSqlitePrefix) + target.location;
  return target;
}

// Whether the parse of `target` from `connection_string` is the same wherever the process
// stands: every PostgreSQL URI, and a SQLite path that is absolute or below an absolute base.
bool ParsedTheSameAnywhere(const ConnectionTarget& target, std::string_view connection_string,
                           const std::filesystem::path& base_folder) {
  if (target.engine != Engine::kSqlite) {
    return true;
  }
  const std::string_view path = text::TrimView(connection_string).substr(kSqlitePrefix.size());
  return std::filesystem::path(path).is_absolute() || base_folder.is_absolute();
}

ConnectionTarget Parse(std::string_view connection_string,
                       const std::filesystem::path& base_folder) {
  std::string_view trimmed = text::TrimView(connection_string);
  if (trimmed.empty()) {
    RaiseDbError(kErrDbConnectionString, "The database connection string is empty");
  }
  if (text::IStartsWith(trimmed, kSqlitePrefix)) {
    return ParseSqlite(trimmed.substr(kSqlitePrefix.size()), base_folder);
  }
  size_t prefix = 0;
  if (text::IStartsWith(trimmed, kPostgresqlPrefix)) {
    prefix = kPostgresqlPrefix.size();
  } else if (text::IStartsWith(trimmed, kPostgresPrefix)) {
    prefix = kPostgresPrefix.size();
  }
  if (prefix != 0) {
    ConnectionTarget target;
    target.engine = Engine::kPostgresql;
    // libpq knows the scheme in lower case only.
    target.location =
        std::string(prefix == kPostgresqlPrefix.size() ? kPostgresqlPrefix : kPostgresPrefix) +
        std::string(trimmed.substr(prefix));
    target.pool_key = target.location;
    target.password = UriPassword(trimmed, prefix);
    return target;
  }
  std::string scheme = SchemeForMessage(trimmed);
  if (scheme.empty()) {
    RaiseDbError(kErrDbConnectionString,
                 "The database connection string names no database engine: expected "
                 "\"sqlite:<path>\" or \"postgresql://...\"");
  }
  RaiseDbError(kErrDbConnectionString,
               "The database connection string has the unsupported scheme \"" + scheme +
                   ":\": expected \"sqlite:<path>\" or \"postgresql://...\"");
}

}  // namespace

// The installation opens its one database for nearly every statement, so the last parse on
// each thread is kept.
ConnectionTarget ParseConnectionString(std::string_view connection_string,
                                       const std::filesystem::path& base_folder) {
  struct Last {
    std::string text;
    std::filesystem::path base;
    ConnectionTarget target;
  };
  thread_local std::optional<Last> last;
  if (last && last->text == connection_string && last->base == base_folder) {
    return last->target;
  }
  ConnectionTarget target = Parse(connection_string, base_folder);
  if (ParsedTheSameAnywhere(target, connection_string, base_folder)) {
    last = Last{std::string(connection_string), base_folder, target};
  }
  return target;
}

std::string ScrubPassword(std::string_view text, std::string_view password) {
  if (password.empty()) {
    return std::string(text);
  }
  return text::ReplaceAll(text, password, "***");
}

}  // namespace velmora::db
