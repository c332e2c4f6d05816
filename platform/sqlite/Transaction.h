#pragma once

#include "platform/sqlite/Connection.h"

namespace korvell::platform::sqlite {

/// A write transaction that rolls back unless committed. Outermost: "BEGIN IMMEDIATE", so the
/// write lock is taken up front and readers inside it see a stable database. Opened inside
/// another transaction it becomes a savepoint, so an update can run alone or inside a larger
/// synchronisation on the same connection.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& connection_; // not owned
    bool nested_ = false;
    bool open_ = true;
};

} // namespace korvell::platform::sqlite
