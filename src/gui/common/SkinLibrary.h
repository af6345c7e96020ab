#pragma once

#include <QPixmap>
#include <QString>

class QLabel;

namespace trevano {

class UserDialogs;

// The window pictures, kept in the skin bundle "DovuzAdor.rcc" beside the program and
// asked for by name. A missing bundle is not fatal: the program starts without
// pictures and every bitmap request reports the missing picture to the user.
class SkinLibrary {
public:
    static constexpr const char* kBundleFileName = "DovuzAdor.rcc";

    SkinLibrary(QString bundle_path, UserDialogs& dialogs);
    ~SkinLibrary();
    SkinLibrary(const SkinLibrary&) = delete;
    SkinLibrary& operator=(const SkinLibrary&) = delete;

    // Registers the bundle; false when it cannot be read.
    bool load();
    void unload();
    bool isLoaded() const { return loaded_; }
    QString bundlePath() const { return bundle_path_; }

    // Whether the bundle holds a picture of that name.
    bool contains(const QString& name) const;

    // Bitmap by name into a picture control. When the picture is missing the user is
    // told ("Resource NAME not found") and false is returned: the asking handler
    // ends there, so callers write `if (!skin.loadBitmap(...)) return;`.
    bool loadBitmap(QLabel* control, const QString& name) const;
    // The same for callers that paint the picture themselves; null when missing (reported).
    QPixmap bitmap(const QString& name) const;

    // Image by name (kind pictures of the file list): a null pixmap when missing, no message.
    QPixmap image(const QString& name) const;

    static QString resourcePath(const QString& name);

private:
    QString bundle_path_;
    UserDialogs& dialogs_;
    bool loaded_ = false;
};

} // namespace trevano
