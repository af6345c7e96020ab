#include "core/library/MbTilesArchive.h"

#include "core/library/DatabaseError.h"
#include "core/library/SqliteDatabase.h"

#include <QDir>
#include <QFileInfo>

namespace trevano {

namespace {

QString cannotRead(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot read the map tiles file %1: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

// The library's own messages speak of the library; an archive's failure is told in its
// own words.
QString reasonFor(const DatabaseError& error) {
    if (error.problem() == DatabaseProblem::Damaged)
        return QStringLiteral("it is damaged or not an MBTiles file");
    return error.message();
}

bool hasTableOrView(SqliteDatabase& database, const QString& name) {
    SqliteStatement statement = database.prepare(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name) = lower(?);"));
    statement.bind(1, name);
    return statement.step() && statement.integer(0) > 0;
}

} // namespace

MbTilesArchive::MbTilesArchive(const QString& path, std::unique_ptr<SqliteDatabase> database)
    : path_(path)
    , database_(std::move(database)) {}

MbTilesArchive::~MbTilesArchive() = default;

MbTilesArchive::OpenResult MbTilesArchive::open(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {nullptr, cannotRead(path, QStringLiteral("no such file"))};
    if (!info.isFile())
        return {nullptr, cannotRead(path, QStringLiteral("it is not a regular file"))};
    try {
        auto database = std::make_unique<SqliteDatabase>(path, OpenMode::ReadOnly);
        // SQLite reads the header only at the first statement: a file that is not a
        // database fails here.
        if (!hasTableOrView(*database, QStringLiteral("tiles")))
            return {nullptr, cannotRead(path, QStringLiteral("it is not an MBTiles file (no tiles table)"))};
        // The columns the look-up needs must be there, so a table of another shape is told
        // apart now rather than at every tile.
        try {
            database->prepare(
                QStringLiteral("SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles LIMIT 0;"));
        } catch (const DatabaseError&) {
            return {nullptr,
                    cannotRead(path, QStringLiteral("it is not an MBTiles file (its tiles table lacks "
                                                    "zoom_level, tile_column, tile_row or tile_data)"))};
        }
        return {std::unique_ptr<MbTilesArchive>(new MbTilesArchive(path, std::move(database))), {}};
    } catch (const DatabaseError& error) {
        return {nullptr, cannotRead(path, reasonFor(error))};
    }
}

std::optional<QByteArray> MbTilesArchive::tileBytes(int zoom, int x, int y) const {
    if (zoom < 0 || zoom > 30)
        return std::nullopt;
    const qint64 tiles_per_side = qint64(1) << zoom;
    if (x < 0 || y < 0 || x >= tiles_per_side || y >= tiles_per_side)
        return std::nullopt;
    const qint64 tms_row = tiles_per_side - 1 - y;
    try {
        SqliteStatement statement = database_->prepare(
            QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND "
                           "tile_row = ? LIMIT 1;"));
        statement.bindAll({std::int64_t(zoom), std::int64_t(x), std::int64_t(tms_row)});
        if (!statement.step())
            return std::nullopt;
        const qsizetype size_bytes = statement.byteCount(0);
        if (size_bytes <= 0 || size_bytes > kMaxTileBytes)
            return std::nullopt;
        return statement.blob(0);
    } catch (const DatabaseError& error) {
        last_error_ = cannotRead(path_, reasonFor(error));
        return std::nullopt;
    }
}

QString MbTilesArchive::metadata(const QString& name) const {
    try {
        if (!hasTableOrView(*database_, QStringLiteral("metadata")))
            return {};
        SqliteStatement statement =
            database_->prepare(QStringLiteral("SELECT value FROM metadata WHERE name = ? LIMIT 1;"));
        statement.bind(1, name);
        return statement.step() ? statement.text(0) : QString();
    } catch (const DatabaseError& error) {
        last_error_ = cannotRead(path_, reasonFor(error));
        return {};
    }
}

} // namespace trevano
