#pragma once

#include <QString>

namespace trevano {

enum class PictureFileFormat { Jpeg, Bitmap };

// Where "Save Image" writes the two pictures: beside the chosen name, with "_1" for the
// front and "_2" for the rear view (shot.jpg gives shot_1.jpg and shot_2.jpg); the chosen
// file itself is not written. The format follows the chosen filter, not the extension.
struct ScreenPrintFileNames {
    static constexpr const char* kFilter = "JPEG Image File (*.jpg);;Bitmaps (*.bmp)";
    static constexpr const char* kJpegFilter = "JPEG Image File (*.jpg)";
    static constexpr const char* kBitmapFilter = "Bitmaps (*.bmp)";
    static constexpr const char* kDefaultExtension = "jpg";

    QString folder;    // with its trailing separator
    QString base_name; // the chosen name without its extension
    QString front_path;
    QString rear_path;
    PictureFileFormat format = PictureFileFormat::Jpeg;

    // chosen_path as the save dialog returned it; a name without extension gets the
    // default "jpg", as the dialog adds it.
    static ScreenPrintFileNames forChoice(const QString& chosen_path, const QString& chosen_filter);
};

} // namespace trevano
