#pragma once

// MBTiles files written with SQLite directly, as the programs that make them do: rows
// counted from the south, the credit in the metadata table. Link SQLite::SQLite3.

#include "TilePicture.h"

#include <QList>
#include <QStringList>
#include <QTest>

#include <sqlite3.h>

namespace trevano::test {

struct StoredTile {
    int zoom;
    int column;
    int tms_row;
    QByteArray bytes;
};

// Runs the statements, then stores the tiles; a failure fails the calling test.
inline void writeMbTiles(const QString& path, const QStringList& statements,
                         const QList<StoredTile>& tiles = {}) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    for (const QString& sql : statements)
        QVERIFY2(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK,
                 sqlite3_errmsg(db));
    for (const StoredTile& tile : tiles) {
        sqlite3_stmt* insert = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &insert, nullptr),
                 SQLITE_OK);
        sqlite3_bind_int(insert, 1, tile.zoom);
        sqlite3_bind_int(insert, 2, tile.column);
        sqlite3_bind_int(insert, 3, tile.tms_row);
        sqlite3_bind_blob(insert, 4, tile.bytes.constData(), int(tile.bytes.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    QCOMPARE(sqlite3_close(db), SQLITE_OK);
}

inline const QStringList kMbTilesSchema{
    QStringLiteral("CREATE TABLE metadata (name TEXT, value TEXT)"),
    QStringLiteral(
        "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB)"),
    QStringLiteral("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)"),
    QStringLiteral(
        "INSERT INTO metadata VALUES ('name', 'test area'), ('format', 'png'), "
        "('attribution', '&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> "
        "contributors')"),
};

} // namespace trevano::test
