#pragma once

namespace trevano {

class SqliteDatabase;

// Begins on construction; rolled back on destruction unless committed. Beginning while a
// transaction is already open is an error (DatabaseError).
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& database);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    SqliteDatabase& database_;
    bool open_ = false;
};

} // namespace trevano
