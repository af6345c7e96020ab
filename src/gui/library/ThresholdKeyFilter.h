#pragma once

#include <QObject>

namespace trevano {

// The key filter of the threshold edits: Backspace, Tab, space, "-", "." and the digits
// are accepted, every other typed character is discarded. Editing keys that type
// nothing (arrows, Delete, shortcuts) pass.
class ThresholdKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static bool accepts(QChar typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace trevano
