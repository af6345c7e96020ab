#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmTraceMap;
}

namespace trevano {

// The Road Track window: the GPS tracks of the library on a map.
class TfrmTraceMap : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTraceMap(QWidget* parent = nullptr);
    ~TfrmTraceMap() override;

private:
    std::unique_ptr<Ui::TfrmTraceMap> ui_;
};

} // namespace trevano
