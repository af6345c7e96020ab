#pragma once

namespace trevano {

class PgConnection;

// BEGIN on construction; ROLLBACK on destruction unless committed. A rollback on a lost
// connection is not an error: the server has already ended the transaction.
class PgTransaction {
public:
    // Later: the transaction's first statement begins it (PgConnection::beginAndExecutePrepared),
    // to spare a round trip.
    enum class Begin { Now, Later };

    explicit PgTransaction(PgConnection& connection, Begin begin = Begin::Now);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;

    void commit();

private:
    PgConnection& connection_;
    bool open_ = false;
};

} // namespace trevano
