#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace trevano {

// A file kept beside a recording with the same name and another extension, such as the
// GPS log some cameras and phone apps write next to each video. Only regular files are
// read: a FIFO named like a log would block a read until a writer came.
class SideCarFile {
public:
    // A log larger than this is not one a camera wrote beside a recording of minutes.
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

    // The first file beside recording_path with its stem and one of the extensions (given
    // in lower case; the upper-case and capitalised spellings are looked for too), in the
    // order given; empty when there is none. Nothing is opened here.
    static QString find(const QString& recording_path, const QStringList& extensions);

    // The first max_bytes bytes of a side-car file (all of it by default); empty when it is
    // not a regular file, cannot be read or is larger than kMaxBytes.
    static std::optional<QByteArray> read(const QString& path, qint64 max_bytes = kMaxBytes);

    // find() then read(): the side-car's first max_bytes bytes; empty when there is none
    // beside the recording or it does not read.
    static std::optional<QByteArray> readBeside(const QString& recording_path, const QStringList& extensions,
                                                qint64 max_bytes = kMaxBytes);
};

} // namespace trevano
