#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/base/variant.h"
#include "velmora/db/recordset.h"

namespace velmora::db {

enum class Engine { kSqlite, kPostgresql };

// "SQLite" or "PostgreSQL".
std::string_view EngineName(Engine engine);

// Called with the statement as written and as sent whenever the dialect translator changed a
// statement, so that the caller can trace it.
using TranslationObserver =
    std::function<void(std::string_view original, std::string_view translated)>;

struct OpenOptions {
  // Folder against which a relative "sqlite:" path is resolved (the installation home); when
  // empty, the current directory.
  std::filesystem::path base_folder;
  // Whether a missing SQLite database file is created (its folder must exist).
  bool create_if_missing = false;
  // Statement time-out in seconds; 0 waits without limit. The data-access layer's default.
  int statement_timeout_seconds = 30;
  // Seconds to wait for a PostgreSQL server to accept the connection (unless the connection
  // string sets connect_timeout itself).
  int connect_timeout_seconds = 15;
  // Idle native handles kept for this connection string; 0 disables pooling for it.
  size_t pool_max_idle = 8;
  TranslationObserver on_translate;
};

// A compiled statement with positional parameters written "?" (numbered from 1), run many times
// with different values. Belongs to the connection that prepared it: once that connection is
// closed, Execute() raises kErrDbClosed. Not safe for concurrent use.
class PreparedStatement {
 public:
  PreparedStatement() = default;
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;
  virtual ~PreparedStatement() = default;

  virtual int32_t ParameterCount() const = 0;
  // Sets parameter `index` (1-based) for the next executions; Empty and null bind NULL,
  // booleans 1 or 0, dates their text "YYYY-MM-DD hh:mm:ss". An index out of range raises
  // kErrDbBadArgument; arrays and objects kErrTypeMismatch.
  virtual void Bind(int32_t index, const Variant& value) = 0;
  // Sets every parameter back to NULL.
  virtual void ClearBindings() = 0;
  // Runs the statement with the bound values; returns the number of rows it changed.
  virtual int64_t Execute() = 0;
};

// One open database session, as the library's ported code uses a data-access connection. An
// Object (TypeName "Connection") so that an open connection can travel in a Variant: a
// std::unique_ptr<Connection> converts to an ObjectRef.
//
// Every statement passes through the dialect translator (dialect.h) first. Failures raise
// velmora::Error with the numbers of errors.h. Closing (or destroying) a connection gives its
// native handle back to a pool (see OpenConnection); recordsets that are still attached become
// closed, except client-side ones, which keep their rows but can no longer write back.
//
// Not safe for concurrent use: one thread at a time, together with its recordsets.
class Connection : public Object {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() override = default;

  std::string TypeName() const override { return "Connection"; }

  virtual Engine engine() const = 0;
  virtual bool IsOpen() const = 0;
  // Rolls back an open transaction and gives the handle back. Safe to call more than once.
  virtual void Close() = 0;

  // Runs one statement (several separated by ";" are allowed) and returns the number of rows
  // that the last one inserted, changed or deleted (0 for other statements).
  virtual int64_t Execute(std::string_view sql) = 0;
  // Opens a recordset on a query.
  virtual std::unique_ptr<Recordset> OpenRecordset(std::string_view sql,
                                                   const RecordsetOptions& options) = 0;
  // A forward-only, read-only recordset.
  std::unique_ptr<Recordset> Query(std::string_view sql) { return OpenRecordset(sql, {}); }
  // A forward-only, read-only recordset of a query with positional parameters written "?"
  // (numbered from 1) bound in order to `params`, each as PreparedStatement::Bind binds it: the
  // values never become SQL text. A "?" inside a string literal is not a parameter. Raises
  // kErrDbBadArgument when the query takes another number of parameters, kErrTypeMismatch for
  // an array or object.
  virtual std::unique_ptr<Recordset> Query(std::string_view sql,
                                           const std::vector<Variant>& params) = 0;
  // A client-side read-only recordset that holds every row and is already disconnected.
  std::unique_ptr<Recordset> QueryDisconnected(std::string_view sql);

  virtual std::unique_ptr<PreparedStatement> Prepare(std::string_view sql) = 0;

  // Transactions. Begin() raises kErrDbTransaction inside a transaction; Commit() and
  // Rollback() outside one. On SQLite, Begin() takes the write lock at once (BEGIN IMMEDIATE),
  // waiting for other writers for up to the busy time-out.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // Statement time-out in seconds for the following statements; 0 waits without limit. A
  // statement that runs longer raises kErrDbTimeout.
  virtual void SetStatementTimeout(int seconds) = 0;
  virtual int statement_timeout() const = 0;
};

// Opens a connection: "sqlite:<path>" (relative paths against options.base_folder) or
// "postgresql://user:password@host:port/dbname?..." (also "postgres://", libpq's URI form).
// Anything else raises kErrDbConnectionString naming the scheme; an unreachable database raises
// kErrDbConnect. No message contains the password.
//
// Pooling: opening is cheap because native handles are pooled per connection string (per
// resolved file for SQLite). A handle goes back to the pool when its connection closes only when
// it is healthy and outside a transaction: an open transaction is rolled back first, and a
// handle that cannot be rolled back or has failed is discarded. Each connection string keeps at
// most options.pool_max_idle idle handles, and the pools together at most 64 (the least recently
// used go first). Every connection gets the engine's settings afresh: the statement time-out is
// applied to the handle before each statement. Safe to call from several threads.
std::unique_ptr<Connection> OpenConnection(std::string_view connection_string,
                                           const OpenOptions& options = {});

// Closes the idle handles of one connection string (resolved as OpenConnection would), for
// example before its database is deleted or dropped.
void ClearConnectionPool(std::string_view connection_string, const OpenOptions& options = {});
// Closes every idle handle.
void ClearAllConnectionPools();
// The number of idle handles pooled for a connection string.
size_t IdleConnectionCount(std::string_view connection_string, const OpenOptions& options = {});

}  // namespace velmora::db
