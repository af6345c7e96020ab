// Input: the first 56 bytes are a configuration record, the rest is a list of
// KEY=VALUE assignments separated by newlines.
#include "core/settings/SetupFieldEditor.h"
#include "core/settings/SetupInfoCodec.h"
#include "core/settings/SetupInfoDescription.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto record = trevano::SetupInfoCodec::decodePrefix(input);
    if (!record)
        return 0;
    // Every byte belongs to a field: the record must come back byte for byte.
    if (trevano::SetupInfoCodec::encodeToByteArray(*record) != input.left(56))
        std::abort();
    (void)trevano::SetupInfoDescription::lines(*record);

    trevano::SetupInfo edited = *record;
    const QString text = QString::fromUtf8(input.mid(56));
    const QString error = trevano::SetupFieldEditor::applyAll(edited, text.split(QLatin1Char('\n')));
    // A refused list leaves the record exactly as it was.
    if (!error.isEmpty() && !(edited == *record))
        std::abort();
    (void)trevano::SetupInfoDescription::lines(edited);
    return 0;
}
