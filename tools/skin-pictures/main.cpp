// Draws the skin's SVG pictures once, when the program is built, into files of their
// pixels (RawPictureFile), and writes the resource list the skin bundle is made from.
//
//   trevano-skin-pictures OUTPUT_FOLDER PICTURE.svg...
//
// Each picture is drawn at its own size as the SVG image reader would draw it: on a
// transparent picture of premultiplied ARGB. OUTPUT_FOLDER/NAME.pix holds it and
// OUTPUT_FOLDER/skin.qrc lists them under /skin. Exits non-zero, naming the file, when
// a picture cannot be drawn or a file cannot be written.

#include "render/pictures/RawPictureFile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "trevano-skin-pictures: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // text in the pictures needs the fonts, not a screen
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: trevano-skin-pictures OUTPUT_FOLDER PICTURE.svg...\n");
        return 2;
    }
    const QString output = arguments.at(1);
    QByteArray list;
    QXmlStreamWriter xml(&list);
    xml.setAutoFormatting(true);
    xml.writeStartElement(QStringLiteral("RCC"));
    xml.writeStartElement(QStringLiteral("qresource"));
    xml.writeAttribute(QStringLiteral("prefix"), QStringLiteral("/skin"));
    for (const QString& source : arguments.mid(2)) {
        QSvgRenderer renderer(source);
        const QSize size = renderer.defaultSize();
        if (!renderer.isValid() || size.isEmpty()) {
            std::fprintf(stderr, "trevano-skin-pictures: cannot draw %s\n", qPrintable(source));
            return 1;
        }
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        painter.end();
        const QString name = QFileInfo(source).completeBaseName() + QStringLiteral(".pix");
        if (!writeFile(output + QLatin1Char('/') + name, trevano::RawPictureFile::encode(picture)))
            return 1;
        xml.writeTextElement(QStringLiteral("file"), name);
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return writeFile(output + QStringLiteral("/skin.qrc"), list) ? 0 : 1;
}
