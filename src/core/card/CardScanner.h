#pragma once

#include "core/card/CardLayoutRegistry.h"
#include "core/card/CardScanResult.h"

namespace trevano {

// Walks a card's folder and asks the layout rules about every file. It reads names and
// folders only, and the small event descriptions some cars write; it follows no symbolic
// link (a link loop cannot hold it), never opens a pipe or a device, and goes no deeper
// than its depth limit. A folder that cannot be read, a file gone mid-walk or a name of any
// bytes is listed as skipped with the reason.
class CardScanner {
public:
    // Cameras write two or three levels (DCIM/Movie/RO, TeslaCam/SavedClips/<event>); a card
    // copied into a few folders of its own stays well within this.
    static constexpr int kDefaultMaxDepth = 8;

    static inline const QString kUnknownName = QStringLiteral("not a recording name of any known camera");
    static inline const QString kOrphanSideFile = QStringLiteral("a side file of no recording on the card");
    static inline const QString kSymbolicLink = QStringLiteral("a symbolic link, not followed");
    static inline const QString kNotRegular = QStringLiteral("not a regular file (a pipe, device or socket)");
    static inline const QString kUnreadableFolder = QStringLiteral("a folder that cannot be read");
    static inline const QString kUndecodableName =
        QStringLiteral("a name that is not text in the system's encoding, not read");

    explicit CardScanner(const CardLayoutRegistry& registry = CardLayoutRegistry::standard(),
                         int max_depth = kDefaultMaxDepth);

    // The skipped files come sorted by path, so the same card lists the same way on any
    // file system.
    CardScanResult scan(const QString& folder) const;

    // Whether a name's extension is one that cameras write beside their recordings.
    static bool isSideFileName(const QString& file_name);

private:
    enum class WalkOutcome { Read, FolderUnreadable };
    WalkOutcome walk(const QString& folder, const QString& relative_folder, int depth,
                     CardScanResult& result) const;
    void classify(const QString& path, const QString& relative_path, CardScanResult& result) const;

    const CardLayoutRegistry& m_registry;
    int m_max_depth;
};

} // namespace trevano
