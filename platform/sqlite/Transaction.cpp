#include "platform/sqlite/Transaction.h"

namespace korvell::platform::sqlite {

namespace {
constexpr const char* savepoint_name = "korvell_nested";
}

Transaction::Transaction(Connection& connection) : connection_(connection), nested_(connection.in_transaction()) {
    connection_.execute(nested_ ? std::string("SAVEPOINT ") + savepoint_name : "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        if (nested_)
            connection_.execute(std::string("ROLLBACK TO ") + savepoint_name + "; RELEASE " + savepoint_name);
        else if (connection_.in_transaction())
            connection_.execute("ROLLBACK");
    } catch (...) {
        // Rolling back while unwinding must not throw; SQLite undoes an unfinished transaction
        // when the connection closes.
    }
}

void Transaction::commit() {
    connection_.execute(nested_ ? std::string("RELEASE ") + savepoint_name : "COMMIT");
    open_ = false;
}

} // namespace korvell::platform::sqlite
