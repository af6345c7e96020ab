#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace trevano {

class SqliteDatabase;

// A map tiles archive in the MBTiles layout: an SQLite file with a table (or view)
// tiles(zoom_level, tile_column, tile_row, tile_data) and a metadata(name, value) table.
// Rows count from the south (TMS), so the slippy-map row y is stored as 2^z - 1 - y.
// The file is opened read-only and never changed; every value is bound. This class hands
// out the stored bytes; pictures are decoded by the map's drawing layer.
class MbTilesArchive {
public:
    struct OpenResult {
        std::unique_ptr<MbTilesArchive> archive; // null when the file cannot be read
        QString error;                           // names the file and the reason
    };

    // A missing file, a file that is not SQLite or an SQLite file without the tiles table
    // gives a null archive and a sentence saying why.
    static OpenResult open(const QString& path);

    ~MbTilesArchive();
    MbTilesArchive(const MbTilesArchive&) = delete;
    MbTilesArchive& operator=(const MbTilesArchive&) = delete;

    QString path() const { return path_; }

    // The stored bytes of the tile at slippy-map (zoom, x, y); nothing when the archive
    // has no such tile, the numbers lie outside the zoom's grid, or the stored value is
    // not a picture's bytes. A read failure (the file damaged after opening) is nothing
    // as well, and lastError() says why.
    std::optional<QByteArray> tileBytes(int zoom, int x, int y) const;

    // metadata's value for a name ("name", "format", "attribution", "minzoom", ...);
    // empty when the archive does not say.
    QString metadata(const QString& name) const;
    QString attribution() const { return metadata(QStringLiteral("attribution")); }
    QString format() const { return metadata(QStringLiteral("format")); }

    QString lastError() const { return last_error_; }

    // A stored tile larger than this is not a map tile (256 px pictures are a few tens of
    // kilobytes); it is not copied out.
    static constexpr qsizetype kMaxTileBytes = 8 * 1024 * 1024;

private:
    MbTilesArchive(const QString& path, std::unique_ptr<SqliteDatabase> database);

    QString path_;
    std::unique_ptr<SqliteDatabase> database_;
    mutable QString last_error_;
};

} // namespace trevano
