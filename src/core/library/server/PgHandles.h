#pragma once

#include <libpq-fe.h>

#include <memory>

namespace trevano {

// libpq's handles, owned: a connection is finished and a result cleared on every path out.
struct PgConnectionDeleter {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct PgResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgConnectionPtr = std::unique_ptr<PGconn, PgConnectionDeleter>;
using PgResultPtr = std::unique_ptr<PGresult, PgResultDeleter>;

} // namespace trevano
